// Small engine files read at every tick (status, item) and the marker written
// at every tick ("percent"), touched again only when their stamp says they
// may have changed: one stat or lstat per tick otherwise.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "file_manager.h"
#include "file_stamp.h"

namespace vx {

class CachedFile {
  public:
    explicit CachedFile(WallClock clock = systemWallClock) : clock_(std::move(clock)) {}

    struct Contents {
        bool exists = false;               // as FileManager::fileExistsAtPath
        std::optional<std::string> bytes;  // as FileManager::contentsAtPath
    };
    // Only the file's first `limit` bytes are read.
    const Contents& read(const FileManager& fm, const std::string& path,
                         std::size_t limit = FileManager::kWholeFile);

  private:
    WallClock clock_;
    std::optional<FileStamp> stamp_;
    timespec readStart_{};
    Contents contents_;
};

class CachedMarker {
  public:
    explicit CachedMarker(WallClock clock = systemWallClock) : clock_(std::move(clock)) {}

    // FileManager::writeMarker, skipped while the marker is known to hold the text.
    void write(const FileManager& fm, const std::string& path, std::string_view asciiText);

  private:
    WallClock clock_;
    std::optional<FileStamp> stamp_;  // of the marker when it last held text_
    timespec checkStart_{};
    std::string text_;
};

}  // namespace vx
