// Crafted listings and disks, each through the built binary against the
// stand-ins. Each run ends with its stop (or well), and nothing outside the
// parts of the hidden volumes that the run may change is touched: not the
// source, not the destination, not the running system's own folders, not what
// a planted link points to.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <functional>
#include <sstream>

#include "e2e_fixture.h"
#include "fns/uuid_name.h"

namespace e2e {
namespace {

// A UUID-named folder that belongs to neither the source nor the destination.
const char* const kStale = "0E4A7C19-D2B8-4E63-9F15-A7C30B6E8D42";

// Adds a folder outside the world, holding one file, for planted links to point at. Fingerprints
// include it, so it must come through every run unchanged.
class UntrustedDisk : public World {
  public:
    void SetUp() override {
        World::SetUp();
        // Created after World::SetUp has made tmp, and before any test builds its world.
        outside = tmp / "outside";
        fs::create_directories(outside / "folder");
        write_file(outside / "folder" / "file", "outside the world");
    }

    // A hidden volume whose files the run may change: the top-level entries
    // named by the destination's UUID and, with `others`, the UUID-named
    // folders of other systems, never the source's.
    struct MayChange {
        // The device's name as it appears in the world's info folder.
        std::string devid;
        // When false, other systems' UUID folders stay in the fingerprint, so the run must leave
        // them alone.
        bool others = true;
    };

    // Paths, kinds, modes, link targets and contents of every volume's files
    // (wherever they are mounted) and of the folder outside the world.
    std::string fingerprint(const std::vector<MayChange>& may_change) const {
        std::ostringstream out;
        auto add = [&](const std::string& label, const fs::path& folder, const MayChange* may) {
            for (const auto& rel : tree(folder)) {
                // When there is no '/', find returns npos and substr keeps the whole name, so a
                // top-level entry is its own top.
                const std::string top = rel.substr(0, rel.find('/'));
                const fs::path p = folder / rel;
                // Skips everything under a top-level entry that is not a regular file and is
                // either the destination's UUID or, with others, any UUID name other than the
                // source's. For example, dst + "/System/f" is skipped, a file named dst is kept,
                // and src + "/f" is always kept.
                if (may != nullptr && !fs::is_regular_file(fs::symlink_status(folder / top)) &&
                    (fns::same_uuid(top, destination_uuid) ||
                     (may->others && fns::is_uuid_name(top) && !fns::same_uuid(top, source_uuid))))
                    continue;
                // symlink_status records a link as a link without following it. A link's target
                // text and a regular file's content hash are recorded, and other kinds get empty
                // fields.
                const auto st = fs::symlink_status(p);
                out << label << '/' << rel << ' ' << static_cast<int>(st.type()) << ' '
                    << static_cast<unsigned>(st.permissions()) << ' '
                    << (fs::is_symlink(st) ? fs::read_symlink(p).string() : "") << ' '
                    << std::hash<std::string>{}(fs::is_regular_file(st) ? read_file(p) : "")
                    << '\n';
            }
        };
        // Every device listed in the world's info folder is fingerprinted wherever it is mounted.
        // Only devices named in may_change get skips; if a device is named twice, the last entry
        // wins.
        for (const auto& entry : fs::directory_iterator(world / "info")) {
            const std::string devid = entry.path().filename().string();
            const MayChange* may = nullptr;
            for (const auto& m : may_change)
                if (m.devid == devid) may = &m;
            add(devid, volume_folder(devid), may);
        }
        // Passing nullptr means nothing in the outside folder is ever skipped.
        add("outside", outside, nullptr);
        return out.str();
    }

    // A hidden volume's files before the run, which leaves it unmounted.
    fs::path disk(const std::string& devid) const { return world / "disks" / devid; }

    fs::path outside;
};

TEST_F(UntrustedDisk, CraftedListingsAndDisks) {
    // The reason given for a mount point that is not absolute or that contains "." or ".."
    // components.
    const std::string bad_place = "not an absolute path without \".\" or \"..\" components";
    // The last line of standard output after a successful run.
    const std::string bless_status = "vxutil: bless status exit code: 0";
    auto unusable = [](const std::string& mount_point, const std::string& id,
                       const std::string& why) {
        return "vxutil: Unusable mount point \"" + mount_point + "\" of volume \"" + id +
               "\": " + why;
    };
    auto plant = [](const fs::path& file) {
        fs::create_directories(file.parent_path());
        write_file(file, "planted");
    };
    auto link = [](const fs::path& target, const fs::path& at) {
        fs::create_directories(at.parent_path());
        fs::create_symlink(target, at);
    };
    const std::string w = world.string();
    // These must equal the UUIDs that make_world assigns; each case asserts this before building
    // paths or messages from them.
    const std::string dst = "B7D2E9A4-61C3-4F58-8A0D-2E94C17F5B36";
    const std::string src = "5A1F3C2E-8B47-4D6A-9E21-3C7B0F4D8A19";
    // The destination's folder on its Preboot volume as mounted. Link refusals quote paths under
    // it.
    const std::string preboot = w + "/Volumes/Preboot 1/" + dst;
    // For runs that stop after the Preboot volume disk3s2 was already updated, its allowed parts
    // are left out of the comparison. both_done adds the Recovery volume disk3s3.
    const std::vector<MayChange> preboot_done{{"disk3s2"}};
    const std::vector<MayChange> both_done{{"disk3s2"}, {"disk3s3"}};

    struct Case {
        const char* what;
        std::vector<std::string> options;
        std::function<void(UntrustedDisk&)> craft;
        int status;
        std::string last;  // the last line: on standard error for 101, else on standard output
        std::vector<MayChange> may_change;
    } cases[] = {
        // A hidden volume's mount point becomes the top of every path on it.
        {"the root folder as a mount point",
         {},
         [](UntrustedDisk& t) { t.show_key("disk3s2", "Mount Point", "/"); },
         1,
         unusable("/", "disk3s2", "the root folder"),
         {}},
        {"a relative mount point",
         {},
         [](UntrustedDisk& t) { t.show_key("disk3s2", "Mount Point", "Volumes/Preboot 1"); },
         1,
         unusable("Volumes/Preboot 1", "disk3s2", bad_place),
         {}},
        {"a mount point ending in \"..\"",
         {},
         [&](UntrustedDisk& t) {
             // Absolute, but ending in ".."; it is refused on its text without being resolved.
             t.show_key("disk3s2", "Mount Point", w + "/Volumes/Preboot 1/..");
         },
         1,
         unusable(w + "/Volumes/Preboot 1/..", "disk3s2", bad_place),
         {}},
        {"a mount point with \".\"",
         {},
         [&](UntrustedDisk& t) {
             t.show_key("disk3s2", "Mount Point", w + "/Volumes/./Preboot 1");
         },
         1,
         unusable(w + "/Volumes/./Preboot 1", "disk3s2", bad_place),
         {}},
        {"a link as the mount point",
         {},
         [&](UntrustedDisk& t) {
             // The link points at the real mount folder; the refusal names the link itself, not
             // its target.
             link(t.world / "Volumes/Preboot 1", t.world / "preboot-link");
             t.show_key("disk3s2", "Mount Point", w + "/preboot-link");
         },
         1,
         unusable(w + "/preboot-link", "disk3s2", "a link"),
         {}},
        {"a mount point that is no folder",
         {},
         [&](UntrustedDisk& t) { t.show_key("disk3s2", "Mount Point", w + "/Volumes/Nowhere"); },
         1,
         unusable(w + "/Volumes/Nowhere", "disk3s2",
                  "not a folder: No such file or directory (os error 2)"),
         {}},
        {"the destination volume as a mount point",
         {},
         [](UntrustedDisk& t) { t.show_key("disk3s3", "Mount Point", t.destination); },
         1,
         unusable(w + "/Volumes/Backup", "disk3s3", "the destination volume's folder"),
         preboot_done},
        {"the destination volume under another name",
         {},
         [&](UntrustedDisk& t) {
             link(t.world / "Volumes", t.world / "alias");
             // Here the mount point itself is no link, but a linked parent leads it to the
             // destination's folder. Refusal therefore needs the resolved folder, not the text.
             t.show_key("disk3s2", "Mount Point", w + "/alias/Backup");
         },
         1,
         unusable(w + "/alias/Backup", "disk3s2", "the destination volume's folder"),
         {}},
        {"the source volume as a mount point",
         {},
         [](UntrustedDisk& t) { t.show_key("disk1s3", "Mount Point", t.source); },
         1,
         unusable(w + "/Volumes/Macintosh HD", "disk1s3", "the source volume's folder"),
         preboot_done},
        {"control and reordering characters in a listing value",
         {},
         [](UntrustedDisk& t) {
             t.show_key("disk3s2", "Mount Point", "\x1B[2J\xE2\x80\xAE/x\xE2\x81\xA6");
         },
         1,
         unusable("\\u{1b}[2J\\u{202e}/x\\u{2066}", "disk3s2", bad_place),
         {}},

        // A volume UUID becomes a folder name on the hidden volumes.
        {"a destination UUID that climbs out",
         {},
         [](UntrustedDisk& t) { t.show_key("disk3s1", "Volume UUID", "../../x"); },
         101,
         "vxutil: Invalid destination volume UUID \"../../x\"",
         {}},
        {"a source UUID with an escape sequence",
         {},
         [](UntrustedDisk& t) { t.show_key("disk1s1", "Volume UUID", "\x1B]0;x\x07"); },
         101,
         "vxutil: Invalid source volume UUID \"\\u{1b}]0;x\\u{7}\"",
         {}},

        // The running system.
        {"source and destination the same volume, before a hidden volume is created",
         {"--no-preboot"},
         [&](UntrustedDisk& t) {
             // The lower-case UUID still matches the source's. With --no-preboot, the stop comes
             // before either hidden volume is touched, so may_change is empty.
             t.show_key("disk3s1", "Volume UUID", "5a1f3c2e-8b47-4d6a-9e21-3c7b0f4d8a19");
         },
         1,
         "vxutil: Source and destination are the same volume \"" + src + "\"",
         {}},
        {"the source's folder on the destination's hidden volumes",
         {},
         [&](UntrustedDisk& t) {
             // Folders named by the source's UUID, in either case, stay in the fingerprint and so
             // must survive a successful run.
             plant(t.disk("disk3s2") / src / "f");
             plant(t.disk("disk3s3") / "5a1f3c2e-8b47-4d6a-9e21-3c7b0f4d8a19" / "f");
         },
         0,
         bless_status,
         both_done},
        {"a clone onto another volume of the startup container",
         {},
         [&](UntrustedDisk& t) {
             // Puts the destination in the startup disk's container, making disk1s2 and disk1s3
             // its Preboot and Recovery volumes.
             t.set_key("disk3s1", "Part of Whole", "disk1");
             t.set_key("disk3s1", "Booter Disk", "disk1s2");
             t.set_key("disk3s1", "Recovery Disk", "disk1s3");
             // Another system's folders in the startup container stay.
             plant(t.world / "Volumes/Preboot" / kStale / "f");
             // With others false for both volumes, these kStale folders are not skipped, so any
             // change to them fails the comparison.
             plant(t.disk("disk1s3") / kStale / "f");
         },
         0,
         bless_status,
         {{"disk1s2", false}, {"disk1s3", false}}},

        // Links planted on the destination's hidden volumes.
        {"a link as the Recovery volume root directory",
         {},
         [&](UntrustedDisk& t) { link(t.outside / "folder", t.disk("disk3s3") / dst); },
         1,
         "vxutil: Refusing to write through the link \"" + w + "/Volumes/Recovery 1/" + dst + "\"",
         both_done},
        {"a link as the Preboot volume root directory",
         {},
         [&](UntrustedDisk& t) {
             // The real folder is removed first so that the link can take its name.
             fs::remove_all(t.disk("disk3s2") / dst);
             link(t.outside / "folder", t.disk("disk3s2") / dst);
         },
         1,
         "vxutil: Refusing to write through the link \"" + preboot + "\"",
         preboot_done},
        // The update writes below System and Library too: they are checked first.
        {"a link as the Preboot System folder",
         {},
         [&](UntrustedDisk& t) { link(t.outside / "folder", t.disk("disk3s2") / dst / "System"); },
         1,
         "vxutil: Refusing to write through the link \"" + preboot + "/System\"",
         preboot_done},
        {"a link as the Preboot Library folder",
         {},
         [&](UntrustedDisk& t) {
             // Preboot's own System folder is real here; only Library beneath it is a link.
             link(t.outside / "folder", t.disk("disk3s2") / dst / "System/Library");
         },
         1,
         "vxutil: Refusing to write through the link \"" + preboot + "/System/Library\"",
         preboot_done},
        {"a link as the Preboot CoreServices folder",
         {},
         [&](UntrustedDisk& t) {
             link(t.outside / "folder", t.disk("disk3s2") / dst / "System/Library/CoreServices");
         },
         1,
         "vxutil: Refusing to write through the link \"" + preboot +
             "/System/Library/CoreServices\"",
         preboot_done},
    };

    for (const auto& c : cases) {
        // Each case starts from a fresh world. The fingerprint is taken after crafting, so only
        // changes made by the run count.
        make_world(c.options);
        ASSERT_EQ(destination_uuid, dst);
        ASSERT_EQ(source_uuid, src);
        c.craft(*this);
        const std::string before = fingerprint(c.may_change);
        const ToolRun r = run_normally();
        EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.out << r.err;
        // last_line reads standard error for a fatal stop (101) and standard output otherwise.
        EXPECT_EQ(last_line(c.status == 101 ? r.err : r.out), c.last) << c.what << "\n" << r.out;
        // Both refusals and successes leave standard error empty.
        if (c.status != 101) {
            EXPECT_EQ(r.err, "") << c.what;
        }
        EXPECT_EQ(fingerprint(c.may_change), before) << c.what;
        // Made at the top of the machine only by a run that took "/" for a mount point.
        std::error_code ec;
        // remove returns false when nothing is there. A true result means a run wrote at "/" +
        // dst, and the same call removes it.
        EXPECT_FALSE(fs::remove("/" + dst, ec)) << c.what;
    }
}

// The clean-up keeps a bounded number of descriptors however deep the tree.
TEST_F(UntrustedDisk, ADeepTreeIsRemovedWithFewDescriptors) {
    make_world();
    fs::path deep = disk("disk3s2") / kStale;
    // 300 nested folders below another system's UUID folder on the destination's Preboot volume.
    for (int i = 0; i < 300; ++i) deep /= "d";
    fs::create_directories(deep);
    write_file(deep / "f", "deep");

    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    // A soft limit of 40 descriptors, far below the depth. It is set only around the run, which
    // inherits it; the hard limit is kept so the saved values can be restored.
    const rlimit few{40, saved.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &few), 0);
    const ToolRun r = run_normally();
    ::setrlimit(RLIMIT_NOFILE, &saved);

    EXPECT_EQ(r.status, 0) << r.out << r.err;
    // The deletion is reported once, for the whole top folder, at its mounted path.
    EXPECT_NE(
        r.out.find("vxutil: Deleted \"" + (world / "Volumes/Preboot 1" / kStale).string() + "\"\n"),
        std::string::npos)
        << r.out;
    // The whole tree is gone from the volume's files, the deepest file included.
    EXPECT_FALSE(fs::exists(disk("disk3s2") / kStale));
}

}  // namespace
}  // namespace e2e
