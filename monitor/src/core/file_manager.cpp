#include "file_manager.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <ctime>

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

namespace {

const char* kindOf(mode_t mode) {
    if (S_ISLNK(mode)) return "a symbolic link";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISDIR(mode)) return "a folder";
    return "not a regular file";
}

std::optional<ExistenceCache::Entry> lstatEntry(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
    return ExistenceCache::Entry{st.st_mode, st.st_uid};
}

// A name for a marker's fresh file beside it, unlikely to be taken.
std::string temporaryName(const std::string& path) {
    static std::uint64_t counter = 0;
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    const std::uint64_t mixed = (static_cast<std::uint64_t>(now.tv_nsec) << 20) ^
                                static_cast<std::uint64_t>(now.tv_sec) ^
                                (++counter * 0x9E3779B97F4A7C15u);
    char suffix[40];
    std::snprintf(suffix, sizeof suffix, ".%ld.%016llx", static_cast<long>(::getpid()),
                  static_cast<unsigned long long>(mixed));
    const std::size_t nameStart = path.rfind('/') + 1;  // 0 without a "/"
    return path.substr(0, nameStart) + "." + path.substr(nameStart) + suffix;
}

bool writeAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

bool FileManager::accepts(const std::string& path,
                          const std::optional<ExistenceCache::Entry>& seen) const {
    if (seen && S_ISREG(seen->mode) && (seen->owner == 0 || seen->owner == user_)) {
        if (!refused_.empty()) refused_.erase(path);
        return true;
    }
    if (!seen) {
        if (!refused_.empty()) refused_.erase(path);
        return false;
    }
    if (refused_.insert(path).second) {
        const std::string what = S_ISREG(seen->mode)
                                     ? "a file of user " + std::to_string(seen->owner)
                                     : std::string(kindOf(seen->mode));
        const std::string line = "VXMonitor: \"" + path + "\" is " + what +
                                 ", not a file of this user or root: left alone";
        if (log_) {
            log_(line);
        } else {
            std::fprintf(stderr, "%s\n", line.c_str());
        }
    }
    return false;
}

bool FileManager::accepts(const std::string& path, const struct stat& st) const {
    return accepts(path, ExistenceCache::Entry{st.st_mode, st.st_uid});
}

bool FileManager::fileExistsAtPath(const std::string& path) const {
    if (!mayUse(path)) return false;
    if (!guards(path)) return existence_.exists(path);
    return accepts(path, existence_.entry(path));
}

std::optional<FileStamp> FileManager::stampOf(const std::string& path) const {
    if (!mayUse(path)) return std::nullopt;
    if (!guards(path)) return statStamp(path.c_str());
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        accepts(path, std::nullopt);
        return std::nullopt;
    }
    if (!accepts(path, st)) return std::nullopt;
    return FileStamp::of(st);
}

std::optional<std::string> FileManager::contentsAtPath(const std::string& path,
                                                       std::size_t limit) const {
    if (!mayUse(path)) return std::nullopt;
    const bool guarded = guards(path);
    // What is refused is not even opened: opening a device can act on it.
    if (guarded && !accepts(path, lstatEntry(path))) return std::nullopt;
    // Non-blocking, and only regular files: a FIFO put under a file's name
    // between the look and the open must not hang the tick either.
    const int fd = ::open(
        path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (guarded ? O_NOFOLLOW : 0));
    if (fd < 0) return std::nullopt;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || (guarded ? !accepts(path, st) : !S_ISREG(st.st_mode))) {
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

// Whether the regular file `seen` (by lstat) is still at path and holds
// exactly text.
bool holdsAlready(const std::string& path, const struct stat& seen, std::string_view text) {
    if (!S_ISREG(seen.st_mode) || static_cast<std::size_t>(seen.st_size) != text.size())
        return false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    bool same = ::fstat(fd, &st) == 0 && st.st_dev == seen.st_dev && st.st_ino == seen.st_ino &&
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

bool FileManager::writeMarker(const std::string& path, std::string_view asciiText,
                              WriteFailure* failure) const {
    const auto fail = [failure](WriteFailure::Kind kind, int error = 0) {
        if (failure) *failure = {kind, error};
        return false;
    };
    if (!mayUse(path)) return fail(WriteFailure::Kind::FolderUnusable);
    const bool guarded = guards(path);
    struct stat st {};
    const bool present = ::lstat(path.c_str(), &st) == 0;
    if (guarded && present && !accepts(path, st)) return fail(WriteFailure::Kind::NameTaken);
    if (guarded && !present) accepts(path, std::nullopt);  // the name is free again
    // A marker rewritten every tick mostly holds its text already: then it is
    // not written again, which would cost a file and a rename per tick.
    if (present && holdsAlready(path, st, asciiText)) return true;

    existence_.changed(path);
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
        temporary = temporaryName(path);
        // O_EXCL: a fresh file, never whatever someone put under that name.
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return fail(WriteFailure::Kind::SystemError, errno);
    }
    if (fd < 0) return fail(WriteFailure::Kind::SystemError, EEXIST);
    WriteFailure why;
    errno = 0;
    bool ok = writeAll(fd, asciiText);
    if (!ok) why = {WriteFailure::Kind::SystemError, errno != 0 ? errno : EIO};
    // A full disk may show only when the file is closed.
    if (::close(fd) != 0 && ok) {
        ok = false;
        why = {WriteFailure::Kind::SystemError, errno};
    }
    // The name may have been taken since the look above. In a sticky folder
    // the rename over another user's entry fails by itself, but not where the
    // monitor may replace anything (its own folder, or running as root).
    if (ok && guarded && ::lstat(path.c_str(), &st) == 0 && !accepts(path, st)) {
        ok = false;
        why = {WriteFailure::Kind::NameTaken, 0};
    }
    if (ok && ::rename(temporary.c_str(), path.c_str()) != 0) {
        ok = false;
        why = {WriteFailure::Kind::SystemError, errno};
    }
    if (!ok) {
        ::unlink(temporary.c_str());
        if (failure) *failure = why;
    }
    return ok;
}

bool FileManager::removeItemAtPath(const std::string& path) const {
    if (!mayUse(path)) return false;
    if (guards(path) && !accepts(path, lstatEntry(path))) return false;
    existence_.changed(path);
    // unlink never follows a link: one that passes here (outside the guarded
    // folder) goes, its target stays.
    return ::unlink(path.c_str()) == 0;
}

}  // namespace vx
