// What a run makes and checks itself, through the built binary against the
// stand-ins: the Preboot volume's boot file is the system's whatever stood in
// its place, no platform tool writes through a link in the Preboot folder or
// into a folder swapped in while it ran, and a Recovery copy that does not
// hold the source's files is told.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <chrono>
#include <functional>
#include <future>
#include <sstream>
#include <thread>

#include "e2e_fixture.h"

namespace e2e {
namespace {

// Waits until the path exists, for at most 30 seconds.
bool appears(const fs::path& path) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!fs::exists(fs::symlink_status(path))) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

class MadeFiles : public World {
  protected:
    void SetUp() override {
        World::SetUp();
        outside = tmp / "outside";
        fs::create_directories(outside);
        write_file(outside / "boot.efi", "a file outside the machine");
        make_world();
    }
    // Every path below the folder outside the machine, with its contents.
    std::string outside_now() const {
        std::string all;
        for (const auto& rel : tree(outside)) {
            all += rel + " ";
            if (fs::is_regular_file(fs::symlink_status(outside / rel)))
                all += read_file(outside / rel);
            all += "\n";
        }
        return all;
    }
    fs::path disk(const std::string& devid) const { return world / "disks" / devid; }
    // The destination's folder on its Preboot volume, unmounted before a run.
    fs::path preboot() const { return disk("disk3s2") / destination_uuid; }
    fs::path core_services() const { return preboot() / "System/Library/CoreServices"; }
    std::string system_boot_file() const {
        return read_file(fs::path(destination) / "System/Library/CoreServices/boot.efi");
    }

    fs::path outside;
};

TEST_F(MadeFiles, TheBootFileIsTheSystemsWhateverStoodThere) {
    const std::string system = system_boot_file();
    ASSERT_GT(system.size(), 4u);
    auto file = [](const std::string& bytes) {
        return [bytes](const fs::path& at) { write_file(at, bytes); };
    };
    struct Case {
        const char* what;
        std::function<void(const fs::path& boot_file)> plant;
    } cases[] = {
        {"an empty file", file("")},
        {"a truncated file", file(system.substr(0, system.size() / 2))},
        {"an older system's file", file(std::string(system.size(), 'o'))},
        {"a folder with a tree in it",
         [&](const fs::path& at) {
             fs::create_directories(at / "deeper");
             write_file(at / "deeper" / "f", "x");
             fs::create_symlink(outside, at / "deeper" / "out");
         }},
        {"a link to the system's boot file",
         [&](const fs::path& at) {
             fs::create_symlink(fs::path(destination) / "System/Library/CoreServices/boot.efi", at);
         }},
        {"a link to a file outside",
         [&](const fs::path& at) { fs::create_symlink(outside / "boot.efi", at); }},
        {"a dangling link",
         [&](const fs::path& at) { fs::create_symlink(outside / "missing", at); }},
        // A copy that never ended left its temporary name behind, or something
        // was planted there.
        {"a tree with a link at the temporary name",
         [&](const fs::path& at) {
             const fs::path temporary = at.parent_path() / ".boot.efi.vxutil-partial";
             fs::create_directories(temporary / "sub");
             fs::create_symlink(outside, temporary / "sub" / "out");
             fs::create_symlink(outside / "boot.efi", temporary / "sub" / "boot.efi");
         }},
    };
    for (const auto& c : cases) {
        make_world();
        fs::create_directories(core_services());
        c.plant(core_services() / "boot.efi");
        const std::string before = outside_now();

        const ToolRun r = run_normally();
        EXPECT_EQ(r.status, 0) << c.what << "\n" << r.out << r.err;
        EXPECT_TRUE(contains(own_lines(r.out), "vxutil: Copied boot.efi to Preboot volume"))
            << c.what << "\n"
            << r.out;
        EXPECT_EQ(tree(core_services()), Lines{"boot.efi"}) << c.what;
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(core_services() / "boot.efi")))
            << c.what;
        EXPECT_EQ(read_file(core_services() / "boot.efi"), system) << c.what;
        EXPECT_EQ(outside_now(), before) << c.what;

        // What the run made is what the next one wants.
        const ToolRun again = run_normally();
        EXPECT_EQ(own_lines(again.out), Lines{"vxutil: bless status exit code: 0"})
            << c.what << "\n"
            << again.out;
    }
}

// The update writes below usr/ and System/Library/Caches as the platform's
// own tool does, through any link it meets: none may be there when it starts.
TEST_F(MadeFiles, NoToolWritesThroughALinkOrIntoAMountInThePrebootFolder) {
    struct Case {
        const char* what;
        std::string at;      // below the destination's Preboot folder
        bool mount = false;  // another file system there, else a link to the folder outside
    } cases[] = {
        {"a link as usr", "usr"},
        {"a link as usr/standalone", "usr/standalone"},
        {"a link as System/Library/Caches", "System/Library/Caches"},
        {"a link as a file the update writes", "usr/standalone/i386/firmware-support.bin"},
        {"a link deep in a folder the update does not know", "restore/a/b/c"},
        {"another file system mounted at usr", "usr", true},
    };
    for (const auto& c : cases) {
        make_world({"--mounted"});
        const fs::path folder = fs::path(key("disk3s2", "Mount Point")) / destination_uuid;
        const fs::path at = folder / c.at;
        fs::create_directories(at.parent_path());
        if (c.mount) {
            fs::create_directory(at);
            if (::mount("tmpfs", at.c_str(), "tmpfs", 0, nullptr) != 0) {
                std::cerr << "mounting is not permitted here: " << c.what << " passed over\n";
                continue;
            }
        } else {
            fs::create_symlink(outside, at);
        }
        const std::string before = outside_now();
        const ToolRun r = run_normally();
        if (c.mount) ::umount2(at.c_str(), MNT_DETACH);

        EXPECT_EQ(r.status, 1) << c.what << "\n" << r.out << r.err;
        EXPECT_EQ(last_line(r.out), (c.mount ? "vxutil: Refusing to write into the file system "
                                               "mounted at \""
                                             : "vxutil: Refusing to write through the link \"") +
                                        at.string() + "\"")
            << c.what;
        for (const auto& call : calls())
            EXPECT_EQ(call.find("updatePreboot"), std::string::npos) << c.what;
        EXPECT_EQ(outside_now(), before) << c.what;
    }
}

// cp starts in the folder that was checked: one swapped for a link while the
// copy waits to begin is not written through, and the check at the end tells
// that the folder is not the copy.
TEST_F(MadeFiles, TheCopyFillsTheFolderThatWasChecked) {
    fail("cp\twait go");
    auto running = std::async(std::launch::async, [this] { return run_normally(); });
    const std::string cp_call = "cp | -pfR | W/Volumes/Recovery/" + source_uuid + "/ | .";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    auto cp_started = [&] {
        const Lines c = calls();
        return std::find(c.begin(), c.end(), cp_call) != c.end();
    };
    while (!cp_started() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(cp_started()) << "cp never started";

    const fs::path recovery = world / "Volumes/Recovery 1";
    fs::rename(recovery / destination_uuid, recovery / "moved");
    fs::create_symlink(outside, recovery / destination_uuid);
    write_file(world / "go", "");
    const ToolRun r = running.get();

    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(tree(outside), Lines{"boot.efi"});
    EXPECT_EQ(tree(disk("disk3s3") / "moved"), (Lines{"BaseSystem.chunklist", "BaseSystem.dmg",
                                                      "PlatformSupport.plist", "boot.efi"}));
    const Lines lines = own_lines(r.out);
    ASSERT_GE(lines.size(), 2u) << r.out;
    EXPECT_EQ(lines[lines.size() - 2], "vxutil: Verification failed: \"" +
                                           (recovery / destination_uuid).string() +
                                           "\" does not match the source: it is a link");
}

// A copy that ended well and yet does not hold the source's files is told in
// one line before the bless line, and the run goes on.
TEST_F(MadeFiles, ARecoveryCopyThatDiffersFromTheSourceIsTold) {
    const std::string own = "W/Volumes/Recovery 1/" + destination_uuid;
    struct Case {
        const char* what;
        std::function<void(const fs::path& copy)> change;
        std::string line;  // "" for none
    } cases[] = {
        {"nothing changed", [](const fs::path&) {}, ""},
        {"a file more", [](const fs::path& copy) { write_file(copy / "extra", "x"); }, ""},
        {"a file missing", [](const fs::path& copy) { fs::remove(copy / "BaseSystem.dmg"); },
         "\"" + own + "/BaseSystem.dmg\" does not match the source: it is missing"},
        {"a truncated file",
         [](const fs::path& copy) {
             fs::resize_file(copy / "BaseSystem.chunklist",
                             fs::file_size(copy / "BaseSystem.chunklist") - 1);
         },
         "\"" + own + "/BaseSystem.chunklist\" does not match the source: it holds " +
             std::to_string(
                 read_file(disk("disk1s3") / source_uuid / "BaseSystem.chunklist").size() - 1) +
             " bytes, not " +
             std::to_string(
                 read_file(disk("disk1s3") / source_uuid / "BaseSystem.chunklist").size())},
        {"a boot file with other bytes of the same size",
         [](const fs::path& copy) {
             write_file(copy / "boot.efi", std::string(read_file(copy / "boot.efi").size(), 'x'));
         },
         "\"" + own + "/boot.efi\" does not match the source: its bytes differ"},
        {"a folder in place of a file",
         [](const fs::path& copy) {
             fs::remove(copy / "PlatformSupport.plist");
             fs::create_directory(copy / "PlatformSupport.plist");
         },
         "\"" + own +
             "/PlatformSupport.plist\" does not match the source: it is a folder, not a file"},
    };
    for (const auto& c : cases) {
        make_world();
        fail("cp\thold go");
        auto running = std::async(std::launch::async, [this] { return run_normally(); });
        ASSERT_TRUE(appears(world / "held")) << c.what;
        c.change(world / "Volumes/Recovery 1" / destination_uuid);
        write_file(world / "go", "");
        const ToolRun r = running.get();

        EXPECT_EQ(r.status, 0) << c.what << "\n" << r.out << r.err;
        Lines lines;
        for (const auto& line : own_lines(r.out)) lines.push_back(w(line));
        ASSERT_GE(lines.size(), 2u) << r.out;
        EXPECT_EQ(lines.back(), "vxutil: bless status exit code: 0") << c.what;
        if (c.line.empty()) {
            EXPECT_EQ(lines.size(), 8u) << c.what << "\n" << r.out;
        } else {
            EXPECT_EQ(lines[lines.size() - 2], "vxutil: Verification failed: " + c.line) << c.what;
        }
        EXPECT_EQ(key("disk3s3", "Mounted"), "No") << c.what;
    }
}

// The run reads as root: a link on the reading side could bring any file or
// folder it may read onto the destination's hidden volumes. The system's boot
// file, the folders above it and the source's recovery folder are never
// followed as links; the run stops naming the link.
TEST_F(MadeFiles, NoLinkIsFollowedOnTheReadingSide) {
    const std::string secret = "a file outside the machine";
    struct Case {
        const char* what;
        std::function<fs::path()> link;  // makes the link, returns its path
        std::string line;                // the last line, less the path
    } cases[] = {
        {"the system's boot file",
         [this] {
             const fs::path at = fs::path(destination) / "System/Library/CoreServices/boot.efi";
             fs::remove(at);
             fs::create_symlink(outside / "boot.efi", at);
             return at;
         },
         "vxutil: Refusing to copy boot.efi through the link "},
        {"the system's CoreServices folder",
         [this] {
             const fs::path at = fs::path(destination) / "System/Library/CoreServices";
             fs::remove_all(at);
             fs::create_symlink(outside, at);
             return at;
         },
         "vxutil: Refusing to copy boot.efi through the link "},
        {"the source's recovery folder",
         [this] {
             const fs::path at = disk("disk1s3") / source_uuid;
             fs::remove_all(at);
             fs::create_symlink(outside, at);
             return world / "Volumes/Recovery" / source_uuid;
         },
         "vxutil: Refusing to copy the recovery files through the link "},
    };
    for (const auto& c : cases) {
        make_world();
        const fs::path at = c.link();
        const std::string before = outside_now();
        const ToolRun r = run_normally();
        EXPECT_EQ(r.status, 1) << c.what << "\n" << r.out << r.err;
        EXPECT_EQ(r.err, "") << c.what;
        EXPECT_EQ(last_line(r.out), c.line + "\"" + at.string() + "\"") << c.what;
        for (const fs::path& copy :
             {disk("disk3s2") / destination_uuid / "System/Library/CoreServices/boot.efi",
              disk("disk3s3") / destination_uuid / "boot.efi"})
            EXPECT_FALSE(fs::exists(copy) && read_file(copy) == secret) << c.what << ": " << copy;
        EXPECT_EQ(outside_now(), before) << c.what;
    }
}

}  // namespace
}  // namespace e2e
