// Child processes the monitor waits for, never for long.
#pragma once

#include <string>
#include <vector>

namespace vx {

// How long the monitor waits for a child before it stops it.
inline constexpr int kChildWaitMs = 10000;

// "/bin/sh -c command" with an empty standard input: its standard output
// until it ends, or what it wrote before the wait ran out and it was killed.
std::string runShellCommand(const std::string& command, int waitMs = kChildWaitMs);

// Starts a program without waiting for it.
bool startDetached(const std::string& program, const std::vector<std::string>& arguments);

}  // namespace vx
