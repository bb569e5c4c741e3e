// The hidden volumes of a run, through the real binary against the stand-ins.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <sstream>

#include "e2e_fixture.h"

namespace e2e {
namespace {

// Sets or clears the immutable flag; false where the file system or our rights refuse it.
bool set_immutable(const fs::path& path, bool on) {
    // O_NOFOLLOW makes the flag change land on the named file itself, never on a link's target,
    // and a read-only descriptor is all the two flag calls below are given.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    // Read-modify-write: the current flag word is fetched first so that only the immutable bit
    // changes. If the fetch fails, ok stays false and the set call is skipped by the
    // short-circuit, so a flag word that was never read is never written back.
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    // The descriptor is closed on both the success and the failure path before the result is
    // returned.
    return ok;
}

// Each test starts from the world that SetUp builds with default options. Tests that need other
// options call make_world again with them, and the loops below do so once per case.
class Volumes : public World {
  protected:
    // The base fixture's SetUp runs before make_world, so the world is built on a fixture that is
    // already set up.
    void SetUp() override {
        World::SetUp();
        make_world();
        // The boot file's permission bits must come along with the copy.
        ::chmod((fs::path(destination) / "System/Library/CoreServices/boot.efi").c_str(), 0640);
    }
    // Maps a device id to its folder under world/disks. The tests read a volume's files here even
    // after the run has unmounted it, as the first test does for disk3s2 and disk3s3.
    fs::path disk(const std::string& devid) const { return world / "disks" / devid; }
    // Builds the exact line the tool prints for a removed folder. For example, deleted("Preboot
    // 1", X) gives: vxutil: Deleted "<world>/Volumes/Preboot 1/X".
    std::string deleted(const std::string& volume, const std::string& name) const {
        return "vxutil: Deleted \"" + (world / "Volumes" / volume / name).string() + "\"";
    }
};

TEST_F(Volumes, AWholeRunCleansFillsAndBlessesTheDestination) {
    // A good run must exit 0 and write nothing to stderr.
    const ToolRun r = run_normally();
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.err, "");

    // The destination's Recovery volume appears under the suffixed name because the source's
    // Recovery volume already holds "W/Volumes/Recovery", as the info calls below show.
    const std::string recovery = "W/Volumes/Recovery 1";
    // The expected order: both volumes' info, then both containers, then the destination's Preboot
    // (disk3s2) is mounted, updated and unmounted before either Recovery volume is mounted. Each
    // mount is bracketed by an info of the device, then an info of its mount point. chflags clears
    // the lock on the destination's own folder before cp copies the source folder's contents into
    // it. Preboot is released with "umount", the Recovery volumes with "unmount".
    EXPECT_EQ(calls(), (Lines{
                           "diskutil | info | W/Volumes/Macintosh HD",
                           "diskutil | info | W/Volumes/Backup",
                           "diskutil | apfs | list | disk1",
                           "diskutil | apfs | list | disk3",
                           "diskutil | info | disk3s2",
                           "diskutil | mount | disk3s2",
                           "diskutil | info | disk3s2",
                           "diskutil | info | W/Volumes/Preboot 1",
                           "diskutil | apfs | updatePreboot | W/Volumes/Backup",
                           "diskutil | umount | disk3s2",
                           "diskutil | info | disk1s3",
                           "diskutil | mount | disk1s3",
                           "diskutil | info | disk1s3",
                           "diskutil | info | W/Volumes/Recovery",
                           "diskutil | info | disk3s3",
                           "diskutil | mount | disk3s3",
                           "diskutil | info | disk3s3",
                           "diskutil | info | " + recovery,
                           "chflags | -R | nouchg | " + recovery + "/" + destination_uuid,
                           // started in the destination's folder on its Recovery volume
                           "cp | -pfR | W/Volumes/Recovery/" + source_uuid + "/ | .",
                           "diskutil | unmount | disk1s3",
                           "diskutil | unmount | disk3s3",
                           "bless | --folder | W/Volumes/Backup/System/Library/CoreServices | "
                           "--bootefi | --verbose",
                       }));

    // Deletions come in the listing's order; everything else in run order.
    Lines lines = own_lines(r.out);
    // Eight of the tool's own lines: two Preboot deletions, two Preboot steps, two Recovery
    // deletions, the folder creation and the bless line.
    ASSERT_EQ(lines.size(), 8u) << r.out;
    // Each volume's two deletions come in directory listing order, which is not fixed. So only
    // indices 0–1 and 4–5 are sorted, and the remaining lines keep run order for the comparison.
    std::sort(lines.begin(), lines.begin() + 2);
    std::sort(lines.begin() + 4, lines.begin() + 6);
    EXPECT_EQ(lines, (Lines{
                         deleted("Preboot 1", "0E4A7C19-D2B8-4E63-9F15-A7C30B6E8D42"),
                         deleted("Preboot 1", "7F3B91D0-4C2A-4B87-B6E5-19D8F0A2C734"),
                         "vxutil: Created Preboot CoreServices directory",
                         "vxutil: Copied boot.efi to Preboot volume",
                         deleted("Recovery 1", "2C8E4F6A-9B13-4D70-8E52-F1A6B3C9D087"),
                         // the destination's UUID in lower case names another folder
                         deleted("Recovery 1", "b7d2e9a4-61c3-4f58-8a0d-2e94c17f5b36"),
                         "vxutil: Created \"" + (world / "Volumes/Recovery 1").string() + "/" +
                             destination_uuid + "\"",
                         "vxutil: bless status exit code: 0",
                     }));
    // The update's own output is passed on.
    EXPECT_GT(r.out.size(), 0u);
    // own_lines drops the update's text, so only the raw stdout shows the spacing. Two newlines
    // before "Created Preboot" mean the update's output ends its line and an empty line follows.
    EXPECT_NE(r.out.find("\n\nvxutil: Created Preboot"), std::string::npos)
        << "the update's text and a line end come before the next step";

    // Both hidden volumes end unmounted, holding only what belongs to the destination.
    const std::string own = destination_uuid + "/";
    // On Preboot, entries without a UUID name (.fseventsd, restore) stay, the other UUID folders
    // are gone, and the destination's folder holds the boot files. Expected folder entries carry a
    // trailing slash.
    EXPECT_EQ(
        tree(disk("disk3s2")),
        (Lines{".fseventsd/", ".fseventsd/fseventsd-uuid",
               "9D4C2B7E-1A35-4F68-B0C9-3E7A5D1F8264",  // a file with a UUID name stays
               own, own + "System/", own + "System/Library/", own + "System/Library/Caches/",
               own + "System/Library/Caches/boot-caches.plist",
               own + "System/Library/CoreServices/", own + "System/Library/CoreServices/boot.efi",
               own + "boot-volume.plist", own + "usr/", own + "usr/standalone/",
               own + "usr/standalone/i386/", own + "usr/standalone/i386/firmware-support.bin",
               "restore/", "restore/RestoreVersion.plist"}));
    // After the copy, Recovery holds only the destination's folder with its four files.
    EXPECT_EQ(tree(disk("disk3s3")),
              (Lines{own, own + "BaseSystem.chunklist", own + "BaseSystem.dmg",
                     own + "PlatformSupport.plist", own + "boot.efi"}));
    // The source's Recovery folder is left in place; the copied files must match it byte for byte.
    EXPECT_TRUE(fs::is_directory(disk("disk1s3") / source_uuid));
    for (const char* name : {"BaseSystem.chunklist", "BaseSystem.dmg", "boot.efi"})
        EXPECT_EQ(read_file(disk("disk3s3") / own / name),
                  read_file(disk("disk1s3") / source_uuid / name));
    // The copy's mode must be exactly owner read and write, with no group or other bits.
    EXPECT_EQ(fs::status(disk("disk3s3") / own / "BaseSystem.chunklist").permissions(),
              fs::perms::owner_read | fs::perms::owner_write);

    // The Preboot boot.efi comes from the destination system's CoreServices, not from a Recovery
    // volume.
    const fs::path boot = disk("disk3s2") / own / "System/Library/CoreServices/boot.efi";
    const fs::path system_boot = fs::path(destination) / "System/Library/CoreServices/boot.efi";
    EXPECT_EQ(read_file(boot), read_file(system_boot));
    // stat is used so the mode can be masked with 07777, which compares permission, setuid, setgid
    // and sticky bits but not the file type bits. The 0640 set in SetUp must arrive unchanged.
    struct stat st;
    ASSERT_EQ(::stat(boot.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // The bless call records its folder argument in world/blessed, ending with a newline.
    EXPECT_EQ(read_file(world / "blessed"), destination + "/System/Library/CoreServices\n");
}

// The first run already cleaned and filled both volumes, so the second run deletes and creates
// nothing. Only the bless line remains among the tool's own lines.
TEST_F(Volumes, ASecondRunPrintsOnlyTheUpdateAndTheBlessLine) {
    ASSERT_EQ(run_normally().status, 0);
    const ToolRun r = run_normally();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(own_lines(r.out), Lines{"vxutil: bless status exit code: 0"}) << r.out;
    // stdout is still longer than the bless line alone, because the update's output is passed on
    // on every run.
    EXPECT_GT(r.out.size(), std::string("vxutil: bless status exit code: 0\n").size());
}

// Each option removes a hidden volume from the world. The run must add it with addVolume, role B
// for Preboot and R for Recovery, with -nomount and Preboot before Recovery. It must then re-read
// the destination's info; with nothing to add, no second info is expected.
TEST_F(Volumes, MissingHiddenVolumesAreCreatedPrebootFirst) {
    struct Case {
        std::vector<std::string> options;
        Lines creations;
    } cases[] = {
        {{}, {}},
        {{"--no-preboot"}, {"Preboot | -role | B"}},
        {{"--no-recovery"}, {"Recovery | -role | R"}},
        {{"--no-preboot", "--no-recovery"}, {"Preboot | -role | B", "Recovery | -role | R"}},
    };
    for (const auto& c : cases) {
        make_world(c.options);
        const ToolRun r = run_normally();
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        Lines expected{"diskutil | info | W/Volumes/Macintosh HD",
                       "diskutil | info | W/Volumes/Backup", "diskutil | apfs | list | disk1"};
        for (const auto& what : c.creations)
            expected.push_back("diskutil | apfs | addVolume | disk3 | APFS | " + what +
                               " | -nomount");
        if (!c.creations.empty()) expected.push_back("diskutil | info | W/Volumes/Backup");
        // Only the opening calls are compared. The list is truncated to the expected length, and
        // min keeps a shorter list as it is, so it fails on its size rather than being padded.
        Lines first = calls();
        first.resize(std::min(first.size(), expected.size()));
        EXPECT_EQ(first, expected);
    }
}

// Every stop of the hidden volume steps, each with the world change that provokes it.
TEST_F(Volumes, Stops) {
    // In every case, exit 101 comes with a stderr message and an empty last stdout line, while
    // exit 1 comes with a last stdout line and an empty stderr. The two mount point cases differ
    // only in set_key's last argument.
    struct Case {
        const char* what;
        std::vector<std::string> options;
        std::function<void(Volumes&)> change;
        int status;
        std::string last_out, err;
    } cases[] = {
        {"no container",
         {},
         [](Volumes& v) { v.set_key("disk3s1", "Part of Whole", "", true); },
         101,
         "",
         "vxutil: Unable to get APFS container\n"},
        {"hidden volume still missing after a failed creation",
         {"--no-preboot"},
         [](Volumes& v) { v.fail("diskutil\tapfs\taddVolume\texit 1"); },
         101,
         "vxutil: diskutil command failed",
         "vxutil: Unable to get volume ID\n"},
        {"no mounted state",
         {},
         [](Volumes& v) { v.set_key("disk3s2", "Mounted", "", true); },
         101,
         "",
         "vxutil: Unable to get mounted state of volume\n"},
        {"info of the hidden volume fails",
         {},
         [](Volumes& v) { v.fail("diskutil\tinfo\tdisk3s2\texit 1"); },
         101,
         "vxutil: diskutil command failed",
         "vxutil: Unable to get mounted state of volume\n"},
        {"no mount point",
         {"--mounted"},
         [](Volumes& v) { v.set_key("disk3s2", "Mount Point", "", true); },
         101,
         "",
         "vxutil: Unable to get volume mount point\n"},
        {"empty mount point",
         {"--mounted"},
         [](Volumes& v) { v.set_key("disk3s2", "Mount Point", ""); },
         1,
         "vxutil: Volume \"disk3s2\" has no mount point",
         ""},
        // An unmounted volume's listing has no "Mount Point" line: the mount is
        // judged first.
        {"mount fails",
         {},
         [](Volumes& v) { v.fail("diskutil\tmount\tdisk3s3\texit 1"); },
         1,
         "vxutil: Unable to mount volume \"disk3s3\"",
         ""},
        {"a mount that reports success while the volume still lists as unmounted",
         {},
         [](Volumes& v) { v.show_key("disk3s2", "Mounted", "No"); },
         1,
         "vxutil: Volume \"disk3s2\" has no mount point",
         ""},
        {"volume root directory cannot be created",
         {"--mounted"},
         [](Volumes& v) {
             // A file in the way of the creation.
             const fs::path own = fs::path(v.key("disk3s3", "Mount Point")) / v.destination_uuid;
             // Any folder at the path is removed first so that write_file can put a plain file
             // there. Error 17 is EEXIST, since a file already holds the folder's name.
             fs::remove_all(own);
             write_file(own, "not a folder");
         },
         1,
         "vxutil: Unable to create Recovery Disk volume root directory: File exists (os error 17)",
         ""},
        {"CoreServices cannot be created without System/Library",
         {},
         [](Volumes& v) { v.fail("diskutil\tapfs\tupdatePreboot\texit 1"); },
         1,
         "vxutil: Unable to create Preboot CoreServices directory: No such file or directory (os "
         "error 2)",
         ""},
        {"the system boot file is missing",
         {},
         [](Volumes& v) {
             // With the update failing in an earlier case, CoreServices could not be created
             // (ENOENT, error 2). Here the update succeeds, so the folder exists and the failure
             // moves on to copying the missing source file.
             fs::remove(fs::path(v.destination) / "System/Library/CoreServices/boot.efi");
         },
         1,
         "vxutil: Unable to copy boot.efi to Preboot volume: the source path is not an existing "
         "regular file",
         ""},
    };
    // Each case rebuilds the world with its options, applies its change, then runs the tool once.
    for (const auto& c : cases) {
        make_world(c.options);
        c.change(*this);
        const ToolRun r = run_normally();
        EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.out << r.err;
        EXPECT_EQ(r.err, c.err) << c.what;
        const Lines lines = own_lines(r.out);
        // A run that prints no line of its own is compared as an empty string.
        EXPECT_EQ(lines.empty() ? "" : lines.back(), c.last_out) << c.what;
    }
}

// None of these failures stops the run: status stays 0. chflags and bless failures add no line of
// their own, so the line count is the good run's 8 plus the case's extras.
TEST_F(Volumes, FailuresThatTheRunGoesOnFrom) {
    struct Case {
        const char* rule;
        Lines extra;  // lines that appear besides those of a good run
    } cases[] = {
        {"diskutil\tumount\tdisk3s2\texit 1", {"vxutil: diskutil command failed"}},
        {"diskutil\tunmount\tdisk1s3\texit 1", {"vxutil: diskutil command failed"}},
        {"diskutil\tunmount\tdisk3s3\tsignal 9", {"vxutil: diskutil command failed"}},
        {"chflags\texit 1", {}},
        {"chflags\tsignal 15", {}},
        // A copy that fails is told; the run goes on as after a failed bless.
        {"cp\texit 1", {"vxutil: Recovery copy failed: cp status exit code: 1"}},
        {"cp\tsignal 9", {"vxutil: Recovery copy failed: cp status signal: 9"}},
        {"bless\texit 5", {}},
        {"bless\tsignal 9", {}},
    };
    for (const auto& c : cases) {
        make_world();
        fail(c.rule);
        const ToolRun r = run_normally();
        EXPECT_EQ(r.status, 0) << c.rule << "\n" << r.out << r.err;
        const Lines lines = own_lines(r.out);
        for (const auto& l : c.extra) EXPECT_TRUE(contains(lines, l)) << c.rule << "\n" << r.out;
        EXPECT_EQ(lines.size(), 8 + c.extra.size()) << c.rule << "\n" << r.out;
    }
    // A failed bless changes only the text of the final line: an exit shows "exit code: N", a
    // signal shows "signal: N".
    make_world();
    fail("bless\texit 5");
    EXPECT_EQ(own_lines(run_normally().out).back(), "vxutil: bless status exit code: 5");
    make_world();
    fail("bless\tsignal 9");
    EXPECT_EQ(own_lines(run_normally().out).back(), "vxutil: bless status signal: 9");
}

// --mounted gives disk3s2 a Mount Point key, so the test can build the CoreServices path on the
// volume before the run.
TEST_F(Volumes, AFailedUpdateIsFollowedByAnEmptyLineAndTheRunGoesOn) {
    make_world({"--mounted"});
    // With the folders already in place, nothing else depends on the update.
    fs::create_directories(fs::path(key("disk3s2", "Mount Point")) / destination_uuid /
                           "System/Library/CoreServices");
    fail("diskutil\tapfs\tupdatePreboot\texit 1");
    const ToolRun r = run_normally();
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    // After a failed update, the failure line is followed by an empty line, just as the update's
    // own text is after a success.
    EXPECT_NE(r.out.find("vxutil: diskutil command failed\n\n"), std::string::npos) << r.out;
}

// With the source's Recovery folder gone, cp exits 1 and the run reports it. The destination's
// folder is still created but left empty, and both Recovery volumes are unmounted anyway.
TEST_F(Volumes, AMissingSourceRecoveryFolderCopiesNothingButStillUnmounts) {
    fs::remove_all(disk("disk1s3") / source_uuid);
    const ToolRun r = run_normally();
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(contains(own_lines(r.out), "vxutil: Recovery copy failed: cp status exit code: 1"))
        << r.out;
    EXPECT_EQ(tree(disk("disk3s3")), Lines{destination_uuid + "/"});
    EXPECT_EQ(key("disk1s3", "Mounted"), "No");
    EXPECT_EQ(key("disk3s3", "Mounted"), "No");
}

// With both hidden volumes already mounted, the first info of disk3s2 is the only one, and no
// mount call follows. The run still unmounts both volumes at the end.
TEST_F(Volumes, AlreadyMountedVolumesAreNotMountedAgainButAreUnmounted) {
    make_world({"--mounted"});
    ASSERT_EQ(run_normally().status, 0);
    const Lines c = calls();
    EXPECT_EQ(std::count(c.begin(), c.end(), "diskutil | info | disk3s2"), 1);
    EXPECT_EQ(std::count(c.begin(), c.end(), "diskutil | mount | disk3s2"), 0);
    EXPECT_EQ(key("disk3s2", "Mounted"), "No");
    EXPECT_EQ(key("disk3s3", "Mounted"), "No");
}

// Here the update leaves Preboot unmounted, so disk3s2 is mounted a second time. The boot file
// must still land in the destination's folder.
TEST_F(Volumes, APrebootThatTheUpdateUnmountsIsMountedAgain) {
    make_world({"--preboot-unmounts"});
    const ToolRun r = run_normally();
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    const Lines c = calls();
    EXPECT_EQ(std::count(c.begin(), c.end(), "diskutil | mount | disk3s2"), 2);
    EXPECT_TRUE(fs::is_regular_file(disk("disk3s2") / destination_uuid /
                                    "System/Library/CoreServices/boot.efi"));
}

// The group layout: the hidden volumes' folders of a system in a volume group
// are named by the group. The folders of both systems' groups stay, whichever
// letter case they are in; other systems' folders go. Given the source's Data
// volume, whose UUID names the group, the copy finds the recovery files (the
// system is unsealed: a sealed one's Data volume stops the run).
TEST_F(Volumes, TheCleanUpKeepsTheFoldersOfBothVolumeGroups) {
    // The world is built sealed, and the source system is then marked unsealed, so passing its
    // Data volume does not stop the run.
    make_world({"--sealed"});
    set_key("disk1s1", "Sealed", "No");
    const std::string source_group = "6E8A0C2E-4F1B-4D3C-B5E7-9A1C3E5F7B24";
    const std::string dest_group = "D4F6A8C0-E2B4-4C6D-8E0F-1A3B5C7D9E35";
    // An extra file in the destination group's Recovery folder shows the folder is kept, not
    // rebuilt.
    write_file(disk("disk3s3") / dest_group / "more", "x");
    // The source group's folder in lower case must survive on Preboot.
    fs::create_directories(disk("disk3s2") / "6e8a0c2e-4f1b-4d3c-b5e7-9a1c3e5f7b24");
    const Lines before_preboot = tree(disk("disk3s2") / dest_group);
    const Lines before_recovery = tree(disk("disk3s3") / dest_group);

    // The source is given as its Data volume path, whose UUID names the source group.
    const ToolRun data = run({(world / "Volumes/Macintosh HD - Data").string(), destination});
    EXPECT_EQ(tree(disk("disk3s2") / dest_group), before_preboot);
    EXPECT_EQ(tree(disk("disk3s3") / dest_group), before_recovery);
    EXPECT_TRUE(fs::is_directory(disk("disk3s2") / "6e8a0c2e-4f1b-4d3c-b5e7-9a1c3e5f7b24"));
    EXPECT_FALSE(fs::exists(disk("disk3s2") / "0E4A7C19-D2B8-4E63-9F15-A7C30B6E8D42"));
    EXPECT_FALSE(fs::exists(disk("disk3s3") / "2C8E4F6A-9B13-4D70-8E52-F1A6B3C9D087"));
    EXPECT_EQ(data.status, 0) << data.out << data.err;
    EXPECT_FALSE(
        contains(own_lines(data.out), "vxutil: Recovery copy failed: cp status exit code: 1"));
    EXPECT_TRUE(fs::is_regular_file(disk("disk3s3") / destination_uuid / "BaseSystem.chunklist"));
    EXPECT_EQ(read_file(disk("disk3s3") / destination_uuid / "BaseSystem.chunklist"),
              read_file(disk("disk1s3") / source_group / "BaseSystem.chunklist"));
}

TEST_F(Volumes, TheCleanUpNeverFollowsALink) {
    // A link with a UUID name to a folder outside the volume goes as a link;
    // its target and a link inside a removed folder's tree keep their targets.
    const fs::path canary = tmp / "canary";
    fs::create_directories(canary / "inside");
    // The link has a UUID-shaped name, so the clean-up treats it like a hidden volume folder.
    const fs::path link = disk("disk3s2") / "11111111-2222-3333-4444-555555555555";
    fs::create_directory_symlink(canary, link);
    fs::create_directory_symlink(
        canary, disk("disk3s3") / "2C8E4F6A-9B13-4D70-8E52-F1A6B3C9D087" / "escape");
    const ToolRun r = run_normally();
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(
        contains(own_lines(r.out), deleted("Preboot 1", "11111111-2222-3333-4444-555555555555")));
    // symlink_status inspects the link itself; fs::exists on the plain path would follow it to the
    // canary, which still exists.
    EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
    // The canary's subfolder surviving shows that neither link was followed during removal.
    EXPECT_TRUE(fs::is_directory(canary / "inside"));
}

TEST_F(Volumes, AFolderThatCannotBeRemovedIsReportedAndTheRunGoesOn) {
    // An immutable file keeps its folder on either volume: only the
    // destination's own Recovery folder is unlocked.
    const fs::path locked = disk("disk3s2") / "7F3B91D0-4C2A-4B87-B6E5-19D8F0A2C734" / "locked";
    const fs::path locked_recovery =
        disk("disk3s3") / "2C8E4F6A-9B13-4D70-8E52-F1A6B3C9D087" / "locked";
    // The copy replaces a locked file of the destination's own.
    const fs::path own_locked = disk("disk3s3") / destination_uuid / "boot.efi";
    fs::create_directories(own_locked.parent_path());
    for (const auto& file : {locked, locked_recovery, own_locked}) write_file(file, "x");
    // All three files must be lockable, or the test is skipped rather than failed.
    if (!set_immutable(locked, true) || !set_immutable(locked_recovery, true) ||
        !set_immutable(own_locked, true))
        GTEST_SKIP() << "no immutable flag here (needs root on a file system that has it)";
    const ToolRun r = run_normally();
    // While locked, these files and their folders cannot be deleted, so they are unlocked after
    // the run. own_locked is not unlocked here: the run's copy has already replaced it, as the
    // next check shows.
    EXPECT_TRUE(set_immutable(locked, false));
    EXPECT_TRUE(set_immutable(locked_recovery, false));
    EXPECT_EQ(read_file(own_locked), read_file(disk("disk1s3") / source_uuid / "boot.efi"));
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    const Lines lines = own_lines(r.out);
    // One delete failure per hidden volume, each reported with EPERM (error 1).
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                         "vxutil: Unable to delete directory: Operation not permitted (os "
                         "error 1)"),
              2)
        << r.out;
    // The other UUID folders on both volumes are still deleted, and the run still reaches bless.
    EXPECT_TRUE(contains(lines, deleted("Preboot 1", "0E4A7C19-D2B8-4E63-9F15-A7C30B6E8D42")));
    EXPECT_TRUE(contains(lines, deleted("Recovery 1", "b7d2e9a4-61c3-4f58-8a0d-2e94c17f5b36")));
    EXPECT_EQ(lines.back(), "vxutil: bless status exit code: 0");
}

// The update's own lines are passed on as it wrote them, but a volume's name
// in them cannot take hold of the terminal: its control and reordering
// characters arrive escaped, as in the tool's own lines.
TEST_F(Volumes, TheUpdatesLinesArePassedOnWithTheirControlCharactersEscaped) {
    struct Case {
        const char* what;
        std::string name, shown;
    } cases[] = {
        {"an ordinary name", "Backup \\ \"disk\"\tcopy", "Backup \\ \"disk\"\tcopy"},
        {"a terminal command", "A\x1b]0;title\x07\x1b[2J", "A\\u{1b}]0;title\\u{7}\\u{1b}[2J"},
        {"a carriage return and a C1 control", "A\rB\xc2\x9b", "A\\u{d}B\\u{9b}"},
        {"reordering characters", "A\u202e\u2066\u200f\u2028B",
         "A\\u{202e}\\u{2066}\\u{200f}\\u{2028}B"},
    };
    for (const auto& c : cases) {
        make_world();
        set_key("disk3s1", "Volume Name", c.name);
        const ToolRun r = run_normally();
        EXPECT_EQ(r.status, 0) << c.what << "\n" << r.out << r.err;
        // The tool's update line names the device, the escaped volume name in quotes and the
        // destination's UUID.
        const std::string line = "Updating boot support for volume disk3s1 \"" + c.shown + "\" (" +
                                 destination_uuid + ")";
        // Prefixing stdout with a newline lets a match at its very start count. A newline on both
        // sides means the line must appear whole.
        EXPECT_NE(("\n" + r.out).find("\n" + line + "\n"), std::string::npos) << c.what << "\n"
                                                                              << r.out;
        // None of the raw characters may appear anywhere in stdout, not only in the update line.
        for (const std::string raw : {"\x1b", "\r", "\xc2\x9b", "\u202e", "\u2066", "\u200f"})
            EXPECT_EQ(r.out.find(raw), std::string::npos) << c.what;
    }
}

}  // namespace
}  // namespace e2e
