#include "progress_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace vx {
namespace {

constexpr std::uint64_t kFirstReadSize = 64 * 1024;

// A log file's bytes. One range can be fetched ahead in a single read; what
// lies inside it is handed out without reading again.
class FileBytes : public LogBytes {
  public:
    explicit FileBytes(int fd) : fd_(fd) {}

    bool fetch(std::uint64_t begin, std::uint64_t end) {
        fetchedBegin_ = begin;
        fetchedEnd_ = begin;
        if (!readInto(fetched_, begin, end)) return false;
        fetchedEnd_ = end;
        return true;
    }

    std::optional<std::string_view> range(std::uint64_t begin, std::uint64_t end) override {
        if (begin >= fetchedBegin_ && end <= fetchedEnd_)
            return std::string_view(fetched_).substr(begin - fetchedBegin_, end - begin);
        if (!readInto(other_, begin, end)) return std::nullopt;
        return std::string_view(other_);
    }

    std::uint64_t holeStart(std::uint64_t floor, std::uint64_t end) override {
        // Whether [from, end) holds no data; the first such `from` is found
        // by halving, a few dozen seeks for a file of any size.
        const auto emptyFrom = [this, end](std::uint64_t from) {
            const off_t data = ::lseek(fd_, static_cast<off_t>(from), SEEK_DATA);
            if (data < 0) return errno == ENXIO;
            return static_cast<std::uint64_t>(data) >= end;
        };
        if (end <= floor || !emptyFrom(end - 1)) return end;
        if (emptyFrom(floor)) return floor;
        std::uint64_t data = floor;     // [data, end) holds data
        std::uint64_t empty = end - 1;  // [empty, end) holds none
        while (empty - data > 1) {
            const std::uint64_t middle = data + (empty - data) / 2;
            (emptyFrom(middle) ? empty : data) = middle;
        }
        return empty;
    }

  private:
    bool readInto(std::string& buffer, std::uint64_t begin, std::uint64_t end) {
        buffer.resize(end - begin);
        char* into = buffer.data();
        std::size_t size = buffer.size();
        auto offset = static_cast<off_t>(begin);
        while (size > 0) {
            const ssize_t n = ::pread(fd_, into, size, offset);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;  // shrank under us
            into += n;
            size -= static_cast<std::size_t>(n);
            offset += n;
        }
        return true;
    }

    int fd_;
    std::string fetched_;
    std::uint64_t fetchedBegin_ = 0;
    std::uint64_t fetchedEnd_ = 0;
    std::string other_;
};

}  // namespace

void ProgressLog::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    stamp_.reset();
}

std::optional<std::string> ProgressLog::answer(const std::string& path) {
    const timespec readStart = clock_();
    struct stat st {};
    FileStamp stamp;
    if (fd_ >= 0) {
        // Still the log that is held open, and has it changed? One stat tells.
        if (::stat(path.c_str(), &st) != 0) {
            close();
            return std::nullopt;
        }
        if (!S_ISREG(st.st_mode)) {
            close();
            return std::string();
        }
        stamp = FileStamp::of(st);
        if (!stamp_->sameFile(stamp)) {
            close();
        } else if (*stamp_ == stamp && settledBefore(*stamp_, readStart_)) {
            return summary_.answer;
        }
    }
    if (fd_ < 0) {
        // Non-blocking: a FIFO in the log's place must not hang the tick. The
        // log lies in /tmp: it is never read through a link.
        fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
        if (fd_ < 0) {
            if (::stat(path.c_str(), &st) != 0) return std::nullopt;
            return std::string();  // there, but unreadable
        }
        if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
            close();
            return std::string();
        }
        stamp = FileStamp::of(st);
    }

    const auto size = static_cast<std::uint64_t>(stamp.size);
    const bool grown = stamp_ && size >= summary_.size;  // stamp_ is the same file's
    if (!grown) summary_ = {};
    FileBytes bytes(fd_);
    const std::uint64_t from =
        std::max(size - std::min(size, kFirstReadSize), extensionReadsFrom(summary_));
    bool ok = bytes.fetch(std::min(from, size), size);
    if (ok && grown && !continuesSummary(summary_, bytes)) summary_ = {};
    ok = ok && extendSummary(summary_, bytes, size);
    if (!ok) {
        // Cut short while being read: read afresh next time.
        close();
        summary_ = {};
        return std::string();
    }
    stamp_ = stamp;
    readStart_ = readStart;
    return summary_.answer;
}

std::string progressPipelineOutput(const std::string& logPath) {
    return ProgressLog().answer(logPath).value_or("");
}

}  // namespace vx
