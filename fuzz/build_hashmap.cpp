// Feeds arbitrary listings to the info parser: it must neither crash nor keep
// a key or value with a colon, a line feed or white space at its ends.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fns/diskutil.h"
#include "fns/text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fns::VolumeInfo map;
    fns::build_hashmap(std::string(reinterpret_cast<const char*>(data), size), map);
    for (const auto& [key, value] : map) {
        for (const std::string* text : {&key, &value}) {
            if (text->find_first_of(":\n") != std::string::npos) std::abort();
            if (fns::trim_space(*text).size() != text->size()) std::abort();
        }
    }
    return 0;
}
