// The file operations of the monitor: existence tests, whole-file reads,
// marker writes and removals. Failures are answered, never reported.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "existence_cache.h"

namespace vx {

class FileManager {
  public:
    // Follows symbolic links, as every existence test of the monitor does.
    bool fileExistsAtPath(const std::string& path) const;
    // The whole file; nothing when it cannot be opened or read.
    std::optional<std::string> contentsAtPath(const std::string& path) const;
    // Whole file as UTF-8 text (ASCII text), trimmed of white space and line
    // ends; nothing when it is missing, unreadable or not in that encoding.
    std::optional<std::string> utf8TextAtPath(const std::string& path) const;
    // Writes a marker, not atomically; one that already holds the text is left
    // as it is. The work folder lies in /tmp, where
    // anyone may plant a symbolic link under a marker's name: such a link is
    // never followed, and the write then fails.
    bool writeMarker(const std::string& path, std::string_view asciiText) const;
    bool removeItemAtPath(const std::string& path) const;

    // A polling tick: while it lasts, existence tests of files in the same
    // folder share one look at the folder (existence_cache.h).
    class Tick {
      public:
        explicit Tick(const FileManager& fm) : fm_(fm) { fm_.existence_.beginTick(); }
        ~Tick() { fm_.existence_.endTick(); }
        Tick(const Tick&) = delete;
        Tick& operator=(const Tick&) = delete;

      private:
        const FileManager& fm_;
    };

  private:
    mutable ExistenceCache existence_;
};

}  // namespace vx
