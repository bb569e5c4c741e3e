/*
 * Checks the simulated cp on a small tree in its own temporary folder; the world is there only
 * because cp logs its calls in it. The tree is rec/a.dmg, rec/sub/b.plist and a relative symlink
 * rec/link pointing to a.dmg. The tests cover how a trailing slash picks between copying rec's
 * contents and copying rec itself, keeping modes and times, overwriting, errors and flag checks.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "sim_harness.h"

namespace vxsim_test {
namespace {

// cp needs a world only for its log; the files live in a folder of their own.
class Cp : public testing::Test {
  protected:
    // SetUp runs before every test, so each test starts from the same fresh tree.
    void SetUp() override {
        src_ = dir_.path() / "rec";
        fs::create_directories(src_ / "sub");
        write_text(src_ / "a.dmg", "image");
        write_text(src_ / "sub/b.plist", "plist");
        fs::create_symlink("a.dmg", src_ / "link");
    }
    Result cp(const std::vector<std::string>& args) { return world_.run(kCp, args); }
    fs::path at(const std::string& rel) const { return dir_.path() / rel; }

    SimWorld world_;
    TempDir dir_;
    fs::path src_;
};

// One case of the slash rule: the source to copy, whether dst exists before the copy, and where
// a.dmg should land.
struct SlashCase {
    const char* source;    // relative to the temporary folder
    bool target_exists;    // "dst" made before the copy
    const char* expected;  // where rec/a.dmg lands, relative to the temporary folder
};

TEST_F(Cp, TrailingSlashCopiesContentsOtherwiseTheFolder) {
    // "rec//" and "rec/." behave like "rec/". When dst does not exist yet, it becomes the copy of
    // rec whether or not there is a slash.
    const SlashCase cases[] = {
        {"rec/", true, "dst/a.dmg"},     // contents into the existing folder
        {"rec", true, "dst/rec/a.dmg"},  // the folder itself into it
        {"rec//", true, "dst/a.dmg"},   {"rec/", false, "dst/a.dmg"},  // a new folder made from rec
        {"rec", false, "dst/a.dmg"},    {"rec/.", true, "dst/a.dmg"},
    };
    for (const SlashCase& c : cases) {
        SCOPED_TRACE(std::string(c.source) + (c.target_exists ? " -> existing" : " -> new"));
        // dst is removed before each case, so one case cannot leave files for the next.
        fs::remove_all(at("dst"));
        if (c.target_exists) fs::create_directory(at("dst"));
        Result r = cp({"-pfR", at(c.source).string(), at("dst").string()});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(read_text(at(c.expected)), "image");
        // The folder that received a.dmg must also hold sub and the link, so the whole tree was
        // copied.
        fs::path base = at(c.expected).parent_path();
        EXPECT_EQ(read_text(base / "sub/b.plist"), "plist");
        EXPECT_TRUE(fs::is_symlink(base / "link"));
        // The link is copied as a link with its relative target, not followed.
        EXPECT_EQ(fs::read_symlink(base / "link"), "a.dmg");
    }
}

// -p keeps modes, down to 0600, and the modification time. Overwriting a longer file with "image"
// must leave no old tail. dst/keep.txt shows that the copy merges into dst and does not replace
// it.
TEST_F(Cp, KeepsModeBitsAndTimesAndOverwrites) {
    fs::permissions(src_ / "a.dmg", fs::perms(0600));
    fs::permissions(src_ / "sub/b.plist", fs::perms(0755));
    fs::permissions(src_ / "sub", fs::perms(0750));
    struct timespec old_times[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (src_ / "a.dmg").c_str(), old_times, 0), 0);
    fs::create_directories(at("dst"));
    write_text(at("dst/a.dmg"), "an older, longer image");
    write_text(at("dst/keep.txt"), "kept");

    Result r = cp({"-pfR", src_.string() + "/", at("dst").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_text(at("dst/a.dmg")), "image");
    EXPECT_EQ(read_text(at("dst/keep.txt")), "kept");
    EXPECT_EQ(mode_of(at("dst/a.dmg")), 0600u);
    EXPECT_EQ(mode_of(at("dst/sub/b.plist")), 0755u);
    EXPECT_EQ(mode_of(at("dst/sub")), 0750u);
    struct stat st;
    ASSERT_EQ(stat(at("dst/a.dmg").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
}

// With -f, a symlink at the target is replaced by a plain file. The file it pointed to outside dst
// keeps its content.
TEST_F(Cp, ForceReplacesTargetInsteadOfWritingThroughIt) {
    fs::create_directories(at("dst"));
    write_text(at("outside"), "untouched");
    fs::create_symlink(at("outside"), at("dst/a.dmg"));
    Result r = cp({"-pfR", src_.string() + "/", at("dst").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_text(at("outside")), "untouched");
    EXPECT_FALSE(fs::is_symlink(at("dst/a.dmg")));
    EXPECT_EQ(read_text(at("dst/a.dmg")), "image");
}

// A missing source makes the exit status 1 with the usual message, but the sources after it are
// still copied.
TEST_F(Cp, MissingSourceFailsButOthersAreCopied) {
    fs::create_directories(at("dst"));
    const std::string missing = at("nope/").string();
    Result r = cp({"-pfR", missing, src_.string() + "/sub", at("dst").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "cp: " + missing + ": No such file or directory\n");
    EXPECT_EQ(read_text(at("dst/sub/b.plist")), "plist");
}

// Unknown flags and a lone operand both exit with status 64 and print usage before anything is
// copied, so dst is never made.
TEST_F(Cp, RefusesUnknownFlagsAndTooFewOperands) {
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"-pfRx", src_.string(), at("dst").string()},
                                               {"-a", src_.string(), at("dst").string()},
                                               {"-pfR", src_.string()}}) {
        Result r = cp(args);
        EXPECT_EQ(r.status, 64);
        EXPECT_NE(r.err.find("usage"), std::string::npos);
    }
    EXPECT_FALSE(fs::exists(at("dst")));
}

// Without -R, a folder source fails with status 1 and creates nothing.
TEST_F(Cp, FolderNeedsRecursion) {
    Result r = cp({"-pf", src_.string(), at("dst").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(fs::exists(at("dst")));
}

}  // namespace
}  // namespace vxsim_test
