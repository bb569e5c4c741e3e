#pragma once

#include <string>

#include "listing.h"

namespace vxsim {

// What sets one simulated volume's listing apart from another's.
struct VolumeDescription {
    std::string devid;           // "disk3s2"
    std::string container;       // "disk3"
    std::string name;            // "Preboot"
    std::string uuid;            // upper case
    std::string role;            // "Preboot", "Recovery"; empty for a system volume
    std::string group_uuid;      // "APFS Volume Group", system volumes only (optional)
    std::string booter_disk;     // system volumes: the container's Preboot volume
    std::string recovery_disk;   // system volumes: the container's Recovery volume
    std::string physical_store;  // "disk2s2"
    bool internal = true;        // internal solid-state disk, else an external USB disk
};

// The full listing of an unmounted volume ("Mounted: No", empty "Mount Point").
Listing describe_volume(const VolumeDescription& volume);

}  // namespace vxsim
