/*
 * Turns stat results into FileStamps and decides when a stamp can be trusted. statStamp and
 * lstatStamp make the system call and give nothing when it fails. Two stamps are equal only when
 * device, inode, mode, size and both times match to the nanosecond. settledBefore takes the later
 * of the modification and change times, adds a two-second margin, and needs the result to fall
 * strictly before the moment the read began.
 */
#include "file_stamp.h"

namespace vx {
namespace {

constexpr time_t kSettleSeconds = 2;

// Orders by seconds first and uses nanoseconds only to break a tie.
bool operator<(const timespec& a, const timespec& b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

timespec changeTime(const struct stat& st) {
#ifdef __APPLE__
    return st.st_ctimespec;
#else
    return st.st_ctim;
#endif
}

}  // namespace

bool sameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

timespec modificationTime(const struct stat& st) {
#ifdef __APPLE__
    return st.st_mtimespec;
#else
    return st.st_mtim;
#endif
}

FileStamp FileStamp::of(const struct stat& st) {
    FileStamp stamp;
    stamp.device = st.st_dev;
    stamp.inode = st.st_ino;
    stamp.mode = st.st_mode;
    stamp.size = st.st_size;
    stamp.modified = modificationTime(st);
    stamp.changed = changeTime(st);
    return stamp;
}

bool FileStamp::operator==(const FileStamp& other) const {
    return sameFile(other) && mode == other.mode && size == other.size &&
           sameTime(modified, other.modified) && sameTime(changed, other.changed);
}

std::optional<FileStamp> statStamp(const char* path) {
    struct stat st {};
    if (::stat(path, &st) != 0) return std::nullopt;
    return FileStamp::of(st);
}

std::optional<FileStamp> lstatStamp(const char* path) {
    struct stat st {};
    if (::lstat(path, &st) != 0) return std::nullopt;
    return FileStamp::of(st);
}

timespec systemWallClock() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return now;
}

bool settledBefore(const FileStamp& stamp, timespec readStart) {
    // Example: modified at 100.5 s and changed at 101.2 s give 103.2 s once settled, so a read
    // starting at exactly 103.2 s is not settled and one at 103.3 s is.
    const timespec& latest = stamp.modified < stamp.changed ? stamp.changed : stamp.modified;
    timespec settled = latest;
    settled.tv_sec += kSettleSeconds;
    return settled < readStart;
}

}  // namespace vx
