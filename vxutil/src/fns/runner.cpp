#include "runner.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>

extern char** environ;

namespace fns {

namespace {

struct Pipe {
    int read = -1, write = -1;
    ~Pipe() {
        if (read >= 0) ::close(read);
        if (write >= 0) ::close(write);
    }
    int open() {
        int fds[2];
        // Close-on-exec, so no other child inherits our ends; the child's dup2
        // gives it its own copy without the flag.
        if (::pipe2(fds, O_CLOEXEC) != 0) return errno;
        read = fds[0];
        write = fds[1];
        return 0;
    }
    void close_write() {
        ::close(write);
        write = -1;
    }
};

// What the child needs between the clone and the exec, and where it leaves
// the exec's error for the parent.
struct ChildPlan {
    const char* path;
    char* const* argv;
    int out, err;
    sigset_t parent_mask;
    int exec_error = 0;
};

// Makes fd the child's `target` descriptor, kept across the exec.
bool place(int fd, int target) {
    if (fd == target) return ::fcntl(fd, F_SETFD, 0) == 0;
    return ::dup2(fd, target) == target;
}

// Runs in the child, on a stack lent by the parent, sharing its memory until
// the exec: system calls only.
int child_main(void* arg) {
    auto* plan = static_cast<ChildPlan*>(arg);
    const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (in < 0 || !place(in, STDIN_FILENO) || !place(plan->out, STDOUT_FILENO) ||
        !place(plan->err, STDERR_FILENO)) {
        plan->exec_error = errno;
        ::_exit(127);
    }
    ::sigprocmask(SIG_SETMASK, &plan->parent_mask, nullptr);
    ::execve(plan->path, plan->argv, environ);
    plan->exec_error = errno;
    ::_exit(127);
}

// Starts the child the way vfork does: it shares our memory and we are held
// until it has called exec (or exited). The child runs on a stack lent from
// this frame, where posix_spawn would map a fresh one and unmap it afterwards,
// a cost that counts when a run starts a dozen and a half children.
// Every signal stays blocked until the child's exec, so no handler can run on
// the lent stack; this program installs no handlers, so the child has none to
// reset before it restores our mask.
int start_child(ChildPlan& plan, pid_t& pid) {
    alignas(16) char stack[65536];
    sigset_t all;
    ::sigfillset(&all);
    ::sigprocmask(SIG_BLOCK, &all, &plan.parent_mask);
    pid = ::clone(child_main, stack + sizeof stack, CLONE_VM | CLONE_VFORK | SIGCHLD, &plan);
    const int clone_error = pid < 0 ? errno : 0;
    ::sigprocmask(SIG_SETMASK, &plan.parent_mask, nullptr);
    if (clone_error != 0) return clone_error;
    if (plan.exec_error != 0) {
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        return plan.exec_error;
    }
    return 0;
}

// Reads both pipes side by side until both are closed, so that a child filling
// one of them never blocks while we wait on the other.
void drain(Pipe& out, Pipe& err, std::string& out_text, std::string& err_text) {
    std::array<pollfd, 2> fds{{{out.read, POLLIN, 0}, {err.read, POLLIN, 0}}};
    std::array<std::string*, 2> sinks{&out_text, &err_text};
    char buf[65536];
    int open_count = 2;
    while (open_count > 0) {
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (std::size_t i = 0; i < fds.size(); ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                sinks[i]->append(buf, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                fds[i].fd = -1;  // end of stream (or a read error): poll ignores it from now on
                --open_count;
            }
        }
    }
}

}  // namespace

std::string ExitStatus::describe() const {
    return (by_signal ? "signal: " : "exit code: ") + std::to_string(number);
}

RunResult run_program(const std::string& path, const std::vector<std::string>& args) {
    RunResult result;
    Pipe out, err;
    if ((result.spawn_error = out.open()) != 0 || (result.spawn_error = err.open()) != 0)
        return result;

    std::vector<char*> argv;
    argv.reserve(args.size() + 2);
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    ChildPlan plan{path.c_str(), argv.data(), out.write, err.write, {}};
    pid_t pid = 0;
    result.spawn_error = start_child(plan, pid);
    if (result.spawn_error != 0) return result;

    out.close_write();
    err.close_write();
    drain(out, err, result.out, result.err);

    int wstatus = 0;
    while (::waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(wstatus)) {
        result.status = {true, WTERMSIG(wstatus)};
    } else {
        result.status = {false, WEXITSTATUS(wstatus)};
    }
    return result;
}

}  // namespace fns
