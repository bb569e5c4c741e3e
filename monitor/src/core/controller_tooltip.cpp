// The status item's tooltip: what the status line says (the progress while a
// run is active, the last backup's date and result otherwise) and the next
// scheduled run. It is built from what the other operations already know, so
// that the ticks read no file for it; start-up and a run's end read the last
// backup's date, which otherwise only the menu refresh reads.
#include "controller.h"

namespace vx {
namespace {

constexpr const char* kProductName = "Vorlix";

}  // namespace

void VXMController::refreshToolTip() {
    toolTipLastBackup_ = lastBackupDateText().value_or("");
    updateToolTip();
}

void VXMController::menuRefreshedForToolTip(bool running) {
    // A listing still running has not told what is scheduled yet.
    if (!listingRunning_) toolTipRunsListed_ = true;
    const MenuItem* line = statusLine();
    if (!running && line) {
        // The date alone: what the line adds while backups are overdue is
        // added again where the tooltip shows it.
        std::string title = line->title() == kLastBackupUnknown ? "" : line->title();
        const std::string suffix = overdueSuffix();
        if (!suffix.empty() && title.ends_with(suffix)) title.resize(title.size() - suffix.size());
        toolTipLastBackup_ = title;
    }
    updateToolTip();
}

void VXMController::snoozeCheckedForToolTip(std::string heldRun) {
    toolTipHeldRun_ = std::move(heldRun);
    updateToolTip();
}

std::string VXMController::toolTipText() const {
    const auto text = [this](const char* key) { return platform_.localizedString(key); };
    std::string tip = kProductName;
    if (menuImage == kRunningImage) {
        // Until the first progress the status line still shows the last date.
        const MenuItem* line = statusLine();
        const std::string progress = line ? line->title() : "";
        const bool noProgressYet = progress.empty() || progress == kLastBackupUnknown ||
                                   progress == toolTipLastBackup_ ||
                                   progress == toolTipLastBackup_ + overdueSuffix();
        tip += "\n" + (noProgressYet ? text("BackupInProgress") : progress);
    } else if (!toolTipLastBackup_.empty()) {
        tip += "\n" + text("LastBackup") + toolTipLastBackup_ + overdueSuffix() + " \u2013 " +
               text(lastRunStopped_ ? "BackupStopped"
                    : backupFailed  ? "BackupFailure"
                                    : "BackupSuccess");
        if (backupFailed && !lastRunStopped_ && !failureReason_.empty())
            tip += "\n" + failureReason_;
    }
    // Why the icon may carry its mark: the failure above, or this.
    if (overdueDays_) tip += "\n" + localizedWithNumber("NoGoodBackupForDays", *overdueDays_);
    if (!toolTipHeldRun_.empty()) {
        tip += "\n" + toolTipHeldRun_;
    } else if (!nextScheduled.empty()) {
        tip += "\n" + text("NextBackup") + nextScheduled;
    } else if (toolTipRunsListed_) {
        tip += "\n" + text("NoneScheduled");
    }
    return tip;
}

void VXMController::updateToolTip() {
    if (statusItem) statusItem->setToolTip(toolTipText());
}

}  // namespace vx
