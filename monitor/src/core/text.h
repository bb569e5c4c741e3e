// Text helpers shared by the controller's operations.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vx {

// Removes white space and line ends, Unicode ones included, from both ends.
std::string trimmed(std::string_view text);

bool isValidUtf8(std::string_view bytes);
bool isAscii(std::string_view bytes);

// The leading decimal integer of a text, the way the platform's string
// conversion reads one: leading white space skipped, an optional sign, then
// digits; 0 when there are none, the nearest limit when it overflows.
std::int64_t leadingInteger(std::string_view text);

}  // namespace vx
