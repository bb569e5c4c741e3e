#include "progress_reader.h"

#include <algorithm>
#include <vector>

namespace vx {
namespace {

constexpr std::uint64_t kBlockSize = 64 * 1024;
constexpr std::size_t kTailSize = 32;

// Hands out the lines of [floor, end) of a log from the last to the first,
// reading blocks backwards. floor is the start of a line. A line is given
// without its line end, with the offset where it begins.
class ReverseLines {
  public:
    ReverseLines(LogBytes& bytes, std::uint64_t floor, std::uint64_t end)
        : bytes_(bytes), floor_(floor), blockBegin_(end), unreadEnd_(end) {}

    // For a range that ends with a line end: the line before it comes first.
    // Only before the first line is taken.
    void dropLineEnd() { blockBegin_ = --unreadEnd_; }

    // False past the floor or when a read failed.
    bool previous(std::string& line, std::uint64_t& start) {
        if (exhausted_ || failed_) return false;
        std::vector<std::string> pieces;  // newest first, when a line spans blocks
        for (;;) {
            const std::string_view unread = block_.substr(0, unreadEnd_ - blockBegin_);
            const std::size_t newline = unread.rfind('\n');
            if (newline != std::string_view::npos) {
                start = blockBegin_ + newline + 1;
                unreadEnd_ = blockBegin_ + newline;
                return join(unread.substr(newline + 1), pieces, line);
            }
            if (blockBegin_ == floor_) {
                start = floor_;
                exhausted_ = true;
                return join(unread, pieces, line);
            }
            if (!unread.empty()) pieces.emplace_back(unread);
            if (!loadBlockBefore()) return false;
        }
    }

    bool failed() const { return failed_; }

  private:
    static bool join(std::string_view first, const std::vector<std::string>& pieces,
                     std::string& line) {
        line.assign(first);
        for (auto it = pieces.rbegin(); it != pieces.rend(); ++it) line += *it;
        return true;
    }

    bool loadBlockBefore() {
        const std::uint64_t begin =
            std::max(floor_, blockBegin_ - std::min(kBlockSize, blockBegin_));
        const auto block = bytes_.range(begin, blockBegin_);
        if (!block) {
            failed_ = true;
            return false;
        }
        block_ = *block;
        unreadEnd_ = blockBegin_;
        blockBegin_ = begin;
        return true;
    }

    LogBytes& bytes_;
    std::uint64_t floor_;
    std::string_view block_;    // the log's bytes from blockBegin_
    std::uint64_t blockBegin_;  //
    std::uint64_t unreadEnd_;   // lines before this are still to come
    bool exhausted_ = false;
    bool failed_ = false;
};

std::optional<LineVerdict> verdictOf(std::string_view line) {
    if (isProgressReport(line))
        return LineVerdict{LineVerdict::Kind::Progress, progressFields(line)};
    if (isItemHeader(line)) return LineVerdict{LineVerdict::Kind::Header, {}};
    return std::nullopt;
}

// The newest decisive line of [floor, end), end being just after a line end.
std::optional<std::optional<LineVerdict>> newestVerdictIn(LogBytes& bytes, std::uint64_t floor,
                                                          std::uint64_t end) {
    if (end <= floor) return std::optional<LineVerdict>();
    ReverseLines lines(bytes, floor, end);
    lines.dropLineEnd();
    std::string line;
    std::uint64_t start = 0;
    while (lines.previous(line, start)) {
        if (auto verdict = verdictOf(line)) return verdict;
    }
    if (lines.failed()) return std::nullopt;
    return std::optional<LineVerdict>();
}

bool resolveBeforeLast(ProgressLogSummary& s, LogBytes& bytes) {
    if (s.beforeLast) return true;
    const auto found = newestVerdictIn(bytes, s.pendingFrom, s.lastLineStart);
    if (!found) return false;
    s.beforeLast = found->value_or(s.pendingFallback);
    return true;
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

class TextBytes : public LogBytes {
  public:
    explicit TextBytes(std::string_view text) : text_(text) {}
    std::optional<std::string_view> range(std::uint64_t begin, std::uint64_t end) override {
        return text_.substr(begin, end - begin);
    }

  private:
    std::string_view text_;
};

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

std::uint64_t extensionReadsFrom(const ProgressLogSummary& s) {
    const std::uint64_t floor = s.lineStart > 0 ? s.lastLineStart : 0;
    return std::min<std::uint64_t>(floor, s.size - s.tail.size());
}

bool continuesSummary(const ProgressLogSummary& s, LogBytes& bytes) {
    if (s.tail.empty()) return true;
    const auto tail = bytes.range(s.size - s.tail.size(), s.size);
    return tail && *tail == s.tail;
}

bool extendSummary(ProgressLogSummary& s, LogBytes& bytes, std::uint64_t newSize) {
    if (newSize == 0) {
        s = {};
        return true;
    }
    // Lines before the old last complete line are summed up in s; that line
    // is read again because a new unfinished line may have to be glued to it.
    const bool hadLines = s.lineStart > 0;
    const std::uint64_t floor = hadLines ? s.lastLineStart : 0;
    const auto lastByte = bytes.range(newSize - 1, newSize);
    if (!lastByte) return false;
    const bool endsWithLineEnd = lastByte->front() == '\n';

    ReverseLines lines(bytes, floor, newSize);
    std::string unfinished;
    std::uint64_t unfinishedStart = newSize;
    if (endsWithLineEnd) {
        lines.dropLineEnd();
    } else if (!lines.previous(unfinished, unfinishedStart)) {
        return false;
    }
    std::string newest;
    std::uint64_t newestStart = 0;
    const bool haveComplete = lines.previous(newest, newestStart);
    if (lines.failed()) return false;

    ProgressLogSummary next;
    next.size = newSize;
    next.lineStart = unfinishedStart;
    if (!haveComplete) {
        next.beforeLast = LineVerdict{};
    } else if (hadLines && newestStart < s.lineStart) {
        // No line was completed: the old last line is still the last one.
        next.lastLineStart = s.lastLineStart;
        next.latest = s.latest;
        next.beforeLast = s.beforeLast;
        next.pendingFrom = s.pendingFrom;
        next.pendingFallback = s.pendingFallback;
    } else {
        // New complete lines from s.lineStart on; before them, s.latest holds.
        next.lastLineStart = newestStart;
        next.pendingFrom = s.lineStart;
        next.pendingFallback = s.latest;
        if (auto verdict = verdictOf(newest)) {
            next.latest = std::move(*verdict);  // the lines before it only when needed
        } else {
            std::string line;
            std::uint64_t start = 0;
            std::optional<LineVerdict> found;
            while (!found && lines.previous(line, start) && !(hadLines && start < s.lineStart))
                found = verdictOf(line);
            if (lines.failed()) return false;
            next.beforeLast = found.value_or(s.latest);
            next.latest = *next.beforeLast;
        }
    }

    if (endsWithLineEnd) {
        next.answer = next.latest.answer();
    } else {
        // Reversed, the unfinished last line has no line end of its own: it
        // runs straight into the line before it.
        unfinished += newest;
        if (const auto verdict = verdictOf(unfinished)) {
            next.answer = verdict->answer();
        } else {
            if (!resolveBeforeLast(next, bytes)) return false;
            next.answer = next.beforeLast->answer();
        }
    }

    const std::uint64_t tailSize = std::min<std::uint64_t>(kTailSize, newSize);
    const auto tail = bytes.range(newSize - tailSize, newSize);
    if (!tail) return false;
    next.tail.assign(*tail);
    s = std::move(next);
    return true;
}

std::string progressPipelineOutputOfText(std::string_view logText) {
    TextBytes bytes(logText);
    ProgressLogSummary summary;
    extendSummary(summary, bytes, logText.size());
    return summary.answer;
}

}  // namespace vx
