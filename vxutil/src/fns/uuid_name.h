#pragma once

#include <string_view>

namespace fns {

// True when the whole name is five groups of 8, 4, 4, 4 and 12 hexadecimal
// digits (either letter case) joined by "-".
bool is_uuid_name(std::string_view name);

}  // namespace fns
