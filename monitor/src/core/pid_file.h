// The engine's pid files: a run is active while its pid file exists, unless
// the file names a process that is gone (an engine that crashed leaves it).
#pragma once

#include <string_view>

namespace vx {

// Whether the text, trimmed, is a process ID that names no living process:
// kill(pid, 0) fails with ESRCH. Any other text, and a process of another
// user (EPERM), do not count as gone.
bool namesGoneProcess(std::string_view pidFileText);

}  // namespace vx
