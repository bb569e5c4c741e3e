/*
 * Tests the helpers in fns/files.h against real files in a private temporary folder.
 * remove_tree_at deletes a named entry below an open folder descriptor and returns an errno value,
 * 0 on success. place_copy puts a regular file's bytes and permission bits under a name in an open
 * folder and answers kept, copied or failed, with failure text in the form "<message> (os error
 * N)". Each copy is first written under ".<name>.vxutil-partial". The fixture's remove and place
 * open the folder, call the helper and close the descriptor, as the tool does.
 */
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
#include <functional>

#include "fns/output.h"

namespace {

namespace fs = std::filesystem;

class Files : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp rewrites the XXXXXX in place, so tmpl holds the created folder's path once it
        // succeeds.
        char tmpl[] = "/tmp/vxutil-files-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        root_ = tmpl;
    }
    void TearDown() override { fs::remove_all(root_); }

    static void write(const fs::path& p, const std::string& text) { std::ofstream(p) << text; }
    static std::string read(const fs::path& p) {
        std::ifstream in(p);
        // A file that cannot be opened reads as an empty string, because the failed stream yields
        // no characters.
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // Returns remove_tree_at's errno value unchanged, so tests can compare it with 0 or with a
    // code such as EACCES.
    int remove(const fs::path& folder, const char* name) {
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
        const int e = fns::remove_tree_at(fd, name);
        ::close(fd);
        return e;
    }

    // An open failure on the folder is reported the same way as place_copy's own failures: the
    // text comes from os_error(errno), and place_copy is never called.
    static fns::Placed place(const std::string& source, const fs::path& folder,
                             const std::string& name, std::string& error) {
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
        if (fd < 0) {
            error = fns::os_error(errno);
            return fns::Placed::failed;
        }
        const fns::Placed placed = fns::place_copy(source, fd, name, error);
        ::close(fd);
        return placed;
    }

    fs::path root_;
};

// The tree holds a link to a folder, a link to a file and a dangling link. Each must go as a link,
// with nothing it points to touched.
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
    // symlink_status counts a leftover link as present even when its target is missing, which
    // exists() alone would not.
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
    // A name that is already absent counts as removed and gives 0, not an error.
    EXPECT_EQ(remove(root_ / "vol", "gone-already"), 0);
}

TEST_F(Files, ReportsAFolderThatCannotBeEmptied) {
    // Root passes permission checks, so the 0555 folder would not stop the removal and no EACCES
    // could be seen.
    if (::geteuid() == 0) GTEST_SKIP() << "root may write anywhere";
    fs::create_directories(root_ / "vol" / "locked" / "sub");
    ::chmod((root_ / "vol" / "locked").c_str(), 0555);
    // With the folder at 0555, its entry "sub" cannot be unlinked, so the removal stops with
    // EACCES.
    EXPECT_EQ(remove(root_ / "vol", "locked"), EACCES);
    ::chmod((root_ / "vol" / "locked").c_str(), 0755);
}

TEST_F(Files, CopiesBytesAndPermissionBitsIntoANewFile) {
    const fs::path src = root_ / "boot.efi";
    write(src, std::string(300000, 'b'));
    ::chmod(src.c_str(), 0640);
    fs::create_symlink(src, root_ / "link.efi");
    std::string error;
    // A link to the source is no source: the file it leads to may be anyone's.
    EXPECT_EQ(place((root_ / "link.efi").string(), root_, "copy", error), fns::Placed::failed);
    // A refused link source leaves no file behind under the target name.
    EXPECT_FALSE(fs::exists(root_ / "copy"));
    ASSERT_EQ(place(src.string(), root_, "copy", error), fns::Placed::copied) << error;
    EXPECT_EQ(read(root_ / "copy"), read(src));
    struct stat st;
    ASSERT_EQ(::stat((root_ / "copy").c_str(), &st), 0);
    // The 07777 mask keeps the permission bits plus setuid, setgid and sticky, and drops the
    // file-type bits of st_mode.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // Now it is there, it is kept.
    ASSERT_EQ(place(src.string(), root_, "copy", error), fns::Placed::kept) << error;
}

// Only a regular file with the source's bytes stays; whatever else is at the
// target is replaced without anything being followed.
TEST_F(Files, ReplacesWhateverIsNotTheSourcesBytes) {
    // Every case ends with a regular file holding the source's bytes. Only the case already
    // holding those exact bytes answers kept.
    const fs::path src = root_ / "src", folder = root_ / "folder";
    write(src, "the source's bytes");
    fs::create_directory(folder);
    fs::create_directories(root_ / "elsewhere");
    struct Case {
        const char* what;
        std::function<void(const fs::path& at)> make;
        fns::Placed placed;
    } cases[] = {
        {"the same bytes", [&](const fs::path& at) { write(at, read(src)); }, fns::Placed::kept},
        {"nothing", [](const fs::path&) {}, fns::Placed::copied},
        {"other bytes of the same size",
         [](const fs::path& at) { write(at, "the other's bytes!"); }, fns::Placed::copied},
        {"a truncated file", [](const fs::path& at) { write(at, "the source"); },
         fns::Placed::copied},
        {"a link to a file with the same bytes",
         [&](const fs::path& at) { fs::create_symlink(src, at); }, fns::Placed::copied},
        {"a link to a folder",
         [&](const fs::path& at) { fs::create_symlink(root_ / "elsewhere", at); },
         fns::Placed::copied},
        {"a tree with a link in it",
         [&](const fs::path& at) {
             fs::create_directories(at / "a");
             fs::create_symlink(root_ / "elsewhere", at / "a" / "link");
         },
         fns::Placed::copied},
    };
    for (const auto& c : cases) {
        // Clears whatever the previous case left, so each case starts from its own planted target.
        fs::remove_all(folder / "target");
        c.make(folder / "target");
        std::string error;
        EXPECT_EQ(place(src.string(), folder, "target", error), c.placed) << c.what << error;
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(folder / "target"))) << c.what;
        EXPECT_EQ(read(folder / "target"), read(src)) << c.what;
        // elsewhere must stay empty: any file in it would mean a link at the target was written
        // through.
        EXPECT_EQ(std::distance(fs::directory_iterator(root_ / "elsewhere"), {}), 0) << c.what;
        // Exactly one entry means the target alone is left, with no temporary copy beside it.
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), {}), 1) << c.what;
    }
}

// A missing source and a folder source give the same message. In the third case the folder "no" is
// missing, so the fixture's own open fails with ENOENT, shown as os error 2.
TEST_F(Files, CopyFailures) {
    fs::create_directory(root_ / "folder");
    write(root_ / "src", "x");
    struct Case {
        fs::path from, to;
        std::string error;
    } cases[] = {
        {root_ / "missing", root_ / "t1", "the source path is not an existing regular file"},
        {root_ / "folder", root_ / "t2", "the source path is not an existing regular file"},
        {root_ / "src", root_ / "no" / "t3", "No such file or directory (os error 2)"},
    };
    for (const auto& c : cases) {
        std::string error;
        // filename() converts to the std::string parameter, so only the last component names the
        // target.
        EXPECT_EQ(place(c.from.string(), c.to.parent_path(), c.to.filename(), error),
                  fns::Placed::failed);
        EXPECT_EQ(error, c.error) << c.from << " -> " << c.to;
    }
}

TEST_F(Files, AFailedCopyLeavesNoPartialFile) {
    // A file size limit makes the copy fail part-way with EFBIG, in a child so
    // that the limit does not stay with the test.
    const fs::path src = root_ / "big";
    write(src, std::string(300000, 'b'));
    // The limit is set in a forked child, so the test process itself never keeps it.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        // 4096 bytes is far below the 300000-byte source, so the copy fails part-way.
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::string error;
        const fns::Placed placed = place(src.string(), root_, "partial", error);
        ::_exit(placed == fns::Placed::failed && error == "File too large (os error 27)" ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Only "big" may remain. A temporary or partial target left by the failed copy would raise the
    // count to 2.
    EXPECT_EQ(std::distance(fs::directory_iterator(root_), {}), 1) << "only the source is left";
}

// A copy cut once its bytes are written (a power cut, the engine's time limit)
// leaves the target as it was and the copy under its temporary name, which the
// next copy removes before it starts afresh, whatever is there by then.
TEST_F(Files, ACopyCutShortLeavesTheTargetAsItWasAndIsDoneAgain) {
    const fs::path src = root_ / "boot.efi", dst = root_ / "copy";
    write(src, std::string(300000, 'b'));
    write(dst, "older");
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Reaching the hook ends the child with status 0, so a child that exits 1 never reached
        // the cut point.
        fns::cut_inside_copy = [] { ::_exit(0); };
        std::string error;
        place(src.string(), root_, "copy", error);
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the cut was not reached";
    EXPECT_EQ(read(dst), "older");
    // The temporary name is "." + name + ".vxutil-partial", here ".copy.vxutil-partial".
    const fs::path partial = root_ / ".copy.vxutil-partial";
    EXPECT_TRUE(fs::is_regular_file(partial));

    fs::remove(partial);
    // Puts a folder holding a link in place of the leftover, to check the next copy removes it
    // without following the link.
    fs::create_directories(partial / "tree");
    fs::create_symlink(root_ / "elsewhere", partial / "tree" / "link");
    std::string error;
    ASSERT_EQ(place(src.string(), root_, "copy", error), fns::Placed::copied) << error;
    EXPECT_EQ(read(dst), read(src));
    EXPECT_FALSE(fs::exists(fs::symlink_status(partial)));
    // The link pointed at a path that never existed. If elsewhere exists afterwards, something was
    // created through the link.
    EXPECT_FALSE(fs::exists(fs::symlink_status(root_ / "elsewhere")));
}

TEST_F(Files, JoinsPathsWithOneSlash) {
    EXPECT_EQ(fns::join_path("/Volumes/Preboot", "X"), "/Volumes/Preboot/X");
    // A trailing slash on the folder is not doubled: both calls give the same path.
    EXPECT_EQ(fns::join_path("/Volumes/Preboot/", "X"), "/Volumes/Preboot/X");
}

}  // namespace
