#pragma once

#include <string>

#include "listing.h"

namespace vxsim {

// What sets one simulated volume's listing apart from another's.
struct VolumeDescription {
    std::string devid;           // "disk3s2"
    std::string container;       // "disk3": its "Part of Whole" and "APFS Container"
    std::string name;            // "Preboot"
    std::string uuid;            // upper case
    std::string role;            // "Preboot", "Recovery", "Data"; empty for a system volume
    std::string group_uuid;      // "APFS Volume Group": system, snapshot and Data volumes
    std::string booter_disk;     // the container's Preboot volume, on every volume of it
    std::string recovery_disk;   // the container's Recovery volume, on every volume of it
    std::string physical_store;  // "disk2s2"
    bool internal = true;        // internal solid-state disk, else an external USB disk
    std::string snapshot_uuid;   // set: the volume is a snapshot of a system volume
    std::string sealed;          // "Sealed": "Yes" for a snapshot, "No" otherwise unless set
};

// The full listing of an unmounted volume: "Mounted: No", no "Mount Point"
// line, "Volume Read-Only: Not applicable (not mounted)".
Listing describe_volume(const VolumeDescription& volume);

// The listing of an APFS container's whole disk, which has no file system.
Listing describe_container(const std::string& devid, const std::string& uuid,
                           const std::string& physical_store, bool internal);

// What "Volume Read-Only" says of a mounted volume: snapshots mount read-only.
std::string read_only_when_mounted(const Listing& info);

}  // namespace vxsim
