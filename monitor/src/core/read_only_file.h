// A file opened for reading, closed on every way out.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <string>

namespace vx {

class ReadOnlyFile {
  public:
    // Non-blocking: a FIFO planted under a log's name must not hang the
    // interface. fd() is negative when the open failed.
    explicit ReadOnlyFile(const std::string& path)
        : fd_(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {}
    ~ReadOnlyFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
    int fd() const { return fd_; }

  private:
    int fd_;
};

}  // namespace vx
