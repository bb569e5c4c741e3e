// The progress log as the monitor reads it at every run-polling tick: the
// pipeline's answer for the log's bytes now, reading only what changed.
//
// It remembers the log's stamp and what it learnt from it, and keeps the log
// open while a run lasts. An unchanged log costs a stat; a log that only grew
// is read from the start of its last line; a log that was replaced, shrank or
// no longer ends the way it did is read afresh.
#pragma once

#include <optional>
#include <string>

#include "file_stamp.h"
#include "progress_reader.h"

namespace vx {

class ProgressLog {
  public:
    explicit ProgressLog(WallClock clock = systemWallClock) : clock_(std::move(clock)) {}
    ~ProgressLog() { close(); }
    ProgressLog(const ProgressLog&) = delete;
    ProgressLog& operator=(const ProgressLog&) = delete;

    // Nothing when the log does not exist (following links); otherwise the
    // pipeline's output for its bytes, "" when it cannot be read.
    std::optional<std::string> answer(const std::string& path);

    // Lets go of the log (a finished run's log may be deleted: its space is
    // given back only once nobody holds it open).
    void close();

  private:
    WallClock clock_;
    int fd_ = -1;
    std::optional<FileStamp> stamp_;  // of fd_'s file when summary_ was made (set while it is open)
    timespec readStart_{};
    ProgressLogSummary summary_;
};

// The answer for a log read once, from its end.
std::string progressPipelineOutput(const std::string& logPath);

}  // namespace vx
