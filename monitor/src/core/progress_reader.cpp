#include "progress_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <vector>

namespace vx {
namespace {

constexpr std::size_t kBlockSize = 64 * 1024;

// Source of the log's bytes by offset: a file or a text in memory.
using ReadAt = std::function<bool(char* into, std::size_t size, std::uint64_t offset)>;

// Hands out the lines of a log from its last to its first, reading blocks
// backwards from the end. A line is given without its line end.
class ReverseLines {
  public:
    ReverseLines(ReadAt readAt, std::uint64_t size) : readAt_(std::move(readAt)), end_(size) {}

    // False at the log's start or when a read fails.
    bool previous(std::string& line) {
        if (done_) return false;
        std::vector<std::string> pieces;  // newest first
        for (;;) {
            if (blockBegin_ == blockEnd_ && !loadBlockBefore()) {
                if (failed_) return false;
                done_ = true;  // the log's first line
                break;
            }
            const char* begin = block_.data();
            const char* cursor = begin + (blockEnd_ - blockBegin_);
            const char* newline = nullptr;
            for (const char* p = cursor; p != begin;) {
                if (*--p == '\n') {
                    newline = p;
                    break;
                }
            }
            if (newline) {
                pieces.emplace_back(newline + 1, cursor);
                blockEnd_ = blockBegin_ + std::uint64_t(newline - begin);  // drop the '\n'
                break;
            }
            pieces.emplace_back(begin, cursor);
            blockEnd_ = blockBegin_;
        }
        line.clear();
        for (auto it = pieces.rbegin(); it != pieces.rend(); ++it) line += *it;
        return true;
    }

    // Whether the log ends with a line end (an empty log does too).
    bool endsWithNewline() {
        if (end_ == 0) return true;
        char last = 0;
        if (!readAt_(&last, 1, end_ - 1)) {
            failed_ = done_ = true;
            return true;
        }
        return last == '\n';
    }

    // Skips the line end that closes the log.
    void dropFinalNewline() {
        if (end_ > 0) --end_;
        blockBegin_ = blockEnd_ = end_;
    }

    void startAtEnd() { blockBegin_ = blockEnd_ = end_; }

  private:
    // Loads the block that ends where the unread part ends.
    bool loadBlockBefore() {
        if (blockBegin_ == 0) return false;
        const std::uint64_t size = std::min<std::uint64_t>(kBlockSize, blockBegin_);
        block_.resize(size);
        if (!readAt_(block_.data(), size, blockBegin_ - size)) {
            failed_ = true;
            return false;
        }
        blockEnd_ = blockBegin_;
        blockBegin_ -= size;
        return true;
    }

    ReadAt readAt_;
    std::uint64_t end_;
    std::string block_;
    std::uint64_t blockBegin_ = 0;  // log offsets covered by block_,
    std::uint64_t blockEnd_ = 0;    // up to the unread part's end
    bool done_ = false;
    bool failed_ = false;
};

std::string answerFor(ReadAt readAt, std::uint64_t size) {
    if (size == 0) return {};
    ReverseLines lines(std::move(readAt), size);
    const bool complete = lines.endsWithNewline();
    std::string line;
    std::string next;
    if (complete) {
        lines.dropFinalNewline();
        if (!lines.previous(line)) return {};
    } else {
        lines.startAtEnd();
        // Reversed, the unfinished last line comes first and has no line end
        // of its own: it runs straight into the line before it.
        if (!lines.previous(line)) return {};
        if (lines.previous(next)) line += next;
    }
    for (;;) {
        if (isProgressReport(line)) return progressFields(line);
        if (isItemHeader(line)) return {};
        if (!lines.previous(line)) return {};
    }
}

// The fields of text between separators, counted from 1 as awk does;
// empty past the last one.
std::string_view field(std::string_view text, std::string_view separators, int number) {
    for (int n = 1;; ++n) {
        const std::size_t at = text.find_first_of(separators);
        if (n == number) return text.substr(0, at);
        if (at == std::string_view::npos) return {};
        text.remove_prefix(at + 1);
    }
}

}  // namespace

bool isItemHeader(std::string_view line) {
    constexpr std::string_view dashes = "---";
    constexpr std::string_view label = "Backup Item";
    if (line.size() < 2 * dashes.size() + label.size()) return false;
    if (!line.starts_with(dashes) || !line.ends_with(dashes)) return false;
    const std::string_view middle = line.substr(3, line.size() - 6);
    return middle.find(label) != std::string_view::npos;
}

bool isProgressReport(std::string_view line) {
    if (line.empty() || line[0] != '\r') return false;
    const std::size_t chk = line.find("-chk=", 1);
    return chk != std::string_view::npos && line.find(')', chk + 5) != std::string_view::npos;
}

std::string progressFields(std::string_view progressLine) {
    const std::string_view inParentheses = field(progressLine, "()", 2);
    std::string out(field(inParentheses, "=/", 2));
    out += ' ';
    out += field(inParentheses, "=/", 3);
    out += '\n';
    return out;
}

std::string progressPipelineOutputOfText(std::string_view logText) {
    return answerFor(
        [logText](char* into, std::size_t size, std::uint64_t offset) {
            std::copy_n(logText.data() + offset, size, into);
            return true;
        },
        logText.size());
}

std::string progressPipelineOutput(const std::string& logPath) {
    const int fd = ::open(logPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    struct stat st {};
    std::string answer;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        const auto readAt = [fd](char* into, std::size_t size, std::uint64_t offset) {
            while (size > 0) {
                const ssize_t n = ::pread(fd, into, size, static_cast<off_t>(offset));
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) return false;  // the log shrank under us: answer from what we have
                into += n;
                size -= static_cast<std::size_t>(n);
                offset += static_cast<std::uint64_t>(n);
            }
            return true;
        };
        answer = answerFor(readAt, static_cast<std::uint64_t>(st.st_size));
    }
    ::close(fd);
    return answer;
}

}  // namespace vx
