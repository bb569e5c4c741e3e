/*
 * Checks what vxsim-world builds: the variables it prints, the files and folders it creates, and
 * the per-device info listings, for the default layout and for each option. One test edits a
 * listing and mounts the volume with diskutil. It then checks that the mount point shows a "/" in
 * the volume name as ":" and keeps trailing spaces. The last test runs the maker directly without
 * a world and expects exit code 2 for a folder that is not empty and for bad options.
 */
#include <gtest/gtest.h>

#include "sim_harness.h"

namespace vxsim_test {
namespace {

// These are the fixed UUIDs the maker prints in the default layout, and they are compared as
// literal text.
constexpr const char* kSourceUuid = "5A1F3C2E-8B47-4D6A-9E21-3C7B0F4D8A19";
constexpr const char* kDestUuid = "B7D2E9A4-61C3-4F58-8A0D-2E94C17F5B36";

TEST(WorldMaker, PrintsArgumentsAndUuids) {
    SimWorld world;
    EXPECT_EQ(world.var("world"), world.root().string());
    EXPECT_EQ(world.var("source"), world.root().string() + "/Volumes/Macintosh HD");
    EXPECT_EQ(world.var("destination"), world.root().string() + "/Volumes/Backup");
    EXPECT_EQ(world.var("source_uuid"), kSourceUuid);
    EXPECT_EQ(world.var("destination_uuid"), kDestUuid);
    EXPECT_EQ(world.var("source_device"), "disk1s1");
    EXPECT_EQ(world.var("destination_device"), "disk3s1");
}

TEST(WorldMaker, DefaultLayout) {
    SimWorld world;
    const fs::path root = world.root();
    const std::string dst = kDestUuid, src = kSourceUuid;
    // symlink_status reports on the entry itself, so the restore-link entry must be a symlink and
    // not whatever it points to.
    const std::pair<std::string, fs::file_type> entries[] = {
        {"calls.log", fs::file_type::regular},
        {"Volumes/Macintosh HD/System/Library/CoreServices/boot.efi", fs::file_type::regular},
        {"Volumes/Backup/System/Library/CoreServices/boot.efi", fs::file_type::regular},
        {"Volumes/Preboot/" + src, fs::file_type::directory},
        {"disks/disk1s3/" + src + "/BaseSystem.dmg", fs::file_type::regular},
        {"disks/disk3s2/" + dst, fs::file_type::directory},
        {"disks/disk3s2/0E4A7C19-D2B8-4E63-9F15-A7C30B6E8D42/usr/standalone/restore-link",
         fs::file_type::symlink},
        {"disks/disk3s2/7F3B91D0-4C2A-4B87-B6E5-19D8F0A2C734", fs::file_type::directory},
        {"disks/disk3s2/9D4C2B7E-1A35-4F68-B0C9-3E7A5D1F8264", fs::file_type::regular},
        {"disks/disk3s2/.fseventsd", fs::file_type::directory},
        {"disks/disk3s2/restore", fs::file_type::directory},
        {"disks/disk3s3/2C8E4F6A-9B13-4D70-8E52-F1A6B3C9D087", fs::file_type::directory},
        {"disks/disk3s3/b7d2e9a4-61c3-4f58-8a0d-2e94c17f5b36", fs::file_type::directory},
    };
    for (const auto& [path, type] : entries)
        EXPECT_EQ(fs::symlink_status(root / path).type(), type) << path;
    // The destination's hidden folder exists but has no CoreServices in it by default; the sealed
    // and second-system layouts are the ones that add boot.efi there.
    EXPECT_FALSE(fs::exists(root / "disks/disk3s2" / dst / "System/Library/CoreServices"));
    // The link inside a stale folder points at a folder that must survive.
    EXPECT_TRUE(fs::is_directory(
        root / "disks/disk3s2/0E4A7C19-D2B8-4E63-9F15-A7C30B6E8D42/usr/standalone/restore-link"));
    // The two image files get different permissions, 0644 and 0600, so a copy tool's handling of
    // modes can be checked against them.
    EXPECT_EQ(mode_of(root / "disks/disk1s3" / src / "BaseSystem.dmg"), 0644u);
    EXPECT_EQ(mode_of(root / "disks/disk1s3" / src / "BaseSystem.chunklist"), 0600u);
    // The two boot.efi files differ in content, so a copy of one over the other can be detected.
    EXPECT_NE(read_text(root / "Volumes/Backup/System/Library/CoreServices/boot.efi"),
              read_text(root / "Volumes/Macintosh HD/System/Library/CoreServices/boot.efi"));

    // Each row gives the device, its expected "Mounted" value, and its mount point relative to the
    // root, where "" means none.
    const std::string mounted[][3] = {
        {"disk1s1", "Yes", "Volumes/Macintosh HD"},
        {"disk1s2", "Yes", "Volumes/Preboot"},
        {"disk1s3", "No", ""},
        {"disk3s1", "Yes", "Volumes/Backup"},
        {"disk3s2", "No", ""},
        {"disk3s3", "No", ""},
    };
    for (const auto& [devid, state, mount_point] : mounted) {
        SCOPED_TRACE(devid);
        EXPECT_EQ(world.info(devid, "Device Identifier"), devid);
        EXPECT_EQ(world.info(devid, "File System Personality"), "APFS");
        EXPECT_EQ(world.info(devid, "Mounted"), state);
        // An unmounted volume's "Mount Point" must read as "", whether the key is absent or has an
        // empty value.
        EXPECT_EQ(world.info(devid, "Mount Point"),
                  mount_point.empty() ? "" : (root / mount_point).string());
    }
    EXPECT_EQ(world.info("disk3s1", "Part of Whole"), "disk3");
    EXPECT_EQ(world.info("disk3s1", "Volume UUID"), dst);
    EXPECT_EQ(world.info("disk3s1", "Booter Disk"), "disk3s2");
    EXPECT_EQ(world.info("disk3s1", "Recovery Disk"), "disk3s3");
    // has_key is needed here because info gives "" both for a missing key and for an empty value.
    EXPECT_FALSE(world.has_key("disk3s1", "Role"));
    EXPECT_EQ(world.info("disk3s2", "Role"), "Preboot");
    EXPECT_EQ(world.info("disk3s3", "Role"), "Recovery");
    EXPECT_EQ(world.info("disk3s2", "Booter Disk"), "disk3s2");
    EXPECT_EQ(world.info("disk3", "Whole"), "Yes");
}

TEST(WorldMaker, OptionsVaryTheDestination) {
    {
        // Each option gets its own world in its own block, and the world is removed at the end of
        // the block.
        SimWorld world({"--no-preboot"});
        EXPECT_FALSE(fs::exists(world.root() / "info/disk3s2"));
        EXPECT_FALSE(world.has_key("disk3s1", "Booter Disk"));
        EXPECT_EQ(world.info("disk3s1", "Recovery Disk"), "disk3s3");
    }
    {
        SimWorld world({"--no-recovery"});
        EXPECT_FALSE(fs::exists(world.root() / "info/disk3s3"));
        EXPECT_FALSE(world.has_key("disk3s1", "Recovery Disk"));
        EXPECT_EQ(world.info("disk3s1", "Booter Disk"), "disk3s2");
    }
    {
        SimWorld world({"--mounted"});
        // In the default layout, Volumes/Preboot is the mount point of disk1s2, and this test
        // expects the destination's Preboot at "Preboot 1".
        EXPECT_EQ(world.info("disk3s2", "Mount Point"),
                  (world.root() / "Volumes/Preboot 1").string());
        EXPECT_EQ(world.info("disk3s3", "Mount Point"),
                  (world.root() / "Volumes/Recovery").string());
        EXPECT_TRUE(fs::is_directory(world.root() / "Volumes/Preboot 1" / kDestUuid));
        EXPECT_EQ(world.info("disk1s3", "Mounted"), "No");
    }
    {
        // Several options combine in one world, and each option affects only the device it names.
        SimWorld world({"--not-apfs", "destination", "--drop-key", "disk1s1:Volume UUID",
                        "--drop-key", "disk3s1:Part of Whole", "--preboot-unmounts"});
        // "--not-apfs destination" leaves the source volume as APFS.
        EXPECT_EQ(world.info("disk1s1", "File System Personality"), "APFS");
        EXPECT_EQ(world.info("disk3s1", "File System Personality"), "Journaled HFS+");
        EXPECT_FALSE(world.has_key("disk1s1", "Volume UUID"));
        EXPECT_FALSE(world.has_key("disk3s1", "Part of Whole"));
        EXPECT_TRUE(world.has_key("disk3s1", "Volume UUID"));
        // --preboot-unmounts leaves its only visible trace as a marker file under options.
        EXPECT_TRUE(fs::exists(world.root() / "options/preboot-unmounts"));
    }
    {
        // Today's layout: the source system is described as its snapshot, and
        // the hidden volumes' folders are named by each system's volume group.
        SimWorld world({"--sealed"});
        const std::string source_group = "6E8A0C2E-4F1B-4D3C-B5E7-9A1C3E5F7B24";
        const std::string dest_group = "D4F6A8C0-E2B4-4C6D-8E0F-1A3B5C7D9E35";
        EXPECT_EQ(world.var("source_device"), "disk1s1s1");
        // In the sealed layout, the printed source UUID is the snapshot's UUID, not a volume UUID.
        EXPECT_EQ(world.var("source_uuid"), world.info("disk1s1s1", "APFS Snapshot UUID"));
        EXPECT_EQ(world.info("disk1s1s1", "APFS Volume Group"), source_group);
        EXPECT_EQ(world.info("disk1s5", "Volume UUID"), source_group);
        EXPECT_EQ(world.info("disk1s1", "Mounted"), "No");
        EXPECT_EQ(world.info("disk3s5", "Volume UUID"), dest_group);
        EXPECT_TRUE(fs::is_directory(world.root() / "Volumes/Preboot" / source_group));
        EXPECT_TRUE(fs::is_directory(world.root() / "disks/disk1s3" / source_group));
        EXPECT_TRUE(fs::is_regular_file(world.root() / "disks/disk3s2" / dest_group /
                                        "System/Library/CoreServices/boot.efi"));
        EXPECT_TRUE(fs::is_directory(world.root() / "disks/disk3s3" / dest_group));
        EXPECT_EQ(world.info("disk1s1", "Sealed"), "Yes");
        EXPECT_EQ(world.info("disk1s5", "Sealed"), "No");
    }
    {
        // Another system in the destination's container, with its folders.
        SimWorld world({"--second-system"});
        const std::string group = "C8E0A2B4-D6F8-4A1C-9E3B-5D7F9A1C3E68";
        EXPECT_EQ(world.info("disk3s4", "APFS Volume Group"), group);
        EXPECT_EQ(world.info("disk3s6", "Volume UUID"), group);
        EXPECT_EQ(world.info("disk3s6", "Role"), "Data");
        EXPECT_EQ(world.info("disk3s4", "Booter Disk"), "disk3s2");
        EXPECT_TRUE(fs::is_regular_file(world.root() / "disks/disk3s2" / group /
                                        "System/Library/CoreServices/boot.efi"));
        // As in the default layout's disk3s3, the Recovery folder name here is the lowercase form
        // of the UUID.
        EXPECT_TRUE(fs::is_directory(world.root() / "disks/disk3s3" /
                                     "c8e0a2b4-d6f8-4a1c-9e3b-5d7f9a1c3e68"));
    }
}

// A "/" in a volume's name shows as ":" in its mount point; spaces stay.
TEST(WorldMaker, MountPointsKeepTheNameAsTheSystemShowsIt) {
    // Each pair is a volume name and the folder name expected for it under Volumes.
    for (const auto& [name, folder] : std::vector<std::pair<std::string, std::string>>{
             {"Pre/boot", "Pre:boot"}, {"Preboot  ", "Preboot  "}}) {
        SimWorld world;
        const fs::path info = world.root() / "info/disk3s2";
        std::string listing = read_text(info);
        // "   Volume Name:" is 15 characters, so 30 - 15 = 15 spaces pad the label to column 30,
        // where the listing's values start.
        const std::string head = "   Volume Name:" + std::string(30 - 15, ' ');
        const std::string line = head + "Preboot\n";
        // The test stops here if the listing no longer has this exact line, since the replacement
        // below would otherwise hit the wrong text.
        ASSERT_NE(listing.find(line), std::string::npos) << listing;
        listing.replace(listing.find(line), line.size(), head + name + "\n");
        write_text(info, listing);

        ASSERT_EQ(world.run(kDiskutil, {"mount", "disk3s2"}).status, 0);
        const std::string mount_point = (world.root() / "Volumes" / folder).string();
        // The trailing spaces survive because split_line trims a value only on the left.
        EXPECT_EQ(world.info("disk3s2", "Volume Name"), name);
        EXPECT_EQ(world.info("disk3s2", "Mount Point"), mount_point);
        EXPECT_TRUE(fs::is_directory(mount_point));
        // Looking the volume up by its new mount point must lead back to disk3s2.
        Result r = world.run(kDiskutil, {"info", mount_point});
        EXPECT_NE(r.out.find("disk3s2"), std::string::npos) << folder;
    }
}

TEST(WorldMaker, RefusesUsedFolderAndBadOptions) {
    TempDir dir;
    write_text(dir.path() / "something", "x");
    // This is the free run function, so the maker runs without VXSIM_WORLD.
    Result r = run(kMaker, {dir.path().string()});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("not empty"), std::string::npos);
    // A refused folder gets no world files written into it.
    EXPECT_FALSE(fs::exists(dir.path() / "info"));

    const std::string fresh = (dir.path() / "w").string();
    // The bad cases are "both" for --not-apfs, --drop-key without a colon, --drop-key with a
    // device the layout lacks, an unknown option, and no arguments at all.
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{fresh, "--not-apfs", "both"},
                                               {fresh, "--drop-key", "disk3s1"},
                                               {fresh, "--drop-key", "disk8s1:Role"},
                                               {fresh, "--frobnicate"},
                                               {}}) {
        EXPECT_EQ(run(kMaker, args).status, 2) << args.size();
    }
}

}  // namespace
}  // namespace vxsim_test
