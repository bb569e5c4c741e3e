// Every child call of a whole run, in turn, fails with status 1 or is killed by
// a signal. Each run ends with the stop of the step that made the call, or goes
// on; none touches anything outside the hidden volumes.
#include <gtest/gtest.h>

#include <sstream>

#include "e2e_fixture.h"

namespace e2e {
namespace {

// Paths, kinds, modes and contents of everything below the folders.
std::string fingerprint(const std::vector<fs::path>& folders) {
    // One line per path: the path, its file type from symlink_status (a link is recorded as a
    // link, not followed), its permission bits, and a hash of the bytes of a regular file, or of
    // "" for anything else. A change in any entry's kind, mode or contents changes the string.
    std::ostringstream out;
    for (const auto& folder : folders) {
        for (const auto& rel : tree(folder)) {
            const fs::path p = folder / rel;
            const auto st = fs::symlink_status(p);
            out << p << ' ' << static_cast<int>(st.type()) << ' '
                << static_cast<unsigned>(st.permissions()) << ' '
                << std::hash<std::string>{}(fs::is_regular_file(st) ? read_file(p) : "") << '\n';
        }
    }
    return out.str();
}

using FaultInjection = World;

// n counts both the table row and the failing call, so the rows must keep the order in which a
// good run makes its calls. With n = 3 the rule is "@3\texit 1", and the row is "apfs list
// source".
TEST_F(FaultInjection, EachChildCallFailingInTurn) {
    const std::string mounted_state = "vxutil: Unable to get mounted state of volume";
    const std::string ends_well = "vxutil: bless status exit code: 0";
    const std::string unusable = "vxutil: Unusable mount point \"";
    struct Case {
        const char* call;  // the call, as the log of a good run shows it
        int status;
        // Only status 101 is checked on standard error. For every other status, standard error
        // must stay empty.
        std::string last;  // the last line: standard error for 101, else standard output
    } cases[] = {
        {"info source", 101, "vxutil: Unable to determine file system type"},
        {"info destination", 101, "vxutil: Unable to determine file system type"},
        {"apfs list source", 1, "vxutil: Unable to read the volumes of APFS container \"disk1\""},
        {"apfs list destination", 1,
         "vxutil: Unable to read the volumes of APFS container \"disk3\""},
        {"info Preboot", 101, mounted_state},
        {"mount Preboot", 1, "vxutil: Unable to mount volume \"disk3s2\""},
        {"info Preboot after mount", 1, "vxutil: Volume \"disk3s2\" has no mount point"},
        {"info Preboot mount point", 1, unusable},
        {"updatePreboot", 1,
         "vxutil: Unable to create Preboot CoreServices directory: No such file or directory (os "
         "error 2)"},
        {"umount Preboot", 0, ends_well},
        {"info source Recovery", 101, mounted_state},
        {"mount source Recovery", 1, "vxutil: Unable to mount volume \"disk1s3\""},
        {"info source Recovery after mount", 1, "vxutil: Volume \"disk1s3\" has no mount point"},
        {"info source Recovery mount point", 1, unusable},
        {"info destination Recovery", 101, mounted_state},
        {"mount destination Recovery", 1, "vxutil: Unable to mount volume \"disk3s3\""},
        {"info destination Recovery after mount", 1,
         "vxutil: Volume \"disk3s3\" has no mount point"},
        {"info destination Recovery mount point", 1, unusable},
        {"chflags", 0, ends_well},
        {"cp", 0, ends_well},
        {"unmount source Recovery", 0, ends_well},
        {"unmount destination Recovery", 0, ends_well},
        {"bless", 0, "vxutil: bless status "},
    };
    const fs::path outside = tmp / "outside";
    // The outside folder is made once and checked on every run, as proof that no failure spills
    // beyond the world.
    fs::create_directories(outside / "folder");
    write_file(outside / "folder" / "file", "outside the world");

    // Each row expects the same status and last line for both actions. For example, "umount
    // Preboot" killed by signal 9 must still end with status 0.
    for (const char* action : {"exit 1", "signal 9"}) {
        for (std::size_t n = 1; n <= std::size(cases); ++n) {
            const Case& c = cases[n - 1];
            // Each call gets a fresh world, so nothing left over from an earlier failed run can
            // hide or cause a change.
            make_world();
            // The source and destination system folders and the outside folder must stay the same.
            // Only the hidden volumes may change.
            const std::vector<fs::path> untouched{fs::path(source), fs::path(destination), outside};
            const std::string before = fingerprint(untouched);
            fail("@" + std::to_string(n) + "\t" + action);
            const ToolRun r = run_normally();
            const std::string what = std::string(c.call) + ", " + action;
            EXPECT_EQ(r.status, c.status) << what << "\n" << r.out << r.err;
            const std::string last = last_line(c.status == 101 ? r.err : r.out);
            // The expectation is compared as a prefix, because some rows give only the start of
            // the line: the unusable mount point line ends in a path, and the bless row leaves out
            // the code.
            EXPECT_EQ(last.substr(0, c.last.size()), c.last) << what;
            if (c.status != 101) {
                EXPECT_EQ(r.err, "") << what;
            }
            EXPECT_EQ(fingerprint(untouched), before) << what;
        }
    }
}

}  // namespace
}  // namespace e2e
