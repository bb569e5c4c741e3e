#include "fns/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

class Files : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/vxutil-files-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        root_ = tmpl;
    }
    void TearDown() override { fs::remove_all(root_); }

    static void write(const fs::path& p, const std::string& text) { std::ofstream(p) << text; }
    static std::string read(const fs::path& p) {
        std::ifstream in(p);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    int remove(const fs::path& folder, const char* name) {
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
        const int e = fns::remove_tree_at(fd, name);
        ::close(fd);
        return e;
    }

    fs::path root_;
};

TEST_F(Files, RemovesATreeWithoutFollowingLinks) {
    const fs::path canary = root_ / "canary";
    fs::create_directories(canary / "inner");
    write(canary / "keep", "keep");
    const fs::path victim = root_ / "vol" / "victim";
    fs::create_directories(victim / "a" / "b");
    write(victim / "a" / "b" / "f", "x");
    fs::create_directory_symlink(canary, victim / "a" / "link-to-canary");
    fs::create_symlink(canary / "keep", victim / "file-link");
    fs::create_symlink(root_ / "missing", victim / "dangling");

    EXPECT_EQ(remove(root_ / "vol", "victim"), 0);
    EXPECT_FALSE(fs::exists(fs::symlink_status(victim)));
    EXPECT_EQ(read(canary / "keep"), "keep");
    EXPECT_TRUE(fs::is_directory(canary / "inner"));
}

TEST_F(Files, ATopLevelLinkIsRemovedAsALink) {
    fs::create_directories(root_ / "target" / "sub");
    fs::create_directory(root_ / "vol");
    fs::create_directory_symlink(root_ / "target", root_ / "vol" / "link");
    EXPECT_EQ(remove(root_ / "vol", "link"), 0);
    EXPECT_FALSE(fs::exists(fs::symlink_status(root_ / "vol" / "link")));
    EXPECT_TRUE(fs::is_directory(root_ / "target" / "sub"));
    EXPECT_EQ(remove(root_ / "vol", "gone-already"), 0);
}

TEST_F(Files, ReportsAFolderThatCannotBeEmptied) {
    if (::geteuid() == 0) GTEST_SKIP() << "root may write anywhere";
    fs::create_directories(root_ / "vol" / "locked" / "sub");
    ::chmod((root_ / "vol" / "locked").c_str(), 0555);
    EXPECT_EQ(remove(root_ / "vol", "locked"), EACCES);
    ::chmod((root_ / "vol" / "locked").c_str(), 0755);
}

TEST_F(Files, CopiesBytesAndPermissionBitsIntoANewFile) {
    const fs::path src = root_ / "boot.efi";
    write(src, std::string(300000, 'b'));
    ::chmod(src.c_str(), 0640);
    fs::create_symlink(src, root_ / "link.efi");
    std::string error;
    ASSERT_TRUE(fns::copy_new_file((root_ / "link.efi").string(), AT_FDCWD,
                                   (root_ / "copy").string(), error))
        << error;
    EXPECT_EQ(read(root_ / "copy"), read(src));
    struct stat st;
    ASSERT_EQ(::stat((root_ / "copy").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(Files, CopyFailures) {
    fs::create_directory(root_ / "folder");
    write(root_ / "src", "x");
    write(root_ / "existing", "old");
    fs::create_symlink(root_ / "elsewhere", root_ / "planted");
    struct Case {
        fs::path from, to;
        std::string error;
    } cases[] = {
        {root_ / "missing", root_ / "t1", "the source path is not an existing regular file"},
        {root_ / "folder", root_ / "t2", "the source path is not an existing regular file"},
        {root_ / "src", root_ / "existing", "File exists (os error 17)"},
        {root_ / "src", root_ / "planted", "File exists (os error 17)"},
        {root_ / "src", root_ / "no" / "t3", "No such file or directory (os error 2)"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(fns::copy_new_file(c.from.string(), AT_FDCWD, c.to.string(), error));
        EXPECT_EQ(error, c.error) << c.from << " -> " << c.to;
    }
    EXPECT_EQ(read(root_ / "existing"), "old");
    EXPECT_FALSE(fs::exists(root_ / "elsewhere"));
}

TEST_F(Files, AFailedCopyLeavesNoPartialFile) {
    // A file size limit makes the copy fail part-way with EFBIG, in a child so
    // that the limit does not stay with the test.
    const fs::path src = root_ / "big", dst = root_ / "partial";
    write(src, std::string(300000, 'b'));
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::string error;
        const bool ok = fns::copy_new_file(src.string(), AT_FDCWD, dst.string(), error);
        ::_exit(!ok && error == "File too large (os error 27)" ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_FALSE(fs::exists(fs::symlink_status(dst)));
    EXPECT_EQ(std::distance(fs::directory_iterator(root_), {}), 1) << "only the source is left";
}

// A copy cut once its bytes are written (a power cut, the engine's time limit)
// leaves no file under the target's name, only its temporary, which the next
// copy removes before it starts afresh; a link planted there goes as a link.
TEST_F(Files, ACopyCutShortLeavesTheTargetAbsentAndIsDoneAgain) {
    const fs::path src = root_ / "boot.efi", dst = root_ / "copy";
    write(src, std::string(300000, 'b'));
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        fns::cut_inside_copy = [] { ::_exit(0); };
        std::string error;
        fns::copy_new_file(src.string(), AT_FDCWD, dst.string(), error);
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the cut was not reached";
    EXPECT_FALSE(fs::exists(fs::symlink_status(dst)));
    const fs::path partial = root_ / ".copy.vxutil-partial";
    EXPECT_TRUE(fs::is_regular_file(partial));

    fns::remove_partial_copy(AT_FDCWD, dst.string());
    EXPECT_FALSE(fs::exists(fs::symlink_status(partial)));
    fs::create_symlink(root_ / "elsewhere", partial);
    std::string error;
    ASSERT_TRUE(fns::copy_new_file(src.string(), AT_FDCWD, dst.string(), error)) << error;
    EXPECT_EQ(read(dst), read(src));
    EXPECT_FALSE(fs::exists(fs::symlink_status(partial)));
    EXPECT_FALSE(fs::exists(fs::symlink_status(root_ / "elsewhere")));
}

TEST_F(Files, JoinsPathsWithOneSlash) {
    EXPECT_EQ(fns::join_path("/Volumes/Preboot", "X"), "/Volumes/Preboot/X");
    EXPECT_EQ(fns::join_path("/Volumes/Preboot/", "X"), "/Volumes/Preboot/X");
}

}  // namespace
