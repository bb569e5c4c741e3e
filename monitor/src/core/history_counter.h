// The success-rate counts of the history log: how many lines contain
// "SUCCESS" and how many line ends it has, exactly what
// `grep -c SUCCESS` and `wc -l` answer for the same bytes (a last line
// without a line end counts for the first and not for the second).
//
// Counting is incremental: a log whose device, inode, size and modification
// time are as last seen costs one stat; a grown one is read from where the
// last count stopped; a replaced, shrunk or rewritten one is counted afresh.
// A count may be spread over several calls, each reading at most a budget of
// bytes, so that no call holds up its caller for long.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace vx {

struct HistoryCounts {
    std::uint64_t successCount = 0;  // lines containing "SUCCESS", an unfinished last one too
    std::uint64_t lineCount = 0;     // line ends
    bool operator==(const HistoryCounts&) const = default;
};

class HistoryCounter {
  public:
    explicit HistoryCounter(std::string path);

    // The counts of the log as it is now; nothing when it does not exist.
    // A log that cannot be read, or is not a regular file, counts 0 and 0.
    // Reading at most `budget` bytes in this call: when the count needs more,
    // it answers nothing and unfinished() is true; the next call goes on
    // from there.
    std::optional<HistoryCounts> counts(std::size_t budget = SIZE_MAX);
    bool unfinished() const { return pending_.has_value(); }

  private:
    struct Identity {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        timespec modified{};
    };

    // A count under way: the log as it was when it began, how far it got,
    // whether it goes on from an earlier count, and whether that count's
    // last bytes are still to be checked.
    struct Pending {
        Identity target;
        off_t offset = 0;
        bool grown = false;
        bool checkTail = false;
    };
    enum class Slice { Done, More, Failed };

    HistoryCounts current() const;
    void restart();
    // Counts the pending bytes of the open log, at most `budget` of them.
    Slice countSlice(int fd, std::size_t budget);
    void consume(std::string_view bytes);
    void keepTail(std::string_view bytes);

    std::string path_;
    std::optional<Identity> counted_;  // the log as last counted
    std::optional<Pending> pending_;
    std::uint64_t finishedSuccesses_ = 0;
    std::uint64_t lineEnds_ = 0;
    // The unfinished last line: whether it holds "SUCCESS" already, and while
    // it does not, its last bytes, which a match may continue.
    bool lineHasSuccess_ = false;
    std::string lineTail_;
    // The log's last bytes as counted: a grown log must still begin with
    // them, or it was rewritten and is counted afresh.
    std::string fileTail_;
};

}  // namespace vx
