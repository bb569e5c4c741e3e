// The file operations of the monitor: existence tests, whole-file reads,
// marker writes and removals. Failures are answered, never reported.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <string_view>

#include "existence_cache.h"

namespace vx {

class FileManager {
  public:
    static constexpr std::size_t kWholeFile = static_cast<std::size_t>(-1);
    // What is read of the small files that anyone may write (status, item,
    // markers, pid files): no real one comes near it.
    static constexpr std::size_t kSmallFile = 4096;

    // The work folder lies in /tmp, where anyone may create it before the
    // engine does, or put a link in its place. Below `folder` (ending with
    // "/") files are touched only while it is a real folder, not a link, owned
    // by root or by `user`; otherwise they count as missing and nothing is
    // written or removed there. Files there are never read through a link.
    void guardFolder(std::string folder, uid_t user = ::geteuid());
    // Whether path is outside the guarded folder, or that folder is trusted now.
    bool mayUse(const std::string& path) const;

    // Follows symbolic links, as every existence test of the monitor does.
    bool fileExistsAtPath(const std::string& path) const;
    // The whole file, or its first `limit` bytes; nothing when it cannot be
    // opened or read.
    std::optional<std::string> contentsAtPath(const std::string& path,
                                              std::size_t limit = kWholeFile) const;
    // The whole file, or its first `limit` bytes, as UTF-8 text (ASCII text),
    // trimmed of white space and line ends; nothing when it is missing, unreadable or not in that encoding.
    std::optional<std::string> utf8TextAtPath(const std::string& path,
                                              std::size_t limit = kWholeFile) const;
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
        explicit Tick(const FileManager& fm) : fm_(fm) { fm_.beginTick(); }
        ~Tick() { fm_.endTick(); }
        Tick(const Tick&) = delete;
        Tick& operator=(const Tick&) = delete;

      private:
        const FileManager& fm_;
    };

  private:
    bool guards(const std::string& path) const;
    void beginTick() const;
    void endTick() const;

    mutable ExistenceCache existence_;
    std::string guarded_;
    uid_t user_ = 0;
    mutable int tickDepth_ = 0;
    // Within a tick the folder is looked at once.
    mutable std::optional<bool> trustedInTick_;
};

}  // namespace vx
