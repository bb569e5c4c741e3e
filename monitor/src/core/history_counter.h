// The success-rate counts of the history log: how many lines contain
// "SUCCESS" and how many line ends it has, exactly what
// `grep -c SUCCESS` and `wc -l` answer for the same bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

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
    std::optional<HistoryCounts> counts();

    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

}  // namespace vx
