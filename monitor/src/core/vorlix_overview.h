// What the monitor's own "Vorlix" window shows where the preference pane
// cannot be opened: the last runs from the history log, the next scheduled
// runs, the success rate, and whether the logs are there to be shown.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vx {

enum class RunResult { Succeeded, Failed, Stopped };

struct PastRun {
    std::string date;  // as the history log gives it
    std::string type;  // "daily", "weekly" or "monthly"; empty when the line names none
    RunResult result = RunResult::Failed;
    // Why a failed run failed, while its error file is still there.
    std::string reason;
    bool operator==(const PastRun&) const = default;
};

struct VorlixOverview {
    std::vector<PastRun> lastRuns;      // the newest first
    std::vector<std::string> nextRuns;  // the next first; or what holds them (a pause, the snooze)
    std::string successRate;            // as the status menu's line says it
    bool detailsAvailable = false;      // Show Details… has a log to open
    bool historyAvailable = false;      // Show History… has the history log to open
};

// The last `count` lines of a file, the oldest first, found in its last
// `maxBytes` alone: a line that begins before them is left out, so a huge
// log costs no more than a small one. A last line without a line end counts.
// Nothing for a file that cannot be opened or is not a regular file.
std::vector<std::string> lastLinesOfFile(const std::string& path, std::size_t count,
                                         std::size_t maxBytes);

// The last `count` runs of the history log, the newest first: its lines that
// name a date and a backup type (isRunLine), the others (a crash's zeros, a
// line cut short, anything else) passed over. Its last `firstBytes` are read;
// where they hold fewer runs, twice as many, and so on up to its last
// `maxBytes`, so that a long last line or a tail of debris still lets the
// runs before it show, and a huge file costs no more than `maxBytes`.
std::vector<PastRun> lastRunsOfHistory(const std::string& path, std::size_t count,
                                       std::size_t firstBytes, std::size_t maxBytes);

// Whether a line of the history log, as read by pastRunFromHistoryLine, is a
// run's: it names a backup type after a date (something with a digit).
bool isRunLine(const PastRun& run);

// A line of the history log as the window shows it: the backup type is the
// first word that names one, the date is what stands before it, and the
// result is a success where the line says "SUCCESS" (as the success rate
// counts), a stop where it says "STOPPED", a failure otherwise.
PastRun pastRunFromHistoryLine(std::string_view line);

}  // namespace vx
