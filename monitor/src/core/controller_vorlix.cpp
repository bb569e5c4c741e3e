// The monitor's own "Vorlix" window, which stands in for the preference pane
// where the pane is not installed or nothing can show it: the last runs with
// the reason of a failure, the next runs, the success rate, and the logs.
#include <array>

#include "controller.h"
#include "text.h"

namespace vx {
namespace {

constexpr std::size_t kShownRuns = 10;
// The history log may hold a million lines: only its end is read, enough
// for that many lines of any real log; further back, up to the most, only
// where the end holds fewer runs (a crash's zeros, a line too long).
constexpr std::size_t kHistoryTailBytes = 16 * 1024;
constexpr std::size_t kMostHistoryBytes = 1024 * 1024;

}  // namespace

void VXMController::openVX(void* sender) {
    const std::string pane = paths_.preferencePane();
    if (fm.fileExistsAtPath(pane) && platform_.openPreferencePane(pane)) return;
    showVorlixWindow(sender);
}

void VXMController::showVorlixWindow(void* /*sender*/) {
    // The answer of the listing started here comes later and updates the window.
    if (!nextRunHeld()) refreshNextScheduled();
    platform_.showVorlixWindow(vorlixOverview());
}

void VXMController::refreshVorlixWindow() {
    if (platform_.vorlixWindowShown()) platform_.updateVorlixWindow(vorlixOverview());
}

VorlixOverview VXMController::vorlixOverview() {
    const FileManager::Tick tick(fm);
    VorlixOverview overview;

    // Newest first. Only a type's newest run may still have its error file.
    std::array<bool, kBackupTypes.size()> newerOfType{};
    for (PastRun& run :
         lastRunsOfHistory(paths_.historyLog(), kShownRuns, kHistoryTailBytes, kMostHistoryBytes)) {
        if (const auto type = backupTypeNamed(run.type)) {
            bool& newer = newerOfType[static_cast<std::size_t>(*type)];
            if (!newer && run.result == RunResult::Failed) run.reason = readErrorFile(*type).reason;
            newer = true;
        }
        overview.lastRuns.push_back(std::move(run));
    }

    if (nextRunHeld()) {
        if (nextScheduledMenuItem) overview.nextRuns = {nextScheduledMenuItem->title()};
    } else {
        overview.nextRuns = listedRuns_;
    }

    // The rate as the menu shows it; a long log counted over several turns
    // updates the window when the count is done.
    if (lastBackupType) refreshSuccessRate();
    const MenuItem* rate = menuItemWithTag(kSuccessRateTag);
    overview.successRate = rate ? rate->title() : platform_.localizedString("SuccessRate");

    // As the menu enables its items.
    overview.detailsAvailable =
        fm.fileExistsAtPath(paths_.progressLog()) || lastBackupType.has_value();
    overview.historyAvailable = fm.fileExistsAtPath(paths_.historyLog());
    return overview;
}

}  // namespace vx
