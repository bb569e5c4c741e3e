// The transfer tool's latest progress report for the current backup item,
// worked out from the progress log without starting a process.
//
// The answer is byte for byte what this pipeline prints for the same bytes
// (with a byte-wise locale and a line reverser that, like tac, glues an
// unfinished last line to the line before it):
//
//   tail -r LOG | sed '/^---.*Backup Item.*---$/q' | grep -m1 '^\r.*-chk=.*)'
//       | awk -F'[()]' '{ print $2 }' | awk -F'[=/]' '{ print $2, $3 }'
//
// that is "REMAINING TOTAL\n" from the newest qualifying line, or "" when the
// newest item header (or the log's start) comes first. The one difference: a
// line longer than a progress report can be (the pipeline's lines, an
// unfinished last line glued to the one before it) is neither header nor
// report, and is passed over without being kept. NUL bytes are bytes like
// any other (grep would take the log as binary and print nothing).
//
// The log is read backwards from its end and only as far as the answer
// needs. A summary remembers what was learnt, so that once the log has grown
// only the appended bytes (and the line they continue) are read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vx {

// A transfer tool's progress report is under 200 bytes.
inline constexpr std::size_t kLongestProgressLine = 64 * 1024;

// The stages for one line of the reversed log, without its line end.
bool isItemHeader(std::string_view line);
bool isProgressReport(std::string_view line);
std::string progressFields(std::string_view progressLine);

// What a line means to the pipeline: an item header ends the search, a
// progress report is the answer, anything else is passed over.
struct LineVerdict {
    enum class Kind : std::uint8_t { None, Header, Progress };
    Kind kind = Kind::None;
    std::string fields;  // progressFields of a progress report

    std::string answer() const { return kind == Kind::Progress ? fields : std::string(); }
};

// What was learnt from a log's first `size` bytes. The log's complete lines
// are those that end with a line end; an unfinished last line may follow.
struct ProgressLogSummary {
    std::uint64_t size = 0;
    std::uint64_t lineStart = 0;      // where the unfinished last line begins (size: none)
    std::uint64_t lastLineStart = 0;  // where the last complete line begins (if lineStart > 0)
    // The newest header or report among the complete lines.
    LineVerdict latest;
    // The same without the last complete line, which an unfinished line
    // would be glued to. Worked out only when needed: until then the newest
    // decisive line in [pendingFrom, lastLineStart), else pendingFallback.
    std::optional<LineVerdict> beforeLast;
    std::uint64_t pendingFrom = 0;
    LineVerdict pendingFallback;
    std::string answer;
    std::string tail;  // the log's last bytes, to recognise the same log once it has grown
};

// The log's bytes by offset.
class LogBytes {
  public:
    virtual ~LogBytes() = default;
    // [begin, end), or nothing when they cannot be read; valid until the next call.
    virtual std::optional<std::string_view> range(std::uint64_t begin, std::uint64_t end) = 0;
    // Where the run of zero bytes that ends at `end` begins, no earlier than
    // floor, as far as it is known without reading (a hole of a sparse file);
    // end when none is known.
    virtual std::uint64_t holeStart(std::uint64_t /*floor*/, std::uint64_t end) { return end; }
};

// A log held in memory.
class TextBytes : public LogBytes {
  public:
    explicit TextBytes(std::string_view text) : text_(text) {}
    std::optional<std::string_view> range(std::uint64_t begin, std::uint64_t end) override {
        return text_.substr(begin, end - begin);
    }

  private:
    std::string_view text_;
};

// Whether `bytes` still begins with what `summary` describes: its tail is
// where it was. A log that was cut and written again fails this.
bool continuesSummary(const ProgressLogSummary& summary, LogBytes& bytes);

// Brings the summary up to the log's first newSize bytes (newSize at least
// summary.size; the bytes before summary.size unchanged). False when a read
// failed; the summary is then unusable.
bool extendSummary(ProgressLogSummary& summary, LogBytes& bytes, std::uint64_t newSize,
                   std::size_t maxLine = kLongestProgressLine);

// Where extendSummary starts reading backwards: what a caller should fetch
// in one piece, with the tail, to make a small extension one read.
std::uint64_t extensionReadsFrom(const ProgressLogSummary& summary);

std::string progressPipelineOutputOfText(std::string_view logText,
                                         std::size_t maxLine = kLongestProgressLine);

}  // namespace vx
