#include "fns/runner.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

fns::RunResult sh(const std::string& script, fns::Keep keep = fns::Keep::out_and_err) {
    return fns::run_program("/bin/sh", {"-c", script}, keep);
}

// The line of /proc/self/status that begins with `field`, as a child sees it.
std::string child_status_line(const std::string& field) {
    // grep itself, not a shell: a shell sets its own mask and dispositions as it starts.
    return fns::run_program("/bin/grep", {"^" + field, "/proc/self/status"}).out;
}

TEST(Runner, CapturesBothStreamsAndTheExitStatus) {
    const auto r = sh("printf 'to out'; printf 'to err' >&2; exit 3");
    EXPECT_EQ(r.spawn_error, 0);
    EXPECT_EQ(r.out, "to out");
    EXPECT_EQ(r.err, "to err");
    EXPECT_FALSE(r.status.success());
    EXPECT_EQ(r.status.describe(), "exit code: 3");
}

TEST(Runner, PassesArgumentsUnchangedAndGivesAnEmptyStandardInput) {
    const auto r = fns::run_program(
        "/bin/sh", {"-c", "cat; printf '[%s]' \"$@\"", "sh", "a b", "", "*", "$HOME"});
    EXPECT_EQ(r.out, "[a b][][*][$HOME]");
    EXPECT_TRUE(r.status.success());
    EXPECT_EQ(r.status.describe(), "exit code: 0");
}

// Signals are blocked while the child is being started; it must not keep them so.
TEST(Runner, TheChildStartsWithOurSignalMask) {
    std::ifstream status("/proc/self/status");
    std::string ours;
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("SigBlk:")) ours = line + "\n";
    EXPECT_EQ(child_status_line("SigBlk:"), ours);
}

// The tool ignores SIGPIPE for itself; its children must not inherit that.
TEST(Runner, TheChildStartsWithSigpipeAtItsDefault) {
    const auto saved = ::signal(SIGPIPE, SIG_IGN);
    const std::string ignored = child_status_line("SigIgn:");
    ::signal(SIGPIPE, saved);
    ASSERT_EQ(ignored.rfind("SigIgn:", 0), 0u) << ignored;
    const unsigned long mask = std::stoul(ignored.substr(7), nullptr, 16);
    EXPECT_EQ(mask & (1ul << (SIGPIPE - 1)), 0u) << ignored;
}

// What is not kept is read to its end all the same (the child is not blocked)
// and dropped.
TEST(Runner, DropsTheStreamsItDoesNotKeep) {
    const std::string script = "head -c 1048576 /dev/zero >&2; printf out";
    const auto out_only = sh(script, fns::Keep::out);
    EXPECT_EQ(out_only.out, "out");
    EXPECT_EQ(out_only.err, "");
    EXPECT_TRUE(out_only.status.success());
    const auto nothing = sh(script, fns::Keep::nothing);
    EXPECT_EQ(nothing.out, "");
    EXPECT_EQ(nothing.err, "");
    EXPECT_TRUE(nothing.status.success());
}

TEST(Runner, ReportsDeathBySignal) {
    const auto r = sh("kill -KILL $$");
    EXPECT_TRUE(r.status.by_signal);
    EXPECT_EQ(r.status.number, SIGKILL);
    EXPECT_EQ(r.status.describe(), "signal: 9");
}

TEST(Runner, ReportsAProgramThatCannotBeStarted) {
    EXPECT_EQ(fns::run_program("/nonexistent/diskutil", {}).spawn_error, ENOENT);
    char path[] = "/tmp/vxutil-not-executable-XXXXXX";
    const int fd = ::mkstemp(path);  // mode 0600: no execute bit, even for root
    ASSERT_GE(fd, 0);
    ::close(fd);
    EXPECT_EQ(fns::run_program(path, {}).spawn_error, EACCES);
    ::unlink(path);
}

TEST(Runner, LargeOutputOnBothStreamsNeitherDeadlocksNorLosesBytes) {
    // 8 MiB on each stream, written interleaved: far beyond a pipe's buffer.
    const auto r =
        sh("i=0; while [ $i -lt 8 ]; do head -c 1048576 /dev/zero | tr '\\0' o; "
           "head -c 1048576 /dev/zero | tr '\\0' e >&2; i=$((i+1)); done");
    EXPECT_EQ(r.out.size(), 8u << 20);
    EXPECT_EQ(r.err.size(), 8u << 20);
    EXPECT_EQ(r.out.find_first_not_of('o'), std::string::npos);
    EXPECT_TRUE(r.status.success());
}

}  // namespace
