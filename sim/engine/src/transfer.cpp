/*
 * Runs rsync once per entry of a source folder, each entry announced as a backup item, with
 * rsync's standard output appended straight to the engine's temp.log and its standard error kept
 * in memory for the error file. copyFolder lists the entries, builds each argument list and calls
 * transfer. transfer spawns rsync with default signal handling and polls for its end, asking the
 * caller's StopWait between polls whether to end it. The first item that does not succeed ends the
 * copy with its result.
 */
#include "transfer.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

extern char** environ;

namespace vxsim {
namespace {

constexpr long kPollMs = 20;

struct CopyItem {
    std::string name;  // the item's label
    std::string path;  // what rsync copies
};

std::string withoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

std::vector<CopyItem> itemsOf(const std::string& source) {
    const std::string folder = withoutTrailingSlashes(source);
    // O_NOFOLLOW: a link in the source's place is copied as a link, never followed.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    DIR* dir = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (!dir) {
        if (fd >= 0) ::close(fd);
        // When the source cannot be opened as a folder, it becomes the one item, named by its last
        // component: "/home/user/" gives "user"; a path without a slash would give npos + 1 = 0,
        // the whole string.
        return {{folder.substr(folder.rfind('/') + 1), folder}};
    }
    std::vector<CopyItem> items;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") items.push_back({name, folder + "/" + name});
    }
    ::closedir(dir);
    // readdir's order is unspecified, so items are sorted by name in byte order to number them the
    // same way each run.
    std::sort(items.begin(), items.end(),
              [](const CopyItem& a, const CopyItem& b) { return a.name < b.name; });
    return items;
}

// Closes its descriptor on every return path; copying is deleted so that no descriptor is closed
// twice.
class Fd {
  public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

std::string readAll(int fd) {
    std::string text;
    char buffer[4096];
    for (off_t at = 0;;) {
        // pread from offset 0 is needed because rsync's writes through the shared descriptor leave
        // its offset at the end of the data.
        const ssize_t n = ::pread(fd, buffer, sizeof buffer, at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return text;
        text.append(buffer, static_cast<std::size_t>(n));
        at += n;
    }
}

// Runs rsync with the progress log as its standard output; its standard
// error is kept for the error file.
CopyResult transfer(const std::vector<std::string>& arguments, const std::string& logPath,
                    const StopWait& stopWait) {
    // O_APPEND puts rsync's output after the header beginItem just wrote and after earlier items;
    // O_CLOEXEC keeps these originals out of rsync, which gets only the dup2 copies as its
    // outputs.
    const Fd log(::open(logPath.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644));
    const Fd errors(::memfd_create("rsync-errors", MFD_CLOEXEC));
    if (log.get() < 0 || errors.get() < 0)
        return {Outcome::Failure, "cannot open the progress log or a file for rsync's errors: " +
                                      std::string(std::strerror(errno)) + "\n"};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, log.get(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errors.get(), STDERR_FILENO);
    // The engine may hold back the stop signals to wait for them; rsync must
    // get them as usual.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    sigset_t stops = stopSignals();
    sigaddset(&stops, SIGPIPE);
    posix_spawnattr_setsigmask(&attributes, &none);
    // The mask is emptied because a child inherits the parent's blocked set, and SIGPIPE is reset
    // too, in case the engine ignores it.
    posix_spawnattr_setsigdefault(&attributes, &stops);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawnError =
        ::posix_spawn(&pid, kTransferTool, &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (spawnError != 0)
        return {Outcome::Failure, "cannot start " + std::string(kTransferTool) + ": " +
                                      std::strerror(spawnError) + "\n"};

    bool stopping = false;
    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (done < 0 && errno != EINTR) return {Outcome::Failure, "rsync was lost\n"};
        // Until a stop is asked for, stopWait itself is the 20 ms pause; after SIGTERM is sent
        // once, plain sleeps wait for rsync to exit.
        if (stopping) {
            std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
        } else if (stopWait(kPollMs)) {
            ::kill(pid, SIGTERM);
            stopping = true;
        }
    }

    CopyResult result{Outcome::Success, readAll(errors.get())};
    if (stopping) {
        // A stopped copy counts as stopped whatever rsync's exit status was, and keeps rsync's
        // messages as its errors.
        result.outcome = Outcome::Stopped;
    } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        result.outcome = Outcome::Failure;
        // Without any rsync message a reason is made up: exit status 23 gives "rsync ended with
        // status 23".
        if (result.errors.empty())
            result.errors = WIFEXITED(status)
                                ? "rsync ended with status " + std::to_string(WEXITSTATUS(status))
                                : "rsync was ended by signal " + std::to_string(WTERMSIG(status));
    }
    return result;
}

}  // namespace

// Checks each component in turn: "/a//b" fails on the empty part, "/a/" is accepted at its
// trailing slash, and "/" passes with no component at all.
bool isPlainAbsolutePath(std::string_view path) {
    if (!path.starts_with('/')) return false;
    path.remove_prefix(1);
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        if (part.empty() || part == "." || part == "..") return false;
        if (slash == std::string_view::npos || slash + 1 == path.size()) return true;
        path.remove_prefix(slash + 1);
    }
    return true;
}

sigset_t stopSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&set, signal);
    return set;
}

// Sleeps the whole time, so a caller's polling loop still paces itself when nothing can stop it.
bool neverStop(long ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return false;
}

CopyResult copyFolder(const Engine& engine, const CopyPlan& plan, const StopWait& stopWait) {
    const std::vector<CopyItem> items = itemsOf(plan.source);
    // The target gets exactly one trailing slash, while each item's path has none, so rsync copies
    // the entry itself, by its name, into the target.
    const std::string target = withoutTrailingSlashes(plan.target) + "/";
    for (std::size_t i = 0; i < items.size(); ++i) {
        engine.beginItem(items[i].name, int(i + 1), int(items.size()));
        std::vector<std::string> arguments = {"rsync", "--archive", "--progress"};
        if (plan.bwlimitKiB > 0)
            arguments.push_back("--bwlimit=" + std::to_string(plan.bwlimitKiB));
        // "--" ends rsync's options before the two paths.
        arguments.insert(arguments.end(), {"--", items[i].path, target});
        CopyResult result = transfer(arguments, engine.workFile("temp.log"), stopWait);
        if (result.outcome != Outcome::Success) return result;
    }
    return {};
}

}  // namespace vxsim
