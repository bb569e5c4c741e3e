// The progress log as the monitor reads it at every run-polling tick: the
// pipeline's answer for the log's bytes now, reading only what changed.
//
// It remembers the log's stamp and what it learnt from it. An unchanged log
// costs an open and an fstat; a log that only grew is read from the start of
// its last line; a log that was replaced, shrank or no longer ends the way it
// did is read afresh.
#pragma once

#include <optional>
#include <string>

#include "file_stamp.h"
#include "progress_reader.h"

namespace vx {

class ProgressLog {
  public:
    explicit ProgressLog(WallClock clock = systemWallClock) : clock_(std::move(clock)) {}

    // Nothing when the log does not exist (following links); otherwise the
    // pipeline's output for its bytes, "" when it cannot be read.
    std::optional<std::string> answer(const std::string& path);

  private:
    void forget() { stamp_.reset(); }

    WallClock clock_;
    std::optional<FileStamp> stamp_;  // of the bytes summary_ describes
    timespec readStart_{};
    ProgressLogSummary summary_;
};

// The answer for a log read once, from its end.
std::string progressPipelineOutput(const std::string& logPath);

}  // namespace vx
