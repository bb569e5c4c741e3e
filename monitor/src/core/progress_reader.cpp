#include "progress_reader.h"

#include <string.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace vx {
namespace {

constexpr std::uint64_t kBlockSize = 64 * 1024;
constexpr std::size_t kTailSize = 32;

// Where the last line end in text is, or npos: memrchr where the C library
// has it (long lines are searched a word at a time), else a plain search.
std::size_t lastLineEnd(std::string_view text) {
#ifdef __GLIBC__
    const void* at = text.empty() ? nullptr : ::memrchr(text.data(), '\n', text.size());
    return at ? static_cast<std::size_t>(static_cast<const char*>(at) - text.data())
              : std::string_view::npos;
#else
    return text.rfind('\n');
#endif
}

// One line of the log, without its line end. An overlong line is not kept:
// only that it was there, and where it began.
struct Line {
    std::string text;
    std::uint64_t start = 0;
    bool overlong = false;
};

// Hands out the lines of [floor, end) of a log from the last to the first,
// reading blocks backwards. floor is the start of a line. Memory stays within
// a block and the longest line kept, whatever the log holds.
class ReverseLines {
  public:
    ReverseLines(LogBytes& bytes, std::uint64_t floor, std::uint64_t end, std::size_t maxLine)
        : bytes_(bytes), floor_(floor), maxLine_(maxLine), blockBegin_(end), unreadEnd_(end) {}

    // For a range that ends with a line end: the line before it comes first.
    // Only before the first line is taken.
    void dropLineEnd() { blockBegin_ = --unreadEnd_; }

    // False past the floor or when a read failed.
    bool previous(Line& line) {
        if (exhausted_ || failed_) return false;
        std::vector<std::string> pieces;  // newest first, when a line spans blocks
        std::uint64_t gathered = 0;
        line.overlong = false;
        for (;;) {
            const std::string_view unread = block_.substr(0, unreadEnd_ - blockBegin_);
            if (const std::size_t at = lastLineEnd(unread); at != std::string_view::npos) {
                line.start = blockBegin_ + at + 1;
                unreadEnd_ = blockBegin_ + at;
                return finish(unread.substr(at + 1), pieces, gathered, line);
            }
            if (blockBegin_ == floor_) {
                line.start = floor_;
                exhausted_ = true;
                return finish(unread, pieces, gathered, line);
            }
            gathered += unread.size();
            if (gathered > maxLine_) {
                line.overlong = true;
                pieces.clear();
                // Zeros hold no line end: a hole of a sparse file is passed
                // over without reading it.
                blockBegin_ = unreadEnd_ = bytes_.holeStart(floor_, blockBegin_);
                block_ = {};
                if (blockBegin_ == floor_) continue;
            } else if (!unread.empty()) {
                pieces.emplace_back(unread);
            }
            if (!loadBlockBefore()) return false;
        }
    }

    bool failed() const { return failed_; }

  private:
    bool finish(std::string_view first, const std::vector<std::string>& pieces,
                std::uint64_t gathered, Line& line) const {
        line.text.clear();
        if (line.overlong || gathered + first.size() > maxLine_) {
            line.overlong = true;
            return true;
        }
        line.text.assign(first);
        for (auto it = pieces.rbegin(); it != pieces.rend(); ++it) line.text += *it;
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
    std::size_t maxLine_;
    std::string_view block_;    // the log's bytes from blockBegin_
    std::uint64_t blockBegin_;  //
    std::uint64_t unreadEnd_;   // lines before this are still to come
    bool exhausted_ = false;
    bool failed_ = false;
};

std::optional<LineVerdict> verdictOf(const Line& l) {
    if (l.overlong) return std::nullopt;
    const std::string_view line = l.text;
    if (isProgressReport(line))
        return LineVerdict{LineVerdict::Kind::Progress, progressFields(line)};
    if (isItemHeader(line)) return LineVerdict{LineVerdict::Kind::Header, {}};
    return std::nullopt;
}

// The newest decisive line of [floor, end), end being just after a line end.
std::optional<std::optional<LineVerdict>> newestVerdictIn(LogBytes& bytes, std::uint64_t floor,
                                                          std::uint64_t end, std::size_t maxLine) {
    if (end <= floor) return std::optional<LineVerdict>();
    ReverseLines lines(bytes, floor, end, maxLine);
    lines.dropLineEnd();
    Line line;
    while (lines.previous(line)) {
        if (auto verdict = verdictOf(line)) return verdict;
    }
    if (lines.failed()) return std::nullopt;
    return std::optional<LineVerdict>();
}

bool resolveBeforeLast(ProgressLogSummary& s, LogBytes& bytes, std::size_t maxLine) {
    if (s.beforeLast) return true;
    const auto found = newestVerdictIn(bytes, s.pendingFrom, s.lastLineStart, maxLine);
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

// An unfinished last line too long to be a report, glued to the line before
// it, stays so while the log grows without a line end, and the answer stays
// what it was: only the new bytes are looked at. Nothing when that does not
// apply, false when a read failed.
std::optional<bool> growsOverlongLine(const ProgressLogSummary& s, LogBytes& bytes,
                                      std::uint64_t newSize, std::size_t maxLine) {
    if (s.lineStart >= s.size || newSize <= s.size) return std::nullopt;
    const std::uint64_t lastLine = s.lineStart > 0 ? s.lineStart - 1 - s.lastLineStart : 0;
    if ((s.size - s.lineStart) + lastLine <= maxLine) return std::nullopt;
    for (std::uint64_t at = s.size; at < newSize; at += kBlockSize) {
        const auto block = bytes.range(at, std::min(newSize, at + kBlockSize));
        if (!block) return false;
        if (std::memchr(block->data(), '\n', block->size())) return std::nullopt;
    }
    return true;
}

bool keepTail(ProgressLogSummary& s, LogBytes& bytes) {
    const std::uint64_t tailSize = std::min<std::uint64_t>(kTailSize, s.size);
    const auto tail = bytes.range(s.size - tailSize, s.size);
    if (!tail) return false;
    s.tail.assign(*tail);
    return true;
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

std::uint64_t extensionReadsFrom(const ProgressLogSummary& s) {
    const std::uint64_t floor = s.lineStart > 0 ? s.lastLineStart : 0;
    return std::min<std::uint64_t>(floor, s.size - s.tail.size());
}

bool continuesSummary(const ProgressLogSummary& s, LogBytes& bytes) {
    if (s.tail.empty()) return true;
    const auto tail = bytes.range(s.size - s.tail.size(), s.size);
    return tail && *tail == s.tail;
}

bool extendSummary(ProgressLogSummary& s, LogBytes& bytes, std::uint64_t newSize,
                   std::size_t maxLine) {
    if (newSize == 0) {
        s = {};
        return true;
    }
    if (const auto grew = growsOverlongLine(s, bytes, newSize, maxLine)) {
        if (!*grew) return false;
        s.size = newSize;
        return keepTail(s, bytes);
    }
    // Lines before the old last complete line are summed up in s; that line
    // is read again because a new unfinished line may have to be glued to it.
    const bool hadLines = s.lineStart > 0;
    const std::uint64_t floor = hadLines ? s.lastLineStart : 0;
    const auto lastByte = bytes.range(newSize - 1, newSize);
    if (!lastByte) return false;
    const bool endsWithLineEnd = lastByte->front() == '\n';

    ReverseLines lines(bytes, floor, newSize, maxLine);
    Line unfinished;
    unfinished.start = newSize;
    if (endsWithLineEnd) {
        lines.dropLineEnd();
    } else if (!lines.previous(unfinished)) {
        return false;
    }
    Line newest;
    const bool haveComplete = lines.previous(newest);
    const std::uint64_t newestStart = newest.start;
    if (lines.failed()) return false;

    ProgressLogSummary next;
    next.size = newSize;
    next.lineStart = unfinished.start;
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
            Line line;
            std::optional<LineVerdict> found;
            while (!found && lines.previous(line) && !(hadLines && line.start < s.lineStart))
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
        unfinished.overlong = unfinished.overlong || newest.overlong ||
                              unfinished.text.size() + newest.text.size() > maxLine;
        if (!unfinished.overlong) unfinished.text += newest.text;
        if (const auto verdict = verdictOf(unfinished)) {
            next.answer = verdict->answer();
        } else {
            if (!resolveBeforeLast(next, bytes, maxLine)) return false;
            next.answer = next.beforeLast->answer();
        }
    }

    s = std::move(next);
    return keepTail(s, bytes);
}

std::string progressPipelineOutputOfText(std::string_view logText, std::size_t maxLine) {
    TextBytes bytes(logText);
    ProgressLogSummary summary;
    extendSummary(summary, bytes, logText.size(), maxLine);
    return summary.answer;
}

}  // namespace vx
