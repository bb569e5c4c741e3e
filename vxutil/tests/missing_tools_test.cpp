// A platform program that is missing or cannot be run: the fatal stop of the
// step that starts it. These tests use a build of the tool whose platform
// programs live in a scratch root, rebuilt by each test without one of them.
#include <gtest/gtest.h>

#include "e2e_fixture.h"

namespace e2e {
namespace {

const char* const kPrograms[] = {"usr/sbin/diskutil", "usr/sbin/bless", "usr/bin/chflags",
                                 "bin/cp"};

class MissingTools : public World {
  public:
    void SetUp() override {
        World::SetUp();
        make_world();
        tool = installed_tool.parent_path() / "vxutil-scratch";
        fs::copy_file(VXUTIL_SCRATCHROOT_BIN, tool);
    }

    // The scratch root with every stand-in but `left_out`, which is absent or,
    // with `present_but_not_executable`, a file without execute permission.
    static void lay_out_scratch_root(const std::string& left_out, bool present_but_not_executable) {
        const fs::path root = VXSIM_SCRATCHROOT;
        fs::remove_all(root);
        for (const char* program : kPrograms) {
            const fs::path path = root / program;
            fs::create_directories(path.parent_path());
            if (program != left_out) {
                fs::create_symlink(fs::path(VXSIM_ROOT) / program, path);
            } else if (present_but_not_executable) {
                write_file(path, "#!/bin/sh\n");
                fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
            }
        }
    }

    fs::path tool;
};

TEST_F(MissingTools, EachProgramThatCannotBeStartedIsAFatalStop) {
    struct Case {
        std::string program;
        bool not_executable;
        std::string err;
    } cases[] = {
        {"usr/sbin/diskutil", false,
         "vxutil: Failed to execute diskutil command: No such file or directory (os error 2)\n"},
        {"usr/sbin/diskutil", true,
         "vxutil: Failed to execute diskutil command: Permission denied (os error 13)\n"},
        {"usr/bin/chflags", false,
         "vxutil: Failed to unlock files on destination recovery volume: No such file or directory "
         "(os error 2)\n"},
        {"bin/cp", false,
         "vxutil: Failed to populate destination recovery volume: No such file or directory (os "
         "error 2)\n"},
        {"usr/sbin/bless", false,
         "vxutil: Failed to execute bless command: No such file or directory (os error 2)\n"},
    };
    for (const auto& c : cases) {
        make_world();
        lay_out_scratch_root(c.program, c.not_executable);
        const ToolRun r = run({source, destination}, tool);
        EXPECT_EQ(r.status, 101) << c.program;
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out.find("vxutil: bless status"), std::string::npos);
    }
    // With every program in place, the scratch build runs to its end.
    make_world();
    lay_out_scratch_root("", false);
    EXPECT_EQ(run({source, destination}, tool).status, 0);
}

}  // namespace
}  // namespace e2e
