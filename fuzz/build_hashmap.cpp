// Feeds arbitrary listings to the info parser and to the container listing's
// reader: neither may crash; the info parser keeps no key with a colon, a line
// feed or white space at its ends, and no value with a line feed or white
// space at its start (a value runs to its line's end); the container reader
// gives only volumes with a device and a UUID.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fns/container.h"
#include "fns/diskutil.h"
#include "fns/text.h"
#include "fns/uuid_name.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    fns::VolumeInfo map;
    fns::build_hashmap(text, map);
    for (const auto& [key, value] : map) {
        if (key.find_first_of(":\n") != std::string::npos) std::abort();
        if (fns::trim_space(key).size() != key.size()) std::abort();
        if (value.find('\n') != std::string::npos) std::abort();
        if (!value.empty() && fns::trim_space(value).data() != value.data()) std::abort();
    }
    if (const auto volumes = fns::parse_apfs_list(text)) {
        if (volumes->empty()) std::abort();
        for (const fns::ContainerVolume& volume : *volumes)
            if (volume.device.empty() || !fns::is_uuid_name(volume.uuid)) std::abort();
    }
    return 0;
}
