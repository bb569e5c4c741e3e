// Child processes of the monitor. It never waits for one: a shell command's
// output arrives through the event loop.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform.h"

namespace vx {

// How long a shell command may run before it is stopped.
inline constexpr int kChildWaitMs = 10000;
// How much nicer than the monitor a shell command runs.
inline constexpr int kChildNiceness = 10;

// "/bin/sh -c command" with an empty standard input, in a process group of
// its own, kChildNiceness steps nicer than the monitor. `finished` gets the
// first `keptLines` lines of its standard output once it has ended, or once
// it was stopped after `waitMs`.
std::unique_ptr<ShellCommand> startShellCommand(const std::string& command, std::size_t keptLines,
                                                std::function<void(std::string)> finished,
                                                int waitMs = kChildWaitMs);

// Starts a program without waiting for it.
bool startDetached(const std::string& program, const std::vector<std::string>& arguments);

}  // namespace vx
