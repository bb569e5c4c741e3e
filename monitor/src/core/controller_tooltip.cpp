// The status item's tooltip: what the status line says (the progress while a
// run is active, the last backup's date and result otherwise) and the next
// scheduled run. It is built from what the other operations already know, so
// that the ticks read no file for it; start-up and a run's end read the last
// backup's date, which otherwise only the menu refresh reads.
#include <initializer_list>
#include <string_view>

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
    // Each further line is appended in place, piece by piece, rather than
    // built as "\n" + text, which makes a string only to copy it again (and
    // which GCC 12 at -O3 takes for an overlapping copy).
    const auto addLine = [&tip](std::initializer_list<std::string_view> pieces) {
        tip += '\n';
        for (const std::string_view piece : pieces) tip += piece;
    };
    if (menuImage == kRunningImage) {
        // Until the first progress the status line still shows the last date.
        const MenuItem* line = statusLine();
        const std::string progress = line ? line->title() : "";
        const bool noProgressYet = progress.empty() || progress == kLastBackupUnknown ||
                                   progress == toolTipLastBackup_ ||
                                   progress == toolTipLastBackup_ + overdueSuffix();
        addLine({noProgressYet ? text("BackupInProgress") : progress});
    } else if (!toolTipLastBackup_.empty()) {
        addLine({text("LastBackup"), toolTipLastBackup_, overdueSuffix(), " \u2013 ",
                 text(lastRunStopped_ ? "BackupStopped"
                      : backupFailed  ? "BackupFailure"
                                      : "BackupSuccess")});
        if (backupFailed && !lastRunStopped_ && !failureReason_.empty()) addLine({failureReason_});
    }
    // Why the icon may carry its mark: the failure above, or this.
    if (overdueDays_) addLine({localizedWithNumber("NoGoodBackupForDays", *overdueDays_)});
    if (!toolTipHeldRun_.empty()) {
        addLine({toolTipHeldRun_});
    } else if (!nextScheduled.empty()) {
        addLine({text("NextBackup"), nextScheduled});
    } else if (toolTipRunsListed_) {
        addLine({text("NoneScheduled")});
    }
    return tip;
}

void VXMController::updateToolTip() {
    if (!statusItem) return;
    // Only new words go out: a panel may redraw a shown tooltip over its own
    // open menu whenever it is told the tooltip changed.
    std::string text = toolTipText();
    if (text == shownToolTip_) return;
    shownToolTip_ = std::move(text);
    statusItem->setToolTip(shownToolTip_);
}

}  // namespace vx
