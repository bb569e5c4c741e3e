// A run cut short at any moment, then run again, leaves the machine as one
// run that was never cut: at each of its tool calls (the stand-in kills the
// tool as the call starts, and the call then does its work) and inside the
// boot file's copy (a test build of the tool that kills itself there).
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "e2e_fixture.h"

namespace e2e {
namespace {

class CutRun : public World {
  protected:
    // Every volume's listing (mount state and mount point) and files (kinds,
    // modes, link targets and contents), and what was blessed.
    std::string machine() const {
        std::ostringstream out;
        for (const auto& entry : fs::directory_iterator(world / "info")) {
            const std::string devid = entry.path().filename().string();
            out << w(read_file(entry.path()));
            const fs::path folder = volume_folder(devid);
            for (const auto& rel : tree(folder)) {
                const fs::path p = folder / rel;
                const auto st = fs::symlink_status(p);
                out << devid << '/' << rel << ' ' << static_cast<int>(st.type()) << ' '
                    << static_cast<unsigned>(st.permissions()) << ' '
                    << (fs::is_symlink(st) ? fs::read_symlink(p).string() : "") << ' '
                    << std::hash<std::string>{}(fs::is_regular_file(st) ? read_file(p) : "")
                    << '\n';
            }
        }
        out << "blessed: " << w(read_file(world / "blessed"));
        return out.str();
    }

    void converges(const std::vector<std::string>& options, const fs::path& cut_tool);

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

// On the plain world, and on one whose destination container holds a second
// system, whose folders no cut may cost.
TEST_F(CutRun, ARunCutAtAnyPointConvergesOnTheNextRun) {
    const fs::path cut_tool = installed_tool.parent_path() / "vxutil-cut-copy";
    fs::copy_file(VXUTIL_CUT_COPY_BIN, cut_tool);
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{}, std::vector<std::string>{"--second-system"}})
        converges(options, cut_tool);
}

void CutRun::converges(const std::vector<std::string>& options, const fs::path& cut_tool) {
    make_world(options);
    ASSERT_EQ(run_normally().status, 0);
    const std::string whole = machine();
    const std::size_t calls_of_a_run = calls().size();
    ASSERT_GT(calls_of_a_run, 10u);

    // 0 stands for the cut inside the copy.
    for (std::size_t n = 0; n <= calls_of_a_run; ++n) {
        const std::string what =
            (options.empty() ? "" : options[0] + ", ") +
            (n == 0 ? "inside the boot file's copy" : "at call " + std::to_string(n));
        make_world(options);
        ToolRun r;
        if (n == 0) {
            r = run({source, destination}, cut_tool);
            EXPECT_FALSE(fs::exists(volume_folder("disk3s2") / destination_uuid /
                                    "System/Library/CoreServices/boot.efi"))
                << what;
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

}  // namespace
}  // namespace e2e
