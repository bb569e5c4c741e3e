// The file operations of the monitor: existence tests, whole-file reads,
// marker writes and removals. Failures are answered, never reported.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "existence_cache.h"
#include "file_stamp.h"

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
    // written or removed there.
    //
    // The folder is commonly world-writable with the sticky bit (1777), so
    // anyone may take a file's name there with a FIFO, a device, a link or a
    // file of their own. Only a regular file owned by root or by `user`
    // counts there: anything else under a name is left alone (not opened,
    // written, replaced or removed), reported once through the log for as
    // long as it stays, and the file counts as missing.
    void guardFolder(std::string folder, uid_t user = ::geteuid());
    // Whether path is outside the guarded folder, or that folder is trusted now.
    bool mayUse(const std::string& path) const;
    // Where refusals are reported, one line each; standard error by default.
    void setLog(std::function<void(const std::string&)> log) { log_ = std::move(log); }

    // Follows symbolic links, as every existence test of the monitor does,
    // except in the guarded folder.
    bool fileExistsAtPath(const std::string& path) const;
    // The file's stamp, following links; in the guarded folder that of the
    // regular file of root or the user there. Nothing when there is none.
    std::optional<FileStamp> stampOf(const std::string& path) const;
    // The whole file, or its first `limit` bytes; nothing when it cannot be
    // opened or read.
    std::optional<std::string> contentsAtPath(const std::string& path,
                                              std::size_t limit = kWholeFile) const;
    // The whole file, or its first `limit` bytes, as UTF-8 text (ASCII text),
    // trimmed of white space and line ends; nothing when it is missing, unreadable or not in that
    // encoding.
    std::optional<std::string> utf8TextAtPath(const std::string& path,
                                              std::size_t limit = kWholeFile) const;
    // Why a marker could not be written.
    struct WriteFailure {
        enum class Kind {
            FolderUnusable,  // the guarded folder is missing, a link, or another user's
            NameTaken,       // something not the user's own file has the marker's name
            SystemError,     // the system refused: `error` says why (errno)
        };
        Kind kind = Kind::SystemError;
        int error = 0;
    };
    // Writes a marker whole: a fresh file under a temporary name beside it,
    // renamed into its place, so that the marker never holds part of its text
    // and nothing in its place is opened. One that already holds the text is
    // left as it is. Fails where the folder does not let a file be created or
    // renamed there, or (in the guarded folder) the name is not the user's to
    // replace; then `failure`, when given, says why.
    bool writeMarker(const std::string& path, std::string_view asciiText,
                     WriteFailure* failure = nullptr) const;
    // Removes a file (a link itself, not its target); in the guarded folder
    // only the regular file of root or the user.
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
    // For a guarded path: whether what lstat saw there may be used (nothing
    // seen: it may not, and the name is free). Otherwise the refusal is
    // reported, once for as long as the name stays taken.
    bool accepts(const std::string& path, const std::optional<ExistenceCache::Entry>& seen) const;
    bool accepts(const std::string& path, const struct stat& st) const;
    void beginTick() const;
    void endTick() const;

    mutable ExistenceCache existence_;
    std::string guarded_;
    uid_t user_ = 0;
    mutable int tickDepth_ = 0;
    // Within a tick the folder is looked at once.
    mutable std::optional<bool> trustedInTick_;
    std::function<void(const std::string&)> log_;
    mutable std::unordered_set<std::string> refused_;  // names reported as taken
};

}  // namespace vx
