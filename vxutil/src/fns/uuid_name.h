#pragma once

#include <string_view>

namespace fns {

// True when the whole name is five groups of 8, 4, 4, 4 and 12 hexadecimal
// digits (either letter case) joined by "-".
bool is_uuid_name(std::string_view name);

// True when the texts are equal apart from the case of ASCII letters: the same
// UUID, in whichever case each is written.
bool same_uuid(std::string_view a, std::string_view b);

}  // namespace fns
