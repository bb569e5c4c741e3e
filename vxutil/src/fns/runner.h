// Starting a platform program and collecting what it wrote.
#pragma once

#include <string>
#include <vector>

namespace fns {

// How a child ended: by itself with an exit code, or by a signal.
struct ExitStatus {
    bool by_signal = false;
    int number = 0;  // the exit code, or the signal number

    bool success() const { return !by_signal && number == 0; }
    // "exit code: N" or "signal: N".
    std::string describe() const;
};

struct RunResult {
    int spawn_error = 0;  // non-zero: the program could not be started (an errno value)
    ExitStatus status;
    std::string out;  // raw bytes of standard output
    std::string err;  // raw bytes of standard error
};

// Starts the program at an absolute path (no shell, no search path) with the
// arguments, an empty standard input, both output streams captured; waits for it.
RunResult run_program(const std::string& path, const std::vector<std::string>& args);

// The path of a platform program: the build's system root, then the platform
// path. Fixed when the program is built (see system_root.cpp), never taken from
// the environment: the tool runs as root.
std::string system_program(const char* platform_path);

}  // namespace fns
