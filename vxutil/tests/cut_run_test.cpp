// A run cut short at any moment, then run again, leaves the machine as one
// run that was never cut: at each of its tool calls (the stand-in kills the
// tool as the call starts, and the call then does its work) and inside the
// boot file's copy (a test build of the tool that kills itself there), on a
// fresh machine, on one whose boot file must be replaced, and on one whose
// destination container holds a second system, whose folders no cut may cost.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <sstream>
#include <thread>

#include "e2e_fixture.h"

namespace e2e {
namespace {

class CutRun : public World {
  protected:
    // The call whose caller was killed goes on by itself: its work is part of
    // what the next run meets.
    bool wait_for_orphaned_call() const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!fs::exists(world / "caller-killed")) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        fs::remove(world / "caller-killed");
        return true;
    }
};

TEST_F(CutRun, ARunCutAtAnyPointConvergesOnTheNextRun) {
    const fs::path cut_tool = installed_tool.parent_path() / "vxutil-cut-copy";
    fs::copy_file(VXUTIL_CUT_COPY_BIN, cut_tool);

    // The Preboot folder as a run finds it: fresh, or with a boot file that is
    // not the system's, or a folder in its place, and what a copy cut earlier
    // left under the temporary name.
    auto core_services = [this] {
        return volume_folder("disk3s2") / destination_uuid / "System/Library/CoreServices";
    };
    struct Start {
        const char* what;
        std::function<void()> craft;
        std::vector<std::string> options = {};
    } starts[] = {
        {"a fresh machine", [] {}},
        {"a second system in the container", [] {}, {"--second-system"}},
        {"an older boot file and a tree at the temporary name",
         [&] {
             fs::create_directories(core_services() / ".boot.efi.vxutil-partial" / "sub");
             write_file(core_services() / "boot.efi", "an older system's boot file");
         }},
        {"a folder as the boot file",
         [&] { fs::create_directories(core_services() / "boot.efi" / "sub"); }},
    };
    for (const Start& start : starts) {
        make_world(start.options);
        start.craft();
        ASSERT_EQ(run_normally().status, 0) << start.what;
        const std::string whole = machine();
        const std::string system_boot_file =
            read_file(fs::path(destination) / "System/Library/CoreServices/boot.efi");
        const std::size_t calls_of_a_run = calls().size();
        ASSERT_GT(calls_of_a_run, 10u);

        // 0 stands for the cut inside the copy.
        for (std::size_t n = 0; n <= calls_of_a_run; ++n) {
            const std::string what =
                std::string(start.what) + ", cut " +
                (n == 0 ? "inside the boot file's copy" : "at call " + std::to_string(n));
            make_world(start.options);
            start.craft();
            ToolRun r;
            if (n == 0) {
                r = run({source, destination}, cut_tool);
                // What was there stays until the whole copy takes its place.
                EXPECT_NE(read_file(core_services() / "boot.efi"), system_boot_file) << what;
            } else {
                fail("@" + std::to_string(n) + "\tkill-caller");
                r = run_normally();
                ASSERT_TRUE(wait_for_orphaned_call()) << what;
                fs::remove(world / "fail");
            }
            EXPECT_EQ(r.status, 128 + 9) << what << "\n" << r.out << r.err;

            const ToolRun again = run_normally();
            EXPECT_EQ(again.status, 0) << what << "\n" << again.out << again.err;
            EXPECT_EQ(machine(), whole) << what;
        }
    }
}

}  // namespace
}  // namespace e2e
