// The program's command line, read before anything opens a display: help and
// version answer without one and without reaching a running monitor.
#pragma once

#include <cstdio>

namespace vx {

enum class CommandLineAction { Run, Exit };

struct CommandLineResult {
    CommandLineAction action = CommandLineAction::Run;
    int exitStatus = 0;
};

// "--help" and "--version" print to `out` and end with status 0; an unknown
// argument prints the usage to `err` and ends with status 2; no argument runs
// the monitor.
CommandLineResult parseCommandLine(int argc, const char* const argv[], std::FILE* out,
                                   std::FILE* err);

}  // namespace vx
