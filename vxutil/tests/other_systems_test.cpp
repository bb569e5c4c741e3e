// Disks as people have them, through the built binary against the stand-ins:
// a destination container that holds other systems, hidden volumes whose names
// hold colons and end in spaces, and sealed sources.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <sstream>

#include "e2e_fixture.h"

namespace e2e {
namespace {

const char* const kOtherGroup = "C8E0A2B4-D6F8-4A1C-9E3B-5D7F9A1C3E68";
const char* const kOtherGroupLower = "c8e0a2b4-d6f8-4a1c-9e3b-5d7f9a1c3e68";
const char* const kOtherSystemLower = "a3c5e7f9-0b2d-4e6f-8a1c-3e5b7d9f1a57";

// The immutable flag of a file, or -1 where the file system has none.
int immutable(const fs::path& path, int set = -1) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    int flags = 0;
    int result = -1;
    if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
        if (set >= 0) flags = set ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        if (set < 0 || ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0)
            result = (flags & FS_IMMUTABLE_FL) != 0;
    }
    ::close(fd);
    return result;
}

class OtherSystems : public World {
  public:
    // The files of one folder, with their contents.
    std::string files(const fs::path& folder) const {
        std::ostringstream out;
        for (const auto& rel : tree(folder))
            out << rel << ' ' << (fs::is_regular_file(folder / rel) ? read_file(folder / rel) : "")
                << '\n';
        return out.str();
    }
    fs::path disk(const std::string& devid) const { return world / "disks" / devid; }
};

// The second system stands for the running system of a startup container as
// well: vxutil cannot tell them apart, and must not.
TEST_F(OtherSystems, TheirFoldersStayOnBothHiddenVolumesAndStayLocked) {
    struct Case {
        const char* what;
        std::vector<std::string> options;
        std::function<void(OtherSystems&)> craft;
        std::string recovery = "Recovery 1";  // where the Recovery volume is mounted
    } cases[] = {
        {"a second system in a volume group", {"--second-system"}, [](OtherSystems&) {}},
        // On the first layout a system's folders bear its own UUID, in any case.
        {"a folder named by the second system's own UUID",
         {"--second-system"},
         [](OtherSystems& t) {
             write_file(t.disk("disk3s2") / kOtherSystemLower / "boot.efi", "old layout");
         }},
        {"the destination's hidden volumes already mounted",
         {"--second-system", "--mounted"},
         [](OtherSystems&) {},
         "Recovery"},
    };
    for (const auto& c : cases) {
        make_world(c.options);
        c.craft(*this);
        const fs::path preboot = volume_folder("disk3s2"), recovery = volume_folder("disk3s3");
        const fs::path locked = recovery / kOtherGroupLower / "BaseSystem.dmg";
        const bool can_lock = immutable(locked, 1) == 1;
        const std::string preboot_before = files(preboot / kOtherGroup);
        const std::string recovery_before = files(recovery / kOtherGroupLower);
        const std::string old_layout = files(preboot / kOtherSystemLower);

        const ToolRun r = run_normally();
        const fs::path now_locked = disk("disk3s3") / kOtherGroupLower / "BaseSystem.dmg";
        if (can_lock) {
            EXPECT_EQ(immutable(now_locked), 1) << c.what << ": another system's file unlocked";
            immutable(now_locked, 0);
        }
        EXPECT_EQ(r.status, 0) << c.what << "\n" << r.out << r.err;
        EXPECT_EQ(files(disk("disk3s2") / kOtherGroup), preboot_before) << c.what;
        EXPECT_EQ(files(disk("disk3s3") / kOtherGroupLower), recovery_before) << c.what;
        EXPECT_EQ(files(disk("disk3s2") / kOtherSystemLower), old_layout) << c.what;
        // Other systems' leftovers still go.
        EXPECT_FALSE(fs::exists(disk("disk3s2") / "0E4A7C19-D2B8-4E63-9F15-A7C30B6E8D42"));
        EXPECT_FALSE(fs::exists(disk("disk3s3") / "2C8E4F6A-9B13-4D70-8E52-F1A6B3C9D087"));
        // Only the destination's own Recovery folder is unlocked.
        Lines unlocks;
        for (const std::string& call : calls())
            if (call.rfind("chflags", 0) == 0) unlocks.push_back(call);
        EXPECT_EQ(unlocks,
                  Lines{"chflags | -R | nouchg | W/Volumes/" + c.recovery + "/" + destination_uuid})
            << c.what;
    }
}

// Without the container's listing no folder is known to be no system's: the
// run stops before anything is removed or written.
TEST_F(OtherSystems, AListingThatCannotBeReadStopsBeforeAnyChange) {
    // The source's container is listed first: its Data volume may stand for a sealed system.
    const std::string unreadable = "vxutil: Unable to read the volumes of APFS container \"disk1\"";
    struct Case {
        const char* what;
        std::function<void(OtherSystems&)> craft;
        std::string last;
    } cases[] = {
        {"the listing fails", [](OtherSystems& t) { t.fail("diskutil\tapfs\tlist\texit 1"); },
         unreadable},
        {"the listing is killed", [](OtherSystems& t) { t.fail("diskutil\tapfs\tlist\tsignal 9"); },
         unreadable},
        // The destination says it lies in a container whose listing does not
        // hold it: that listing tells nothing of the destination's neighbours.
        {"a listing of another container",
         [](OtherSystems& t) { t.show_key("disk3s1", "Part of Whole", "disk1"); },
         "vxutil: Unable to read the volumes of APFS container \"disk1\""},
        {"a container that is none",
         [](OtherSystems& t) { t.show_key("disk3s1", "Part of Whole", "disk3s2"); },
         "vxutil: Unable to read the volumes of APFS container \"disk3s2\""},
    };
    for (const auto& c : cases) {
        make_world({"--second-system"});
        c.craft(*this);
        const std::string before = machine();
        const ToolRun r = run_normally();
        EXPECT_EQ(r.status, 1) << c.what << "\n" << r.out << r.err;
        EXPECT_EQ(r.err, "") << c.what;
        EXPECT_EQ(last_line(r.out), c.last) << c.what;
        EXPECT_EQ(machine(), before) << c.what;
    }
}

// What the destination's listing says of itself and of its hidden volumes is
// held against the container's listing: a crafted disk that names a volume of
// another container, or takes another volume's UUID, stops the run before any
// other system's folders are touched.
TEST_F(OtherSystems, ClaimsTheContainerListingDoesNotBearStopBeforeAnyChange) {
    struct Case {
        const char* what;
        const char* devid;
        const char* key;
        const char* value;
        std::string last;
    };
    // The line that names a hidden volume of the wrong kind or container.
    const auto not_hidden = [](const std::string& role, const std::string& device) {
        return "vxutil: The destination's " + role + " volume \"" + device + "\" is not a " + role +
               " volume of APFS container \"disk3\"";
    };
    const Case cases[] = {
        {"a Booter Disk of the source's container", "disk3s1", "Booter Disk", "disk1s2",
         not_hidden("Preboot", "disk1s2")},
        {"a Recovery Disk of the source's container", "disk3s1", "Recovery Disk", "disk1s3",
         not_hidden("Recovery", "disk1s3")},
        {"the container's Recovery volume as its Booter Disk", "disk3s1", "Booter Disk", "disk3s3",
         not_hidden("Preboot", "disk3s3")},
        {"the container's Preboot volume as its Recovery Disk", "disk3s1", "Recovery Disk",
         "disk3s2", not_hidden("Recovery", "disk3s2")},
        {"the source's Preboot by its device node", "disk3s1", "Booter Disk", "/dev/disk1s2",
         not_hidden("Preboot", "/dev/disk1s2")},
        {"a Booter Disk given by name", "disk3s1", "Booter Disk", "Preboot",
         not_hidden("Preboot", "Preboot")},
        {"the UUID of the second system's Data volume", "disk3s1", "Volume UUID", kOtherGroup,
         "vxutil: Destination volume \"disk3s1\" with UUID \"" + std::string(kOtherGroup) +
             "\" is not listed as such in APFS container \"disk3\""},
        {"the device of the second system", "disk3s1", "Device Identifier", "disk3s4", ""},
        {"no device at all", "disk3s1", "Device Identifier", "", ""},
        // A source that says it lies in the destination's container is held
        // to the same.
        {"a source taking a device of the container", "disk1s1", "Device Identifier", "disk3s6",
         ""},
    };
    for (const auto& c : cases) {
        make_world({"--second-system"});
        show_key(c.devid, c.key, c.value);
        const std::string before = machine();
        const ToolRun r = run_normally();
        EXPECT_EQ(r.status, 1) << c.what << "\n" << r.out << r.err;
        EXPECT_EQ(r.err, "") << c.what;
        if (!c.last.empty()) {
            EXPECT_EQ(last_line(r.out), c.last) << c.what;
        } else {
            EXPECT_TRUE(last_line(r.out).find("is not listed as such in APFS container "
                                              "\"disk3\"") != std::string::npos)
                << c.what << "\n"
                << r.out;
        }
        EXPECT_EQ(machine(), before) << c.what;
    }
}

// cp writes into the destination's own Recovery folder as root: a link there
// (or a mount) stops the run before the unlock and the copy, so nothing is
// written where it leads.
TEST_F(OtherSystems, ALinkInTheDestinationsRecoveryFolderStopsTheCopy) {
    struct Case {
        const char* what;
        const char* link;    // in the destination's Recovery folder
        const char* target;  // below the outside folder
        const char* source;  // what the source's recovery folder holds there
    } cases[] = {
        {"a folder that leads outside", "sub", "", "sub/evil.conf"},
        {"a file that leads outside", "boot.efi", "boot.efi", ""},
        {"a link deeper down", "deep/er/sub", "", "deep/er/sub/evil.conf"},
    };
    for (const auto& c : cases) {
        make_world();
        const fs::path outside = tmp / "outside";
        fs::remove_all(outside);
        fs::create_directories(outside);
        const fs::path own = disk("disk3s3") / destination_uuid;
        fs::create_directories((own / c.link).parent_path());
        fs::create_symlink(outside / c.target, own / c.link);
        if (*c.source != 0)
            write_file(disk("disk1s3") / source_uuid / c.source, "written through a link\n");

        const ToolRun r = run_normally();
        EXPECT_EQ(r.status, 1) << c.what << "\n" << r.out << r.err;
        EXPECT_EQ(r.err, "") << c.what;
        const std::string last = last_line(r.out);
        const std::string tail = "/" + destination_uuid + "/" + c.link + "\"";
        EXPECT_EQ(last.rfind("vxutil: Refusing to write through the link \"", 0), 0u)
            << c.what << "\n"
            << r.out;
        EXPECT_EQ(last.substr(last.size() - std::min(last.size(), tail.size())), tail) << c.what;
        EXPECT_EQ(tree(outside), std::vector<std::string>{}) << c.what;
        for (const std::string& call : calls())
            EXPECT_NE(call.rfind("cp", 0), 0u) << c.what << ": " << call;
    }
}

// A volume's name becomes its mount point's last component, "/" shown as
// ":", spaces kept: read whole, the path leads to that volume and no other.
TEST_F(OtherSystems, HiddenVolumeNamesWithColonsAndTrailingSpaces) {
    make_world();
    ASSERT_EQ(run_normally().status, 0);
    const std::string preboot_done = files(disk("disk3s2"));
    const std::string recovery_done = files(disk("disk3s3"));

    struct Case {
        const char* devid;
        const char* name;
    } cases[] = {
        // The source's Preboot and Recovery are mounted at "Preboot" and
        // "Recovery": a value cut at its colon or trimmed would name them.
        {"disk3s2", "Preboot/x"},  {"disk3s2", "Preboot "},   {"disk3s3", "Recovery/x"},
        {"disk3s3", "Recovery  "}, {"disk1s3", "Recovery/x"}, {"disk1s3", "Recovery "},
    };
    for (const auto& c : cases) {
        const std::string what = std::string(c.devid) + " named \"" + c.name + "\"";
        make_world();
        set_key(c.devid, "Volume Name", c.name);
        const std::string source_preboot = files(world / "Volumes/Preboot");
        const ToolRun r = run_normally();
        EXPECT_EQ(r.status, 0) << what << "\n" << r.out << r.err;
        EXPECT_EQ(files(disk("disk3s2")), preboot_done) << what;
        EXPECT_EQ(files(disk("disk3s3")), recovery_done) << what;
        EXPECT_EQ(files(world / "Volumes/Preboot"), source_preboot) << what;
        EXPECT_EQ(key(c.devid, "Mounted"), "No") << what;
    }
}

// A listing that names another volume's folder, or a mere folder, as a hidden
// volume's mount point is caught by asking what that folder is; a volume
// given by another spelling is still the same volume.
TEST_F(OtherSystems, AMountPointMustBeTheRootOfItsVolume) {
    auto unusable = [this](const std::string& mount_point, const std::string& id,
                           const std::string& why) {
        return "vxutil: Unusable mount point \"" + (world / mount_point).string() +
               "\" of volume \"" + id + "\": " + why;
    };
    struct Case {
        const char* what;
        std::vector<std::string> options;
        std::function<void(OtherSystems&)> craft;
        int status;
        std::string last;
        bool craft_on_source = false;
    } cases[] = {
        {"another volume's root",
         {"--mounted"},
         [](OtherSystems& t) {
             t.show_key("disk3s2", "Mount Point", (t.world / "Volumes/Preboot").string());
         },
         1,
         unusable("Volumes/Preboot", "disk3s2", "the root of another volume, \"disk1s2\"")},
        {"a folder inside the volume",
         {"--mounted"},
         [](OtherSystems& t) {
             t.show_key("disk3s2", "Mount Point", (t.world / "Volumes/Preboot 1/restore").string());
         },
         1,
         unusable("Volumes/Preboot 1/restore", "disk3s2", "not the root of a volume")},
        {"a folder that no volume is mounted at",
         {},
         [](OtherSystems& t) {
             fs::create_directories(t.world / "Volumes/Elsewhere");
             t.show_key("disk1s3", "Mount Point", (t.world / "Volumes/Elsewhere").string());
         },
         1,
         unusable("Volumes/Elsewhere", "disk1s3", "not the root of a volume"),
         true},
        {"a listing that names no device",
         {"--mounted"},
         [](OtherSystems& t) { t.set_key("disk3s2", "Device Identifier", "", true); },
         1,
         unusable("Volumes/Preboot 1", "disk3s2", "the volume's listing names no device")},
        {"hidden volumes named by device node",
         {},
         [](OtherSystems& t) {
             t.show_key("disk3s1", "Booter Disk", "/dev/disk3s2");
             t.show_key("disk3s1", "Recovery Disk", "/dev/disk3s3");
         },
         0,
         "vxutil: bless status exit code: 0"},
        {"hidden volumes named by their mount points",
         {"--mounted"},
         [](OtherSystems& t) {
             t.show_key("disk3s1", "Booter Disk", t.key("disk3s2", "Mount Point"));
             t.show_key("disk3s1", "Recovery Disk", t.key("disk3s3", "Mount Point"));
         },
         0,
         "vxutil: bless status exit code: 0"},
    };
    for (const auto& c : cases) {
        make_world(c.options);
        c.craft(*this);
        const std::string before = machine();
        const ToolRun r = run_normally();
        EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.out << r.err;
        EXPECT_EQ(r.err, "") << c.what;
        EXPECT_EQ(last_line(r.out), c.last) << c.what;
        // The source's Recovery volume is the second one the run looks at:
        // the Preboot volume is done by then.
        if (c.status != 0 && !c.craft_on_source) {
            EXPECT_EQ(machine(), before) << c.what;
        }
    }
}

// A sealed system starts up only from its signed snapshot, which no file copy
// carries: the run says so and changes nothing.
TEST_F(OtherSystems, ASealedSourceStopsBeforeAnyChange) {
    const std::string tail =
        ", which a copy made file by file cannot start up: copy its whole volume group block by "
        "block with the system's own replication tool instead";
    struct Case {
        const char* what;
        std::vector<std::string> options;
        std::function<void(OtherSystems&)> craft;
        std::string source;  // the source argument; empty: the world's
        std::string line;
    } cases[] = {
        {"the running system's snapshot",
         {"--sealed"},
         [](OtherSystems&) {},
         "",
         "vxutil: Source volume is a snapshot of a sealed system" + tail},
        {"a snapshot whose listing has no Sealed line",
         {"--sealed"},
         [](OtherSystems& t) { t.set_key("disk1s1s1", "Sealed", "", true); },
         "",
         "vxutil: Source volume is a snapshot of a sealed system" + tail},
        {"the sealed system volume",
         {"--sealed"},
         [](OtherSystems&) {},
         "disk1s1",
         "vxutil: Source volume is a sealed system (\"Sealed: Yes\")" + tail},
        {"a broken seal",
         {},
         [](OtherSystems& t) { t.set_key("disk1s1", "Sealed", "Broken"); },
         "",
         "vxutil: Source volume is a sealed system (\"Sealed: Broken\")" + tail},
    };
    for (const auto& c : cases) {
        make_world(c.options);
        c.craft(*this);
        const std::string before = machine();
        const ToolRun r = run({c.source.empty() ? source : c.source, destination});
        EXPECT_EQ(r.status, 1) << c.what << "\n" << r.out << r.err;
        EXPECT_EQ(r.out, c.line + "\n") << c.what;
        EXPECT_EQ(r.err, "") << c.what;
        EXPECT_EQ(calls().size(), 2u) << c.what << ": only both volumes are described";
        EXPECT_EQ(machine(), before) << c.what;
    }
    // Releases without seals print no Sealed line; an unsealed system runs.
    for (const bool drop : {true, false}) {
        make_world();
        set_key("disk1s1", "Sealed", "No", drop);
        const ToolRun r = run_normally();
        EXPECT_EQ(r.status, 0) << r.out << r.err;
    }
}

// A sealed system's Data volume holds no system: given as the source, it
// stands for its group's System volume, whose seal stops the run as the
// system's own would. A System volume of another group, or an unsealed one,
// lets the Data volume's run go on.
TEST_F(OtherSystems, TheDataVolumeOfASealedSystemStopsBeforeAnyChange) {
    struct Case {
        const char* what;
        std::function<void(OtherSystems&)> craft;
        std::string line;  // empty: the run goes on
    } cases[] = {
        {"the sealed system's Data volume", [](OtherSystems&) {},
         "vxutil: Source volume is the Data volume of a sealed system (\"Sealed: Yes\"), which a "
         "copy made file by file cannot start up: copy its whole volume group block by block "
         "with the system's own replication tool instead"},
        {"a broken seal", [](OtherSystems& t) { t.set_key("disk1s1", "Sealed", "Broken"); },
         "vxutil: Source volume is the Data volume of a sealed system (\"Sealed: Broken\"), "
         "which a copy made file by file cannot start up: copy its whole volume group block by "
         "block with the system's own replication tool instead"},
        {"a system volume whose group is not told",
         [](OtherSystems& t) { t.set_key("disk1s1", "APFS Volume Group", "", true); },
         "vxutil: Source volume is the Data volume of a sealed system (\"Sealed: Yes\"), which a "
         "copy made file by file cannot start up: copy its whole volume group block by block "
         "with the system's own replication tool instead"},
        {"an unsealed system", [](OtherSystems& t) { t.set_key("disk1s1", "Sealed", "No"); }, ""},
        {"a sealed system of another group",
         [](OtherSystems& t) {
             t.set_key("disk1s1", "APFS Volume Group", "2B4D6F80-A1C3-4E5F-9708-1A2B3C4D5E6F");
         },
         ""},
    };
    for (const auto& c : cases) {
        make_world({"--sealed"});
        c.craft(*this);
        const std::string before = machine();
        const ToolRun r = run({(world / "Volumes/Macintosh HD - Data").string(), destination});
        if (c.line.empty()) {
            EXPECT_EQ(r.status, 0) << c.what << "\n" << r.out << r.err;
            continue;
        }
        EXPECT_EQ(r.status, 1) << c.what << "\n" << r.out << r.err;
        EXPECT_EQ(r.out, c.line + "\n") << c.what;
        EXPECT_EQ(r.err, "") << c.what;
        EXPECT_EQ(machine(), before) << c.what;
    }
}

}  // namespace
}  // namespace e2e
