// The disk utility's listing of an APFS container ("apfs list"): which volumes
// the container holds, and what each is.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fns {

// One "+-> Volume" block of the listing.
struct ContainerVolume {
    std::string device;  // "disk3s1"
    std::string uuid;    // its Volume UUID
    std::string roles;   // "System", "Data", "Preboot", "Data, User", ...
    std::string sealed;  // "Yes", "No", "Broken"; empty on releases without seals

    bool operator==(const ContainerVolume&) const = default;
};

// The volumes of a listing, in its order; nullopt when it names none or a
// volume block that cannot be read (no device, no UUID). The reader keys on
// the "+-> Volume" lines and the "Key: value" lines below them, never on the
// drawing of the tree; a value runs to the end of its line.
std::optional<std::vector<ContainerVolume>> parse_apfs_list(std::string_view listing);

// The volumes of the container, asked of the disk utility; nullopt when the
// listing cannot be had or read.
std::optional<std::vector<ContainerVolume>> container_volumes(const std::string& container);

}  // namespace fns
