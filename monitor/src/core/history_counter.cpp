#include "history_counter.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "file_stamp.h"
#include "read_only_file.h"

namespace vx {
namespace {

constexpr std::string_view kSuccess = "SUCCESS";
constexpr std::size_t kFileTailBytes = 64;
constexpr std::size_t kReadBlock = 64 * 1024;

}  // namespace

HistoryCounter::HistoryCounter(std::string path) : path_(std::move(path)) {}

HistoryCounts HistoryCounter::current() const {
    return {finishedSuccesses_ + (lineHasSuccess_ ? 1 : 0), lineEnds_};
}

void HistoryCounter::restart() {
    counted_.reset();
    pending_.reset();
    finishedSuccesses_ = 0;
    lineEnds_ = 0;
    lineHasSuccess_ = false;
    lineTail_.clear();
    fileTail_.clear();
}

std::optional<HistoryCounts> HistoryCounter::counts(std::size_t budget) {
    struct stat st {};
    if (::stat(path_.c_str(), &st) != 0) {
        restart();
        return std::nullopt;
    }
    if (!pending_ && counted_ && counted_->device == st.st_dev && counted_->inode == st.st_ino &&
        counted_->size == st.st_size && sameTime(counted_->modified, modificationTime(st)))
        return current();

    const ReadOnlyFile file(path_);
    // What was opened is what gets counted: the log may be replaced meanwhile.
    if (file.fd() < 0 || ::fstat(file.fd(), &st) != 0 || !S_ISREG(st.st_mode)) {
        restart();
        return HistoryCounts{};
    }
    // A count under way goes on while the log is the same file and still
    // holds what it is to count; otherwise it begins anew.
    if (pending_ && (pending_->target.device != st.st_dev || pending_->target.inode != st.st_ino ||
                     st.st_size < pending_->target.size))
        restart();
    if (!pending_) {
        const bool grown = counted_ && counted_->device == st.st_dev &&
                           counted_->inode == st.st_ino && counted_->size < st.st_size;
        const off_t from = grown ? counted_->size : 0;
        if (!grown) restart();
        pending_ =
            Pending{{st.st_dev, st.st_ino, st.st_size, modificationTime(st)}, from, grown, grown};
    }
    switch (countSlice(file.fd(), budget)) {
        case Slice::More:
            return std::nullopt;
        case Slice::Done:
            counted_ = pending_->target;
            pending_.reset();
            return current();
        case Slice::Failed:
            break;
    }
    // Rewritten under the old counts, or cut short while being read: a
    // count that went on from earlier ones begins anew.
    const bool wasGrown = pending_->grown;
    restart();
    if (!wasGrown) return HistoryCounts{};  // cut short or unreadable
    pending_ = Pending{{st.st_dev, st.st_ino, st.st_size, modificationTime(st)}, 0, false, false};
    return counts(budget);
}

HistoryCounter::Slice HistoryCounter::countSlice(int fd, std::size_t budget) {
    Pending& pending = *pending_;
    const off_t to = pending.target.size;
    std::vector<char> buffer(kReadBlock);
    std::size_t read = 0;
    // Read the kept tail again along with the new bytes: it must not have changed.
    if (pending.checkTail) {
        const std::string expectedTail = fileTail_;
        const auto length = static_cast<off_t>(expectedTail.size());
        std::string found(expectedTail.size(), '\0');
        ssize_t n = 0;
        do {
            n = ::pread(fd, found.data(), found.size(), pending.offset - length);
        } while (n < 0 && errno == EINTR);
        if (n != length || found != expectedTail) return Slice::Failed;
        pending.checkTail = false;
    }
    while (pending.offset < to) {
        // Each call gets on by one block at least.
        if (read > 0 && read >= budget) return Slice::More;
        const auto want = static_cast<std::size_t>(
            std::min<off_t>(to - pending.offset, static_cast<off_t>(buffer.size())));
        const ssize_t n = ::pread(fd, buffer.data(), want, pending.offset);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return Slice::Failed;  // an error, or the log shrank while being read
        consume(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
        pending.offset += n;
        read += static_cast<std::size_t>(n);
    }
    return Slice::Done;
}

void HistoryCounter::consume(std::string_view bytes) {
    keepTail(bytes);
    while (!bytes.empty()) {
        const void* found = std::memchr(bytes.data(), '\n', bytes.size());
        const std::size_t lineLength =
            found ? static_cast<std::size_t>(static_cast<const char*>(found) - bytes.data())
                  : bytes.size();
        const std::string_view part = bytes.substr(0, lineLength);
        if (!lineHasSuccess_) {
            // A match may begin in the bytes the line had before.
            std::string joint = lineTail_;
            joint.append(part.substr(0, kSuccess.size() - 1));
            lineHasSuccess_ = joint.find(kSuccess) != std::string::npos ||
                              part.find(kSuccess) != std::string_view::npos;
        }
        if (!found) {
            if (!lineHasSuccess_) {
                lineTail_.append(part);
                if (lineTail_.size() >= kSuccess.size())
                    lineTail_.erase(0, lineTail_.size() - (kSuccess.size() - 1));
            }
            return;
        }
        ++lineEnds_;
        if (lineHasSuccess_) ++finishedSuccesses_;
        lineHasSuccess_ = false;
        lineTail_.clear();
        bytes.remove_prefix(lineLength + 1);
    }
}

void HistoryCounter::keepTail(std::string_view bytes) {
    if (bytes.size() >= kFileTailBytes) {
        fileTail_.assign(bytes.substr(bytes.size() - kFileTailBytes));
        return;
    }
    fileTail_.append(bytes);
    if (fileTail_.size() > kFileTailBytes) fileTail_.erase(0, fileTail_.size() - kFileTailBytes);
}

}  // namespace vx
