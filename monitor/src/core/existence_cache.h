// Existence tests of the engine's files during a polling tick, answered from
// what the tick learnt of their folder. A folder's modification time changes
// whenever an entry is added, removed or renamed, so while a folder has not
// changed (and had been still for a while, see file_stamp.h) it holds the
// entries it held before: one stat of the folder per tick stands for the
// tests of all its files. An entry's type and owner change only when it is
// replaced (which changes its folder) or by root. Symbolic links are always
// followed afresh, since what they point at can change without their folder
// changing.
//
// Within a tick each folder is looked at once, so changes other processes
// make during the tick show at the next one; changes made through the
// monitor's own FileManager show at once. Outside a tick every test is a
// plain stat.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <unordered_map>

#include "file_stamp.h"

namespace vx {

class ExistenceCache {
  public:
    explicit ExistenceCache(WallClock clock = systemWallClock) : clock_(std::move(clock)) {}

    // What lstat tells of a path, as far as the tests of the monitor need it.
    struct Entry {
        mode_t mode = 0;
        uid_t owner = 0;
    };

    // As stat(path) == 0.
    bool exists(const std::string& path);
    // As lstat(path): nothing when it fails.
    std::optional<Entry> entry(const std::string& path);
    // path (or an entry beside it) was created, removed or replaced by us.
    void changed(const std::string& path);

    void beginTick() { ++tickDepth_; }
    void endTick();

  private:
    struct Folder {
        FileStamp stamp;
        bool known = false;     // stamp holds the folder's stamp
        bool trusted = false;   // the folder had been still: entries can be kept
        bool lookedAt = false;  // in this tick
        // name → what lstat told, nothing for a missing entry
        std::unordered_map<std::string, std::optional<Entry>> entries;
    };
    Folder& lookAt(const std::string& folder);

    WallClock clock_;
    int tickDepth_ = 0;
    std::unordered_map<std::string, Folder> folders_;
};

}  // namespace vx
