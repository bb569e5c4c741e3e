// What the caller hands the tool: its signal dispositions and its standard
// output, which may be a pipe read while the run goes on, a pipe nobody reads
// any more, or a full disk.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include "e2e_fixture.h"

namespace e2e {
namespace {

class Caller : public World {
  protected:
    // Starts the installed tool with a normal run's arguments, its standard
    // output on `out_fd` and its standard error in a file.
    pid_t start(int out_fd, bool ignore_sigchld = false) {
        const int err_fd = ::open((tmp / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const std::string tool = installed_tool.string();
        std::vector<char*> argv{const_cast<char*>(tool.c_str()), source.data(), destination.data(),
                                nullptr};
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::dup2(out_fd, STDOUT_FILENO);
            ::dup2(err_fd, STDERR_FILENO);
            // An ignored signal stays ignored across the exec.
            if (ignore_sigchld) ::signal(SIGCHLD, SIG_IGN);
            ::execv(tool.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(err_fd);
        return pid;
    }

    static int wait_for(pid_t pid) {
        int wstatus = 0;
        while (::waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
        }
        return WIFSIGNALED(wstatus) ? 128 + WTERMSIG(wstatus) : WEXITSTATUS(wstatus);
    }

    // A run with standard output in a file.
    ToolRun run_to_file(bool ignore_sigchld) {
        const int out_fd = ::open((tmp / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int status = wait_for(start(out_fd, ignore_sigchld));
        ::close(out_fd);
        return {status, read_file(tmp / "out"), read_file(tmp / "err")};
    }

    bool called(const std::string& tool) const {
        const auto c = calls();
        return std::any_of(c.begin(), c.end(),
                           [&](const std::string& line) { return line.rfind(tool, 0) == 0; });
    }
};

// Ignored SIGCHLD would have every child reaped before the tool waits for it,
// so that each one reads as a success.
TEST_F(Caller, EachChildsStatusCountsWithSigchldIgnored) {
    struct Case {
        const char* rule;
        int status;
        std::string last;
    } cases[] = {
        {"bless\texit 3", 0, "vxutil: bless status exit code: 3"},
        {"diskutil\tmount\tdisk3s2\texit 1", 1, "vxutil: Unable to mount volume \"disk3s2\""},
    };
    for (const auto& c : cases) {
        make_world();
        fail(c.rule);
        const ToolRun r = run_to_file(true);
        EXPECT_EQ(r.status, c.status) << c.rule << "\n" << r.out << r.err;
        EXPECT_EQ(last_line(r.out), c.last) << c.rule;
    }
}

TEST_F(Caller, EachLineReachesAPipeWhileTheRunGoesOn) {
    make_world();
    fail("bless\twait go");
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t pid = start(fds[1]);
    ::close(fds[1]);

    // Everything before the bless arrives while the bless still waits.
    const std::string before_bless =
        "vxutil: Created \"" + (world / "Volumes/Recovery 1" / destination_uuid).string() + "\"\n";
    std::string text;
    char buf[4096];
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (text.find(before_bless) == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
        pollfd ready{fds[0], POLLIN, 0};
        if (::poll(&ready, 1, 100) <= 0) continue;
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        text.append(buf, static_cast<std::size_t>(n));
    }
    EXPECT_NE(text.find(before_bless), std::string::npos) << text;
    EXPECT_FALSE(fs::exists(world / "blessed"));

    write_file(world / "go", "");
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;)
        text.append(buf, static_cast<std::size_t>(n));
    ::close(fds[0]);
    EXPECT_EQ(wait_for(pid), 0);
    EXPECT_EQ(last_line(text), "vxutil: bless status exit code: 0");
}

// The run goes on to its end, whichever it is, and then says once what became
// of its output.
TEST_F(Caller, AFailedWriteEndsTheRunWithOneMessageAndStatus101) {
    const std::string gone =
        "vxutil: Failed to write to standard output: Broken pipe (os error 32)\n";
    const std::string full =
        "vxutil: Failed to write to standard output: No space left on device (os error 28)\n";
    struct Case {
        const char* what;
        bool reader_gone;  // else /dev/full
        const char* rule;
        std::string err;
        bool blesses;
    } cases[] = {
        {"reader gone", true, "", gone, true},
        {"standard output full", false, "", full, true},
        {"full, then an orderly stop", false, "diskutil\tmount\tdisk3s3\texit 1", full, false},
        {"full, then a fatal stop", false, "diskutil\tinfo\tdisk3s3\texit 1",
         "vxutil: Unable to get mounted state of volume\n" + full, false},
    };
    for (const auto& c : cases) {
        make_world();
        if (*c.rule != '\0') fail(c.rule);
        int out_fd = -1;
        if (c.reader_gone) {
            int fds[2];
            ASSERT_EQ(::pipe(fds), 0);
            ::close(fds[0]);
            out_fd = fds[1];
        } else {
            out_fd = ::open("/dev/full", O_WRONLY);
            ASSERT_GE(out_fd, 0);
        }
        const int status = wait_for(start(out_fd));
        ::close(out_fd);
        EXPECT_EQ(status, 101) << c.what;
        EXPECT_EQ(read_file(tmp / "err"), c.err) << c.what;
        EXPECT_EQ(called("bless"), c.blesses) << c.what;
        EXPECT_EQ(fs::exists(world / "blessed"), c.blesses) << c.what;
    }
}

}  // namespace
}  // namespace e2e
