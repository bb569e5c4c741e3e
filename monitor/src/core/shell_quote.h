// Paths in the monitor's fixed shell command lines.
#pragma once

#include <string>
#include <string_view>

namespace vx {

// The text as one word of a /bin/sh command line: unchanged when the shell
// gives none of its characters a meaning, else in single quotes. A path under
// a test root may hold spaces or quotes; the real paths pass unchanged.
std::string shellQuoted(std::string_view word);

}  // namespace vx
