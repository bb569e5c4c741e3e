// The hand-written UUID name test against the regular expression it stands for.
#include <cstdint>
#include <cstdlib>
#include <regex>
#include <string>

#include "fns/uuid_name.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::regex pattern(
        "^[[:xdigit:]]{8}-[[:xdigit:]]{4}-[[:xdigit:]]{4}-[[:xdigit:]]{4}-[[:xdigit:]]{12}$");
    const std::string name(reinterpret_cast<const char*>(data), size);
    if (fns::is_uuid_name(name) != std::regex_search(name, pattern)) std::abort();
    return 0;
}
