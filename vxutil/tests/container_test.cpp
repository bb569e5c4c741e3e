/*
 * Checks the APFS listing parser against text shaped like a machine's container listing. A whole
 * listing must give one ContainerVolume per volume block, in listing order, and each malformed or
 * volume-free listing must give no value at all. The tests reach the parser only through
 * fns::parse_apfs_list.
 */
#include <gtest/gtest.h>

#include "fns/container.h"

namespace {

using fns::ContainerVolume;

// Two containers as real machines list them: the first one's lines carry the
// tree's stem, volumes with snapshots, several roles, a name that looks like
// a volume line and one that holds a colon.
const char* const kTwoContainers =
    "APFS Containers (2 found)\n"
    "|\n"
    "+-- Container disk1 5C0E7A1B-0000-4000-8000-000000000001\n"
    "|   ====================================================\n"
    "|   APFS Container Reference:     disk1\n"
    "|   Size (Capacity Ceiling):      494384795648 B (494.4 GB)\n"
    "|   |\n"
    "|   +-< Physical Store disk0s2 5C0E7A1B-0000-4000-8000-000000000002\n"
    "|   |   -----------------------------------------------------------\n"
    "|   |   APFS Physical Store Disk:   disk0s2\n"
    "|   |\n"
    "|   +-> Volume disk1s1 5C0E7A1B-0000-4000-8000-000000000003\n"
    "|   |   ---------------------------------------------------\n"
    "|   |   APFS Volume Disk (Role):   disk1s1 (System)\n"
    "|   |   Name:                      +-> Volume disk9s9 5C0E7A1B-0000-4000-8000-0000000000FF\n"
    "|   |   Mount Point:               /System/Volumes/Update/mnt1\n"
    "|   |   Sealed:                    Broken\n"
    "|   |   |\n"
    "|   |   Snapshot:                  5C0E7A1B-0000-4000-8000-000000000004\n"
    "|   |   Snapshot Disk:             disk1s1s1\n"
    "|   |   Snapshot Sealed:           Yes\n"
    "|   |\n"
    "|   +-> Volume disk1s5 5C0E7A1B-0000-4000-8000-000000000005\n"
    "|       ---------------------------------------------------\n"
    "|       APFS Volume Disk (Role):   disk1s5 (Data, User)\n"
    "|       Name:                      Photos:x  (Case-insensitive)\n"
    "|       Sealed:                    No\n"
    "|\n"
    "+-- Container disk3 5C0E7A1B-0000-4000-8000-000000000011\n"
    "    ====================================================\n"
    "    |\n"
    "    +-> Volume disk3s2 5c0e7a1b-0000-4000-8000-000000000012\n"
    "        ---------------------------------------------------\n"
    "        APFS Volume Disk (Role):   disk3s2 (Preboot)\n"
    "        Mount Point:               Not Mounted\n";

// Lines that only look like volume headers must add no entry: the Physical Store header, the Name
// value that copies a volume header, and the Snapshot lines inside disk1s1's block.
TEST(ApfsList, ReadsEveryVolumeBlockWhateverTheDrawing) {
    const auto volumes = fns::parse_apfs_list(kTwoContainers);
    ASSERT_TRUE(volumes);
    // Each entry holds the device, the header's UUID with its case kept, the text inside the role
    // parentheses, and the Sealed value, which is empty when the block has no Sealed line.
    EXPECT_EQ(*volumes, (std::vector<ContainerVolume>{
                            {"disk1s1", "5C0E7A1B-0000-4000-8000-000000000003", "System", "Broken"},
                            {"disk1s5", "5C0E7A1B-0000-4000-8000-000000000005", "Data, User", "No"},
                            // Catalina-era listings have no Sealed line.
                            {"disk3s2", "5c0e7a1b-0000-4000-8000-000000000012", "Preboot", ""},
                        }));
}

// Each listing here must give no value, not an empty list: empty text, an error message, a
// container with no volume blocks, a header without a UUID, one with a malformed UUID, one whose
// device holds path characters, and a block whose role line names another device.
TEST(ApfsList, AListingWithoutReadableVolumesIsNone) {
    const char* const cases[] = {
        "",
        "Could not find disk: disk9\n",
        // A container without volumes tells nothing of its systems.
        "APFS Container (1 found)\n|\n+-- Container disk3 5C0E7A1B-0000-4000-8000-000000000011\n",
        "+-> Volume disk3s1\n",
        "+-> Volume disk3s1 not-a-uuid\n",
        "+-> Volume ../x 5C0E7A1B-0000-4000-8000-000000000003\n",
        // A block whose role line names another device.
        "+-> Volume disk3s1 5C0E7A1B-0000-4000-8000-000000000003\n"
        "    APFS Volume Disk (Role):   disk3s9 (System)\n",
    };
    // The listing is streamed after the failure so a failing case shows which text it was.
    for (const char* listing : cases) EXPECT_FALSE(fns::parse_apfs_list(listing)) << listing;
}

}  // namespace
