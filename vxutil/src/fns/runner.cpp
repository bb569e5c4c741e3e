#include "runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "platform.h"

extern char** environ;

namespace fns {

namespace {

// Close-on-exec, so no other child inherits our ends; the spawn's dup2 gives
// the child its own copy without the flag.
int open_cloexec_pipe(int fds[2]) {
#ifdef VXUTIL_PIPE2
    return ::pipe2(fds, O_CLOEXEC) == 0 ? 0 : errno;
#else
    // The tool starts no child from another thread, so none can inherit the
    // ends between the pipe and the fcntl.
    if (::pipe(fds) != 0) return errno;
    if (::fcntl(fds[0], F_SETFD, FD_CLOEXEC) == 0 && ::fcntl(fds[1], F_SETFD, FD_CLOEXEC) == 0)
        return 0;
    const int e = errno;
    ::close(fds[0]);
    ::close(fds[1]);
    return e;
#endif
}

struct Pipe {
    int read = -1, write = -1;
    ~Pipe() {
        if (read >= 0) ::close(read);
        if (write >= 0) ::close(write);
    }
    int open() {
        int fds[2];
        if (const int e = open_cloexec_pipe(fds); e != 0) return e;
        read = fds[0];
        write = fds[1];
        return 0;
    }
    void close_write() {
        ::close(write);
        write = -1;
    }
};

struct SpawnActions {
    posix_spawn_file_actions_t actions;
    SpawnActions() { ::posix_spawn_file_actions_init(&actions); }
    ~SpawnActions() { ::posix_spawn_file_actions_destroy(&actions); }
};

// The tool ignores SIGPIPE for itself (main.cpp); an ignored signal would stay
// ignored across the exec, so each child gets the default back.
struct SpawnAttributes {
    posix_spawnattr_t attributes;
    SpawnAttributes() {
        ::posix_spawnattr_init(&attributes);
        sigset_t defaults;
        ::sigemptyset(&defaults);
        ::sigaddset(&defaults, SIGPIPE);
        ::posix_spawnattr_setsigdefault(&attributes, &defaults);
        ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    }
    ~SpawnAttributes() { ::posix_spawnattr_destroy(&attributes); }
};

#ifndef VXUTIL_SPAWN_FCHDIR
// Our own working folder set to `folder` (none: -1, nothing changes) until
// restore() sets the earlier one back.
struct WorkingFolder {
    int saved = -1;
    int error = 0;  // of setting it
    explicit WorkingFolder(int folder) {
        if (folder < 0) return;
        saved = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (saved < 0 || ::fchdir(folder) != 0) error = errno;
    }
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;
    ~WorkingFolder() {
        if (saved >= 0) ::close(saved);
    }
    // 0, or the errno value of a failure to go back.
    int restore() const {
        if (saved < 0 || ::fchdir(saved) == 0) return 0;
        return errno;
    }
};
#endif

// Reads both pipes side by side until both are closed, so that a child filling
// one of them never blocks while we wait on the other. A null sink drops what
// its pipe brings.
void drain(Pipe& out, Pipe& err, std::string* out_text, std::string* err_text) {
    std::array<pollfd, 2> fds{{{out.read, POLLIN, 0}, {err.read, POLLIN, 0}}};
    std::array<std::string*, 2> sinks{out_text, err_text};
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
                if (sinks[i] != nullptr) sinks[i]->append(buf, static_cast<std::size_t>(n));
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

RunResult run_program(const std::string& path, const std::vector<std::string>& args, Keep keep,
                      int working_folder) {
    RunResult result;
    Pipe out, err;
    if ((result.spawn_error = out.open()) != 0 || (result.spawn_error = err.open()) != 0)
        return result;

    std::vector<char*> argv;
    argv.reserve(args.size() + 2);
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    SpawnActions sa;
    ::posix_spawn_file_actions_addopen(&sa.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_adddup2(&sa.actions, out.write, STDOUT_FILENO);
    ::posix_spawn_file_actions_adddup2(&sa.actions, err.write, STDERR_FILENO);

    const SpawnAttributes attributes;

    pid_t pid = 0;
#ifdef VXUTIL_SPAWN_FCHDIR
    if (working_folder >= 0 && (result.spawn_error = ::posix_spawn_file_actions_addfchdir_np(
                                    &sa.actions, working_folder)) != 0)
        return result;
    // Returns the error number, also of a failed exec; it does not set errno.
    result.spawn_error = ::posix_spawn(&pid, path.c_str(), &sa.actions, &attributes.attributes,
                                       argv.data(), environ);
#else
    // The child starts in our working folder: it is the given one for the
    // spawn alone. The tool starts children from one thread only.
    const WorkingFolder in(working_folder);
    if ((result.spawn_error = in.error) == 0)
        result.spawn_error = ::posix_spawn(&pid, path.c_str(), &sa.actions, &attributes.attributes,
                                           argv.data(), environ);
    if (const int e = in.restore(); e != 0 && result.spawn_error == 0) {
        // The child runs: it is waited for before the failure is told.
        out.close_write();
        err.close_write();
        drain(out, err, nullptr, nullptr);
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        result.spawn_error = e;
    }
#endif
    if (result.spawn_error != 0) return result;

    out.close_write();
    err.close_write();
    drain(out, err, keep == Keep::nothing ? nullptr : &result.out,
          keep == Keep::out_and_err ? &result.err : nullptr);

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
