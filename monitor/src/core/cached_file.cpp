/*
 * CachedFile re-reads a file only when its stamp differs from the one kept with the contents, or
 * when settledBefore does not hold against the earlier read's start. CachedMarker likewise
 * rewrites only when the lstat stamp, the text or the file type no longer match.
 */
#include "cached_file.h"

namespace vx {

const CachedFile::Contents& CachedFile::read(const FileManager& fm, const std::string& path,
                                             std::size_t limit) {
    // Read before the stat and kept as this read's start time.
    const timespec readStart = clock_();
    const auto stamp = fm.stampOf(path);
    // A missing file clears the cache, so the next call after it returns reads afresh.
    if (!stamp) {
        stamp_.reset();
        contents_ = {};
        return contents_;
    }
    if (stamp_ && *stamp_ == *stamp && settledBefore(*stamp_, readStart_)) return contents_;
    contents_ = {true, fm.contentsAtPath(path, limit)};
    stamp_ = stamp;
    readStart_ = readStart;
    return contents_;
}

void CachedMarker::write(const FileManager& fm, const std::string& path,
                         std::string_view asciiText) {
    if (!fm.mayUse(path)) {
        stamp_.reset();
        return;
    }
    const timespec checkStart = clock_();
    // lstat: the marker is never written through a link, so a link in its
    // place must not pass for it either.
    const auto stamp = lstatStamp(path.c_str());
    if (stamp && stamp_ && *stamp_ == *stamp && settledBefore(*stamp_, checkStart_) &&
        text_ == asciiText && S_ISREG(stamp->mode))
        return;
    // Cleared first, so a failed write leaves no stamp that would skip the next attempt.
    stamp_.reset();
    if (!fm.writeMarker(path, asciiText)) return;
    stamp_ = lstatStamp(path.c_str());
    checkStart_ = checkStart;
    text_ = asciiText;
}

}  // namespace vx
