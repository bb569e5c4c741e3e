#include "file_manager.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "text.h"

namespace vx {

void FileManager::guardFolder(std::string folder, uid_t user) {
    guarded_ = std::move(folder);
    user_ = user;
    trustedInTick_.reset();
}

bool FileManager::guards(const std::string& path) const {
    return !guarded_.empty() && path.starts_with(guarded_);
}

bool FileManager::mayUse(const std::string& path) const {
    if (!guards(path)) return true;
    if (trustedInTick_) return *trustedInTick_;
    struct stat st {};
    const std::string folder = guarded_.substr(0, guarded_.size() - 1);
    const bool trusted = ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
                         (st.st_uid == 0 || st.st_uid == user_);
    if (tickDepth_ > 0) trustedInTick_ = trusted;
    return trusted;
}

void FileManager::beginTick() const {
    existence_.beginTick();
    ++tickDepth_;
}

void FileManager::endTick() const {
    existence_.endTick();
    if (--tickDepth_ == 0) trustedInTick_.reset();
}

bool FileManager::fileExistsAtPath(const std::string& path) const {
    return mayUse(path) && existence_.exists(path);
}

std::optional<std::string> FileManager::contentsAtPath(const std::string& path,
                                                       std::size_t limit) const {
    if (!mayUse(path)) return std::nullopt;
    // Non-blocking, and only regular files: the engine's folders are in /tmp,
    // where a FIFO planted under a file's name would otherwise hang the tick.
    const int fd =
        ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | (guards(path) ? O_NOFOLLOW : 0));
    if (fd < 0) return std::nullopt;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    std::string data;
    char buffer[16384];
    while (data.size() < limit) {
        const ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, limit - data.size()));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        data.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return data;
}

std::optional<std::string> FileManager::utf8TextAtPath(const std::string& path,
                                                       std::size_t limit) const {
    auto data = contentsAtPath(path, limit);
    if (!data || !isValidUtf8(*data)) return std::nullopt;
    return trimmed(*data);
}

namespace {

// Whether path is a regular file (not a link) that holds exactly text.
bool holdsAlready(const std::string& path, std::string_view text) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    bool same = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                static_cast<std::size_t>(st.st_size) == text.size();
    if (same && !text.empty()) {
        std::string data(text.size(), '\0');
        same = ::pread(fd, data.data(), data.size(), 0) == static_cast<ssize_t>(data.size()) &&
               data == text;
    }
    ::close(fd);
    return same;
}

}  // namespace

bool FileManager::writeMarker(const std::string& path, std::string_view asciiText) const {
    // A marker rewritten every tick mostly holds its text already. Truncating
    // a file that has data makes some file systems (ext4) flush it on close,
    // which costs milliseconds per tick.
    if (!mayUse(path)) return false;
    if (holdsAlready(path, asciiText)) return true;
    existence_.changed(path);
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    bool ok = true;
    while (!asciiText.empty()) {
        const ssize_t n = ::write(fd, asciiText.data(), asciiText.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        asciiText.remove_prefix(static_cast<std::size_t>(n));
    }
    return ::close(fd) == 0 && ok;
}

bool FileManager::removeItemAtPath(const std::string& path) const {
    if (!mayUse(path)) return false;
    existence_.changed(path);
    return ::unlink(path.c_str()) == 0;
}

}  // namespace vx
