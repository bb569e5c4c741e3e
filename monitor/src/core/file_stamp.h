// What stat tells about a file, used to tell whether it may have changed since
// it was last read, so that a tick need not read it again.
//
// Equal stamps alone prove nothing: a file rewritten with the same size within
// one tick of the file system's clock keeps its times. A stamp is trusted only
// when the file had not changed for a while before it was read (the way
// version-control indexes handle "racily clean" files): any later change then
// gives it a newer modification or change time.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <ctime>
#include <functional>
#include <optional>

namespace vx {

struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    mode_t mode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};

    static FileStamp of(const struct stat& st);
    bool sameFile(const FileStamp& other) const {
        return device == other.device && inode == other.inode;
    }
    bool operator==(const FileStamp& other) const;
};

// Whether two file times are the same to the nanosecond.
bool sameTime(const timespec& a, const timespec& b);

// The modification time that stat reports (its field is named differently on macOS).
timespec modificationTime(const struct stat& st);

// stat and lstat as stamps; nothing when the call fails.
std::optional<FileStamp> statStamp(const char* path);
std::optional<FileStamp> lstatStamp(const char* path);

// The wall clock that file times come from. Tests put it ahead to make every
// file look settled.
using WallClock = std::function<timespec()>;
timespec systemWallClock();

// Whether a file with this stamp, read at readStart (taken before the stat
// and the read), had been still for long enough that any later change shows
// in its stamp. The margin covers file systems whose times are as coarse as
// a second or two.
bool settledBefore(const FileStamp& stamp, timespec readStart);

}  // namespace vx
