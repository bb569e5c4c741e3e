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
    std::string out;  // raw bytes of standard output, when kept
    std::string err;  // raw bytes of standard error, when kept
};

// What is kept of a child's output streams. Both are always read to their end;
// what is not kept is dropped as it comes, so that a child that writes without
// end costs no memory.
enum class Keep { nothing, out, out_and_err };

// Starts the program at an absolute path (no shell, no search path) with the
// arguments, an empty standard input, both output streams captured and SIGPIPE
// at its default; waits for it. With `working_folder` (an open folder), the
// child starts in that folder, whatever its path names by then; a failure to
// set it is a failure to start (spawn_error).
RunResult run_program(const std::string& path, const std::vector<std::string>& args,
                      Keep keep = Keep::out, int working_folder = -1);

// The path of a platform program: the build's system root, then the platform
// path. Fixed when the program is built (see system_root.cpp), never taken from
// the environment: the tool runs as root.
std::string system_program(const char* platform_path);

}  // namespace fns
