/*
 * Checks the simulated diskutil against the worlds that vxsim-world makes. Each test builds a
 * SimWorld, sometimes with maker options such as --sealed or --mounted, and runs info, mount,
 * unmount, apfs addVolume, apfs updatePreboot and apfs list. It then inspects output, the saved
 * listings under info/ and the folders under disks/ and Volumes/. The expected texts copy the
 * layout of real listings: key columns, tree drawing and messages.
 */
#include <gtest/gtest.h>

#include <regex>

#include "sim_harness.h"

namespace vxsim_test {
namespace {

// A device id, its /dev path, the mount point and the mount point with a trailing slash all reach
// disk3s1. With no shown/ file, the output is the saved listing byte for byte.
TEST(DiskutilInfo, FindsVolumeByDeviceNodeOrMountPoint) {
    SimWorld world;
    const std::string listing = read_text(world.root() / "info/disk3s1");
    const std::string mount_point = world.var("destination");
    for (const std::string& name :
         {std::string("disk3s1"), std::string("/dev/disk3s1"), mount_point, mount_point + "/"}) {
        SCOPED_TRACE(name);
        Result r = world.run(kDiskutil, {"info", name});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, listing);
    }
}

// One listing line: the value starts in column 31, after the key's colon.
std::string listing_line(const std::string& key, const std::string& value) {
    std::string head = "   " + key + ":";
    return "\n" + head + std::string(30 - head.size(), ' ') + value + "\n";
}

TEST(DiskutilInfo, PrintsTheFormsOfRealListings) {
    // --sealed adds the source's snapshot disk1s1s1 and the Data volumes disk1s5 and disk3s5.
    SimWorld world({"--sealed"});
    const auto info = [&](const std::string& devid) {
        return world.run(kDiskutil, {"info", devid}).out;
    };
    struct Case {
        const char* devid;
        std::vector<std::string> lines;   // present, each a whole line
        std::vector<std::string> absent;  // keys with no line at all
    } cases[] = {
        {"disk3s1",
         {listing_line("Device Node", "/dev/disk3s1"),
          listing_line("Mount Point", world.var("destination")),
          listing_line("Volume Read-Only", "No"),
          listing_line("Volume Created", "2024-03-18 09:41:07 +0000"),
          listing_line("Part of Whole", "disk3"), listing_line("APFS Container", "disk3"),
          listing_line("APFS Physical Store", "disk2s2"), listing_line("Booter Disk", "disk3s2"),
          listing_line("Recovery Disk", "disk3s3"),
          listing_line("APFS Volume Group", "D4F6A8C0-E2B4-4C6D-8E0F-1A3B5C7D9E35"),
          "\n   This disk is an APFS Volume.  APFS Information:\n"},
         {"APFS Snapshot UUID"}},
        // An unmounted hidden volume has no mount point line; it names its
        // container's hidden volumes as every volume there does.
        {"disk3s2",
         {listing_line("Mounted", "No"),
          listing_line("Volume Read-Only", "Not applicable (not mounted)"),
          listing_line("Booter Disk", "disk3s2"), listing_line("Recovery Disk", "disk3s3")},
         {"Mount Point", "APFS Volume Group"}},
        {"disk1s1s1",
         {listing_line("Mount Point", world.var("source")),
          listing_line("Volume Read-Only", "Yes (read-only mount flag set)"),
          listing_line("APFS Volume Group", "6E8A0C2E-4F1B-4D3C-B5E7-9A1C3E5F7B24"),
          listing_line("APFS Snapshot UUID", world.var("source_uuid")),
          "\n   This disk is an APFS Volume Snapshot.  APFS Snapshot Information:\n"},
         {}},
        {"disk1s5",
         {listing_line("Mount Point", world.root().string() + "/Volumes/Macintosh HD - Data"),
          listing_line("Volume UUID", "6E8A0C2E-4F1B-4D3C-B5E7-9A1C3E5F7B24"),
          listing_line("APFS Volume Group", "6E8A0C2E-4F1B-4D3C-B5E7-9A1C3E5F7B24"),
          listing_line("Booter Disk", "disk1s2")},
         {}},
        // A whole disk has no file system.
        {"disk3",
         {listing_line("Whole", "Yes"), listing_line("Mounted", "Not applicable (no file system)"),
          listing_line("File System", "None")},
         {"File System Personality", "Mount Point"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.devid);
        // A newline is put in front so that the first line also matches a pattern that begins with
        // "\n".
        const std::string out = "\n" + info(c.devid);
        for (const auto& line : c.lines)
            EXPECT_NE(out.find(line), std::string::npos) << line << out;
        for (const auto& key : c.absent)
            EXPECT_EQ(out.find("\n   " + key + ":"), std::string::npos) << key;
        // Listings are aligned with spaces only.
        EXPECT_EQ(out.find('\t'), std::string::npos);
    }
}

// Names that must fail: an unknown device, the Volumes folder itself (which is no mount point), a
// whole disk that does not exist, and a volume name, which is not a way to name a disk.
TEST(DiskutilInfo, UnknownVolumeFails) {
    SimWorld world;
    for (const std::string& name : {std::string("disk9s9"), world.root().string() + "/Volumes",
                                    std::string("/dev/disk7"), std::string("Backup")}) {
        SCOPED_TRACE(name);
        Result r = world.run(kDiskutil, {"info", name});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "Could not find disk: " + name + "\n");
    }
}

// shown/disk3s2 changes only what info prints: the fake "/" mount point and an extra key. The real
// mount still goes to Volumes/Preboot 1.
TEST(DiskutilInfo, ShowsTheWorldsShownValuesButMountsByTheTruth) {
    SimWorld world;
    fs::create_directories(world.root() / "shown");
    write_text(world.root() / "shown/disk3s2", "   Mount Point:   /\n   Extra Key: x\n");
    const Result shown = world.run(kDiskutil, {"info", "disk3s2"});
    EXPECT_NE(shown.out.find(listing_line("Mount Point", "/")), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find("\n   Extra Key:"), std::string::npos) << shown.out;
    EXPECT_EQ(world.run(kDiskutil, {"mount", "disk3s2"}).status, 0);
    EXPECT_EQ(world.info("disk3s2", "Mount Point"), (world.root() / "Volumes/Preboot 1").string());
    EXPECT_TRUE(fs::is_directory(world.root() / "Volumes/Preboot 1"));
}

TEST(DiskutilMount, MovesContentsAndRewritesListing) {
    SimWorld world;
    const fs::path unmounted = world.root() / "disks/disk3s2";
    // "Preboot" is taken by the source's Preboot volume.
    const fs::path mounted = world.root() / "Volumes/Preboot 1";
    const std::string uuid = world.var("destination_uuid");

    // The mount message uses the volume's name (Preboot), not its mount folder (Preboot 1).
    Result r = world.run(kDiskutil, {"mount", "disk3s2"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Volume Preboot on disk3s2 mounted\n");
    EXPECT_FALSE(fs::exists(unmounted));
    EXPECT_TRUE(fs::exists(mounted / uuid / "boot-volume.plist"));
    EXPECT_EQ(world.info("disk3s2", "Mounted"), "Yes");
    EXPECT_EQ(world.info("disk3s2", "Mount Point"), mounted.string());

    // Mounting again changes nothing.
    EXPECT_EQ(world.run(kDiskutil, {"mount", "disk3s2"}).status, 0);
    EXPECT_EQ(world.info("disk3s2", "Mount Point"), mounted.string());
    EXPECT_FALSE(fs::exists(world.root() / "Volumes/Preboot 2"));

    // The second verb finds the volume already unmounted and still succeeds with the same message.
    for (const char* verb : {"umount", "unmount"}) {
        SCOPED_TRACE(verb);
        r = world.run(kDiskutil, {verb, "disk3s2"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "Volume Preboot on disk3s2 unmounted\n");
        EXPECT_FALSE(fs::exists(mounted));
        EXPECT_TRUE(fs::exists(unmounted / uuid / "boot-volume.plist"));
        EXPECT_EQ(world.info("disk3s2", "Mounted"), "No");
        EXPECT_FALSE(world.has_key("disk3s2", "Mount Point"));
    }
}

// Unmounting by mount point moves the files back to disks/disk3s1. An unknown device and the whole
// disk disk3 both fail with status 1.
TEST(DiskutilMount, MountedVolumeCanBeNamedByItsMountPoint) {
    SimWorld world;
    Result r = world.run(kDiskutil, {"unmount", world.var("destination")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::exists(world.root() / "disks/disk3s1/System/Library/CoreServices/boot.efi"));
    EXPECT_EQ(world.run(kDiskutil, {"mount", "disk7s1"}).status, 1);
    // A whole disk has no file system to mount.
    EXPECT_EQ(world.run(kDiskutil, {"mount", "disk3"}).status, 1);
}

// With no hidden volumes at the start, the first addVolume gets disk3s2 and the second gets
// disk3s3. Role B makes a Preboot volume and role R a Recovery volume. The new volumes are
// unmounted, have empty folders and get fresh upper-case UUIDs that differ from each other.
TEST(DiskutilAddVolume, AddsHiddenVolumesAndRoleKeys) {
    SimWorld world({"--no-preboot", "--no-recovery"});
    ASSERT_FALSE(world.has_key("disk3s1", "Booter Disk"));
    ASSERT_FALSE(world.has_key("disk3s1", "Recovery Disk"));

    Result r = world.run(
        kDiskutil, {"apfs", "addVolume", "disk3", "APFS", "Preboot", "-role", "B", "-nomount"});
    ASSERT_EQ(r.status, 0) << r.err;
    r = world.run(kDiskutil,
                  {"apfs", "addVolume", "disk3", "APFS", "Recovery", "-role", "R", "-nomount"});
    ASSERT_EQ(r.status, 0) << r.err;

    // Every volume of the container names both, the new ones too.
    for (const char* devid : {"disk3s1", "disk3s2", "disk3s3"}) {
        EXPECT_EQ(world.info(devid, "Booter Disk"), "disk3s2") << devid;
        EXPECT_EQ(world.info(devid, "Recovery Disk"), "disk3s3") << devid;
    }
    // Other containers' volumes keep theirs; the whole disk has none.
    EXPECT_FALSE(world.has_key("disk3", "Booter Disk"));
    EXPECT_EQ(world.info("disk1s1", "Booter Disk"), "disk1s2");
    EXPECT_EQ(world.info("disk1s1", "Recovery Disk"), "disk1s3");

    const std::regex uuid("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}");
    for (auto [devid, role] : {std::pair{"disk3s2", "Preboot"}, std::pair{"disk3s3", "Recovery"}}) {
        SCOPED_TRACE(devid);
        EXPECT_EQ(world.info(devid, "Role"), role);
        EXPECT_EQ(world.info(devid, "Volume Name"), role);
        EXPECT_EQ(world.info(devid, "Part of Whole"), "disk3");
        EXPECT_EQ(world.info(devid, "Mounted"), "No");
        EXPECT_TRUE(std::regex_match(world.info(devid, "Volume UUID"), uuid));
        EXPECT_TRUE(fs::is_empty(world.root() / "disks" / devid));
    }
    EXPECT_NE(world.info("disk3s2", "Volume UUID"), world.info("disk3s3", "Volume UUID"));
}

// The calls, in order: an unknown container, a non-APFS format, an unknown role, a missing -role
// and too few operands. None of them may write a listing or add Booter Disk to disk3s1.
TEST(DiskutilAddVolume, RefusesUnknownContainerAndBadArguments) {
    SimWorld world({"--no-preboot"});
    const std::vector<std::vector<std::string>> calls = {
        {"apfs", "addVolume", "disk7", "APFS", "Preboot", "-role", "B", "-nomount"},
        {"apfs", "addVolume", "disk3", "HFS+", "Preboot", "-role", "B", "-nomount"},
        {"apfs", "addVolume", "disk3", "APFS", "Preboot", "-role", "Q", "-nomount"},
        {"apfs", "addVolume", "disk3", "APFS", "Preboot", "-nomount"},
        {"apfs", "addVolume", "disk3"},
    };
    for (const auto& call : calls) {
        SCOPED_TRACE(call.size());
        Result r = world.run(kDiskutil, call);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err, "");
    }
    EXPECT_FALSE(fs::exists(world.root() / "info/disk3s2"));
    EXPECT_FALSE(world.has_key("disk3s1", "Booter Disk"));
}

// --mounted mounts the destination's Preboot at Volumes/Preboot 1, because the source's Preboot
// already holds "Preboot". The command fills the caches and usr/standalone/i386 in the
// destination's own folder, leaves out CoreServices, and keeps the volume mounted.
TEST(DiskutilUpdatePreboot, LaysOutFolderButNotCoreServices) {
    SimWorld world({"--mounted"});
    const fs::path own = world.root() / "Volumes/Preboot 1" / world.var("destination_uuid");
    Result r = world.run(kDiskutil, {"apfs", "updatePreboot", world.var("destination")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out.ends_with("Finished APFS operation\n")) << r.out;
    EXPECT_GT(std::count(r.out.begin(), r.out.end(), '\n'), 3);
    EXPECT_FALSE(fs::is_empty(own / "System/Library/Caches"));
    EXPECT_FALSE(fs::is_empty(own / "usr/standalone/i386"));
    EXPECT_FALSE(fs::exists(own / "System/Library/CoreServices"));
    EXPECT_EQ(world.info("disk3s2", "Mounted"), "Yes");
}

// With Preboot unmounted, the command fails and writes nothing. With --preboot-unmounts, it
// succeeds and leaves the volume unmounted, so its files are found under disks/disk3s2.
TEST(DiskutilUpdatePreboot, NeedsMountedPrebootAndCanUnmountIt) {
    SimWorld unmounted;
    Result r = unmounted.run(kDiskutil, {"apfs", "updatePreboot", unmounted.var("destination")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err, "");
    EXPECT_FALSE(fs::exists(unmounted.root() / "disks/disk3s2" / unmounted.var("destination_uuid") /
                            "System"));

    SimWorld world({"--mounted", "--preboot-unmounts"});
    r = world.run(kDiskutil, {"apfs", "updatePreboot", world.var("destination")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(world.info("disk3s2", "Mounted"), "No");
    EXPECT_TRUE(fs::exists(world.root() / "disks/disk3s2" / world.var("destination_uuid") /
                           "System/Library/Caches"));
}

// The tree as real machines print it: the drawing, the underlines as long as
// their heads, the value columns, "Not Mounted", a system's sealed snapshot.
TEST(DiskutilApfsList, PrintsTheContainerAsRealMachinesDo) {
    // --second-system adds disk3s4 and disk3s6, so disk3 holds six volumes, with disk3s6 last in
    // the list.
    SimWorld world({"--sealed", "--second-system"});
    Result r = world.run(kDiskutil, {"apfs", "list", "disk3"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string head =
        "APFS Container (1 found)\n"
        "|\n"
        "+-- Container disk3 3E5A7C9B-1D2F-4C4E-8A6B-0D2F4A6C8E71\n"
        "    ====================================================\n"
        "    APFS Container Reference:     disk3\n"
        "    Size (Capacity Ceiling):      1000204886016 B (1.0 TB)\n";
    EXPECT_EQ(r.out.substr(0, head.size()), head);
    // disk3s4 is not the last volume, so each of its lines starts with the "|" stem.
    const std::string volume =
        "    +-> Volume disk3s4 A3C5E7F9-0B2D-4E6F-8A1C-3E5B7D9F1A57\n"
        "    |   ---------------------------------------------------\n"
        "    |   APFS Volume Disk (Role):   disk3s4 (System)\n"
        "    |   Name:                      Other HD (Case-insensitive)\n"
        "    |   Mount Point:               Not Mounted\n"
        "    |   Capacity Consumed:         12819210240 B (12.8 GB)\n"
        "    |   Sealed:                    No\n"
        "    |   FileVault:                 No\n"
        "    |\n";
    EXPECT_NE(r.out.find(volume), std::string::npos) << r.out;
    // The last volume's lines carry no stem.
    const std::string last =
        "    +-> Volume disk3s6 C8E0A2B4-D6F8-4A1C-9E3B-5D7F9A1C3E68\n"
        "        ---------------------------------------------------\n"
        "        APFS Volume Disk (Role):   disk3s6 (Data)\n";
    EXPECT_NE(r.out.find(last), std::string::npos) << r.out;
    for (const char* devid : {"disk3s1", "disk3s2", "disk3s3", "disk3s5"})
        EXPECT_NE(r.out.find(std::string("+-> Volume ") + devid + " "), std::string::npos) << devid;

    // On the sealed source, the snapshot appears nested one level deeper inside its system
    // volume's block and is not listed as a volume of its own.
    r = world.run(kDiskutil, {"apfs", "list", "disk1"});
    const std::string snapshot =
        "    |   Sealed:                    Yes\n"
        "    |   FileVault:                 No\n"
        "    |   |\n"
        "    |   Snapshot:                  9A7C5E3B-1D2F-4A6B-8C0E-3F5A7B9D1C46\n"
        "    |   Snapshot Disk:             disk1s1s1\n"
        "    |   Snapshot Mount Point:      " +
        world.var("source") +
        "\n"
        "    |   Snapshot Sealed:           Yes\n";
    EXPECT_NE(r.out.find(snapshot), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("+-> Volume disk1s1s1"), std::string::npos) << "a snapshot is no volume";

    // Every container: all but the last carry the stem.
    r = world.run(kDiskutil, {"apfs", "list"});
    // rfind(..., 0) == 0 tests that the output starts with this text. With two containers, the
    // header is plural, and the first container's underline carries the stem.
    EXPECT_EQ(r.out.rfind("APFS Containers (2 found)\n|\n+-- Container disk1 "
                          "0C4E6A8B-2D1F-4B3C-9E5A-7C9B1D3F5A60\n|   ====",
                          0),
              0u)
        << r.out;
    EXPECT_NE(r.out.find("\n|\n+-- Container disk3 "), std::string::npos);

    // A container that does not exist and a device that is a volume and not a container both fail
    // with no output.
    for (const char* none : {"disk9", "disk3s1"}) {
        r = world.run(kDiskutil, {"apfs", "list", none});
        EXPECT_EQ(r.status, 1) << none;
        EXPECT_EQ(r.out, "") << none;
    }
}

TEST(Diskutil, UnknownVerbShowsUsage) {
    SimWorld world;
    // No arguments, an unknown verb, an extra operand and info without a name. "sage" matches both
    // "Usage" and "usage".
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {}, {"eject", "disk3s1"}, {"apfs", "list", "disk3", "disk1"}, {"info"}}) {
        Result r = world.run(kDiskutil, args);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("sage"), std::string::npos) << r.err;
    }
}

}  // namespace
}  // namespace vxsim_test
