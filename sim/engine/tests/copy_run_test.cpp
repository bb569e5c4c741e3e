// vxsim-engine copying real folders with rsync, started as the demos start
// it: what a good, a failed and a stopped copy leave for the monitor.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "engine.h"
#include "sample_folder.h"
#include "transfer.h"

namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

// A fresh folder under $TMPDIR, or /tmp when that is unset or empty, removed with all its contents
// when the fixture ends.
class TempFolder {
  public:
    TempFolder() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vxsim-engine-XXXXXX";
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        // The error code keeps a failed removal from throwing out of the destructor.
        fs::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

pid_t start(const Args& args) {
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    // The child execs the program; when exec fails it leaves through _exit with 127, skipping the
    // test framework's exit handling in the child.
    if (pid == 0) {
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    return pid;
}

// The exit status, or 128 + the signal that ended it.
int finish(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Mirrors a shell's convention, e.g. a SIGTERM ending gives 143.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

template <typename Condition>
bool waitUntil(Condition condition) {
    // Polls every 20 ms and gives up after 20 seconds, returning false instead of hanging the
    // test.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

class CopyRun : public ::testing::Test {
  protected:
    void SetUp() override {
        // Tests that need rsync are skipped, not failed, when it is not executable.
        if (::access(vxsim::kTransferTool, X_OK) != 0)
            GTEST_SKIP() << vxsim::kTransferTool
                         << " is missing (scripts/deps monitor installs it)";
    }
    Args copyRun(const std::string& type, const std::string& from, const std::string& to) const {
        // A step time of 0 removes the pauses between phases, while stop signals are still checked
        // with a zero timeout.
        return {VXSIM_ENGINE, "--root", root, "run", type, "--copy", from, to, "--step-ms", "0"};
    }
    // What every finished run leaves, whatever its outcome.
    void expectFinished(const std::string& type, const std::string& result) const {
        EXPECT_FALSE(fs::exists(engine.pidFile(type)));
        // The check file remains, since finishRun never removes it; the history's last line must
        // end with the type and result.
        EXPECT_TRUE(fs::exists(engine.checkFile(type)));
        const std::string history = contents(engine.historyLog());
        EXPECT_TRUE(history.ends_with(" " + type + " " + result + "\n")) << history;
    }

    // Member order matters: root, source and target use folder's path, and engine is built from
    // root, so each is declared after what it needs.
    TempFolder folder;
    std::string root = folder.path() + "/root";
    std::string source = folder.path() + "/home";
    std::string target = folder.path() + "/backup";
    vxsim::Engine engine{root};
};

TEST_F(CopyRun, EachEntryOfTheSourceIsAnItemOfItsOwn) {
    vxsim::writeSampleFiles(source, {{"Documents/Letters/a.odt", 100},
                                     {"Documents/b.txt", 5000},
                                     {"Pictures/c.jpg", 300000},
                                     {"notes.txt", 10}});
    // The engine exits 0 whatever the outcome, since the outcome is reported in the files.
    ASSERT_EQ(finish(start(copyRun("daily", source, target))), 0);

    for (const auto& entry : fs::recursive_directory_iterator(source)) {
        const fs::path copy = target / fs::relative(entry.path(), source);
        ASSERT_EQ(fs::is_directory(entry), fs::is_directory(copy)) << copy;
        if (!entry.is_directory()) {
            EXPECT_EQ(contents(entry.path()), contents(copy)) << copy;
        }
    }
    // Each item: its header, then what rsync printed, ending with its last report.
    const std::string log = contents(engine.runLog("daily"));
    std::size_t at = 0;
    for (const char* item : {"Documents [1/3]", "Pictures [2/3]", "notes.txt [3/3]"}) {
        // Searching from the previous match makes the items appear in this order, each header
        // followed at once by rsync's first line.
        at = log.find("--- Backup Item " + std::string(item) + " ---\nsending incremental", at);
        ASSERT_NE(at, std::string::npos) << item << " in\n" << log;
    }
    // rsync counts the item's folders as entries: Documents, Letters, a.odt and b.txt give 4,
    // Pictures and c.jpg give 2, and notes.txt gives 1. A "---" after a report shows the next
    // item's header directly follows it.
    for (const char* last : {"to-chk=0/4)\n---", "to-chk=0/2)\n---", "to-chk=0/1)\n"})
        EXPECT_NE(log.find(last), std::string::npos) << last << " in\n" << log;
    EXPECT_FALSE(fs::exists(engine.errorFile("daily")));
    expectFinished("daily", "SUCCESS");
}

// rsync fails: the run is a failed one and its error file says what rsync said.
TEST_F(CopyRun, FailuresOfTheTransferToolFailTheRun) {
    struct FailureCase {
        const char* name;
        const char* type;
        std::string from;
        std::string to;
        const char* said;
    };
    vxsim::writeSampleFiles(source, {{"Music/track.flac", 1 << 20}});
    std::ofstream(folder.path() + "/a-file") << "not a folder";
    const std::string full = folder.path() + "/full";
    fs::create_directory(full);
    const std::vector<FailureCase> cases = {
        {"missingSource", "daily", folder.path() + "/gone", target, "No such file or directory"},
        {"targetBelowAFile", "weekly", source, folder.path() + "/a-file/backup", "Not a directory"},
        {"fullTarget", "monthly", source, full + "/backup", "No space left on device"},
    };
    // The full target is a small file system in a mount namespace of the engine's own.
    const Args inNamespace = {"/usr/bin/unshare", "--user", "--map-root-user", "--mount"};
    Args withFullTarget = inNamespace;
    withFullTarget.insert(
        withFullTarget.end(),
        {"/bin/sh", "-c", "mount -t tmpfs -o size=256k vx \"$0\" && exec \"$@\"", full});
    Args canUnshare = inNamespace;
    canUnshare.push_back("/bin/true");
    // Probes once whether namespaces can be made here; if not, the full-target case is skipped.
    const bool namespaces = finish(start(canUnshare)) == 0;

    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        Args args = copyRun(c.type, c.from, c.to);
        if (c.to.starts_with(full)) {
            if (!namespaces) {
                std::cout << c.name << ": left out, no mount namespace can be made here\n";
                continue;
            }
            args.insert(args.begin(), withFullTarget.begin(), withFullTarget.end());
        }
        ASSERT_EQ(finish(start(args)), 0);
        const std::string errors = contents(engine.errorFile(c.type));
        EXPECT_NE(errors.find(c.said), std::string::npos) << errors;
        EXPECT_NE(errors.find("rsync error: "), std::string::npos) << errors;
        expectFinished(c.type, "FAILURE");
    }
}

// The pane's abort tool ends the engine with a signal; rsync is ended with it.
TEST_F(CopyRun, ASignalStopsTheCopy) {
    // 4 MiB at 256 KiB/s takes about 16 seconds, ample time for the signal to arrive mid-copy.
    vxsim::writeSampleFiles(source, {{"Music/track.flac", 4 << 20}});
    Args args = copyRun("daily", source, target);
    args.insert(args.end(), {"--bwlimit", "256"});
    const pid_t engineProcess = start(args);
    // A carriage return in temp.log means rsync has printed a progress update, so the copy is
    // under way.
    const bool copying = waitUntil(
        [&] { return contents(engine.workFile("temp.log")).find("\r") != std::string::npos; });
    ::kill(engineProcess, SIGTERM);
    // The engine is reaped before checking copying, so a timed-out wait does not leave the process
    // behind.
    ASSERT_EQ(finish(engineProcess), 0);
    ASSERT_TRUE(copying);
    const std::string errors = contents(engine.errorFile("daily"));
    EXPECT_TRUE(errors.starts_with("Backup stopped by user\n")) << errors;
    EXPECT_NE(errors.find("rsync error: received SIG"), std::string::npos) << errors;
    expectFinished("daily", "STOPPED");
    // rsync writes into a temporary name until a file is complete, so an ended copy leaves no
    // track.flac.
    EXPECT_FALSE(fs::exists(target + "/Music/track.flac")) << "the copy went on to its end";
}

TEST(CopyRunArguments, NonsenseIsRefusedBeforeTheRunStarts) {
    TempFolder folder;
    const std::string root = folder.path() + "/root";
    const std::string home = folder.path() + "/home";
    const std::vector<Args> refused = {
        {"--copy", "home", "/backup"},
        {"--copy", home, "backup"},
        {"--copy", home + "/../etc", "/backup"},
        {"--copy", home, "/backup//x"},
        {"--copy", home},
        {"--copy", home, "/backup", "--outcome", "failure"},
        {"--copy", home, "/backup", "--bwlimit", "0"},
        {"--bwlimit", "100"},
    };
    for (const Args& options : refused) {
        Args args = {VXSIM_ENGINE, "--root", root, "run", "daily"};
        args.insert(args.end(), options.begin(), options.end());
        // Each set must end in the usage exit code 2 without the root being created, since options
        // are parsed before startRun calls prepare.
        EXPECT_EQ(finish(start(args)), 2) << options.back();
        EXPECT_FALSE(fs::exists(root)) << options.back();
    }
}

}  // namespace
