/*
 * Runs the bless and chflags tools inside a fresh SimWorld and checks their exit codes, their
 * output and what they leave in the world. A successful bless writes the folder it was given to a
 * "blessed" file at the world root, and a failing bless must not create that file. The chflags
 * tests set the Linux immutable flag directly through ioctl. They then check that "-R nouchg"
 * clears it below the given path, and skip the test where the file system refuses the flag.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "sim_harness.h"

namespace vxsim_test {
namespace {

TEST(Bless, RecordsExistingFolderAndTalksOnBothStreams) {
    SimWorld world;
    const std::string folder = world.var("destination") + "/System/Library/CoreServices";
    Result r = world.run(kBless, {"--folder", folder, "--bootefi", "--verbose"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out, "");
    EXPECT_NE(r.err, "");
    // A successful bless records exactly the folder argument followed by one newline.
    EXPECT_EQ(read_text(world.root() / "blessed"), folder + "\n");
}

TEST(Bless, MissingFolderAndWrongShape) {
    SimWorld world;
    const std::string missing = world.var("destination") + "/Nowhere";
    Result r = world.run(kBless, {"--folder", missing, "--bootefi", "--verbose"});
    // A folder that does not exist exits with 3, not the usage code 1, and the error names the
    // missing path.
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.err.find(missing), std::string::npos);

    const std::string folder = world.var("destination");
    // The shapes are: no --bootefi, --folder with no value, a trailing extra argument, a bare
    // --folder, and no arguments at all.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--folder", folder, "--verbose"},
             {"--folder", "--bootefi", "--verbose"},
             {"--folder", folder, "--bootefi", "--verbose", "extra"},
             {"--folder"},
             {}}) {
        r = world.run(kBless, args);
        EXPECT_EQ(r.status, 1) << args.size();
        // "sage" matches both "Usage" and "usage", so either capitalisation of the message passes.
        EXPECT_NE(r.err.find("sage"), std::string::npos);
    }
    // Neither the missing-folder run nor any usage error may leave a record behind.
    EXPECT_FALSE(fs::exists(world.root() / "blessed"));
}

// Sets or clears the immutable flag; false where the file system or our
// privileges do not allow it.
bool set_immutable(const fs::path& path, bool on) {
    // O_NOFOLLOW makes open fail on a symlink, so the flag is never changed on a link's target.
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW);
    if (fd < 0) return false;
    int flags = 0;
    // The current flags are read first, so only the immutable bit changes and the other attribute
    // bits are written back as they were.
    bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    // When the read fails, the write is skipped and false is returned.
    ok = ok && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    close(fd);
    return ok;
}

bool is_immutable(const fs::path& path) {
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW);
    int flags = 0;
    // A failed open or a failed read of the flags counts as "not immutable".
    bool got = fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (fd >= 0) close(fd);
    return got && (flags & FS_IMMUTABLE_FL) != 0;
}

TEST(Chflags, ClearsImmutableFlagBelowThePath) {
    SimWorld world;
    const fs::path file = world.root() / "Volumes/Backup/Users/Shared/README.txt";
    if (!set_immutable(file, true)) GTEST_SKIP() << "no immutable flag here";
    // The flag is set on a file under the destination volume, so the recursive walk has to reach
    // it.
    Result r = world.run(kChflags, {"-R", "nouchg", world.var("destination")});
    bool still = is_immutable(file);
    if (still) set_immutable(file, false);  // let the world be removed
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(still);
}

TEST(Chflags, MissingPathFailsOtherwiseSucceeds) {
    SimWorld world;
    Result r = world.run(kChflags, {"-R", "nouchg", world.var("destination")});
    EXPECT_EQ(r.status, 0) << r.err;
    // This path does not exist, and the error must use the system's "No such file" wording.
    r = world.run(kChflags, {"-R", "nouchg", world.root().string() + "/Volumes/Nothing"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("No such file"), std::string::npos);
    // Only clearing is accepted: setting the flag with "uchg" exits with 1.
    EXPECT_EQ(world.run(kChflags, {"-R", "uchg", world.var("destination")}).status, 1);
}

}  // namespace
}  // namespace vxsim_test
