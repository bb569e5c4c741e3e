/*
 * Makes sure the destination's APFS container has a Preboot and a Recovery volume, adding each one
 * the destination's listing lacks, unmounted, through the disk utility; returns whether either was
 * added.
 */
#include "output.h"
#include "volumes.h"

namespace fns {

bool check_hidden_volumes(const VolumeInfo& destination) {
    const std::string* container = find_key(destination, "Part of Whole");
    // Without the container's name neither volume can be added, so the run ends here.
    if (container == nullptr) fatal("vxutil: Unable to get APFS container");

    bool created = false;
    if (find_key(destination, "Booter Disk") == nullptr) {
        run_diskutil(
            {"apfs", "addVolume", *container, "APFS", "Preboot", "-role", "B", "-nomount"});
        created = true;
    }
    if (find_key(destination, "Recovery Disk") == nullptr) {
        run_diskutil(
            {"apfs", "addVolume", *container, "APFS", "Recovery", "-role", "R", "-nomount"});
        created = true;
    }
    return created;
}

}  // namespace fns
