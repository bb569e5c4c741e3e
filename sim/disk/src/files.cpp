/*
 * Thin POSIX wrappers to read a whole file, write or atomically replace one, append a line and
 * test existence without following links. read_file and exists_no_follow report failure through
 * their result. The others throw a SimError whose message is the path, a colon and the errno text,
 * with status 1 for writes and 2 for appends. write_file_atomic builds on write_file, which builds
 * on write_all.
 */
#include "files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "sim_error.h"

namespace vxsim {

std::string errno_text(int err) {
    return std::strerror(err);
}

// An empty file gives an empty string; nullopt comes only from a failed open.
std::optional<std::string> read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

namespace {

// write() may take fewer bytes than asked, so the loop drops what was written and sends the rest,
// retrying on EINTR. fd is closed before throwing, so callers must not close it on that path.
void write_all(int fd, std::string_view data, const fs::path& path) {
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            int err = errno;
            ::close(fd);
            throw SimError(path.string() + ": " + errno_text(err), 1);
        }
        data.remove_prefix(static_cast<size_t>(n));
    }
}

}  // namespace

void write_file(const fs::path& path, std::string_view data, unsigned mode) {
    // A new file holds 0600 until fchmod; O_TRUNC empties an existing one.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) throw SimError(path.string() + ": " + errno_text(errno), 1);
    write_all(fd, data, path);
    // fchmod, not the open mode: the umask must not change what the world holds.
    if (::fchmod(fd, static_cast<mode_t>(mode)) != 0) {
        int err = errno;
        ::close(fd);
        throw SimError(path.string() + ": " + errno_text(err), 1);
    }
    ::close(fd);
}

void write_file_atomic(const fs::path& path, std::string_view data) {
    fs::path tmp = path;
    // For pid 4711 the temporary is "<path>.tmp.4711" beside the target, so rename() swaps in the
    // whole new content in one step.
    tmp += ".tmp." + std::to_string(::getpid());
    write_file(tmp, data, 0644);
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        int err = errno;
        ::unlink(tmp.c_str());
        throw SimError(path.string() + ": " + errno_text(err), 1);
    }
}

long long append_line(const fs::path& path, std::string_view line) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) throw SimError(path.string() + ": " + errno_text(errno), 2);
    ssize_t n;
    do {
        n = ::write(fd, line.data(), line.size());
    } while (n < 0 && errno == EINTR);
    // A short write leaves errno unset, so it is reported as EIO.
    if (n != static_cast<ssize_t>(line.size())) {
        int err = n < 0 ? errno : EIO;
        ::close(fd);
        throw SimError(path.string() + ": " + errno_text(err), 2);
    }
    // With O_APPEND the offset after write() is the end of this very write,
    // whatever other processes appended before it.
    off_t end = ::lseek(fd, 0, SEEK_CUR);
    ::close(fd);
    return static_cast<long long>(end);
}

bool exists_no_follow(const fs::path& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace vxsim
