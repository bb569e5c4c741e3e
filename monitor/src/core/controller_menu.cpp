// The status menu's refresh, the enabling of its commands and the commands.
#include <algorithm>

#include "backup_stamp.h"
#include "controller.h"
#include "local_time.h"
#include "shell_quote.h"
#include "text.h"

namespace vx {
namespace {

// The monitor's setting for the program that shows logs; without it a log
// opens in the desktop's default application for the file.
constexpr const char* kLogViewerKey = "LogViewer";

// How many scheduled runs the lister is asked for, and how many of its
// lines are kept.
constexpr std::size_t kListedRuns = 10;

// How much of the history log one turn of the event loop reads at most: a
// long log counted afresh does not hold up the interface.
constexpr std::size_t kHistoryBytesPerTurn = 1024 * 1024;

// Splits at every line-end character; a text that ends with one gives an
// empty last element.
std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::string current;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t lineEnd = 0;
        if (c == '\n' || c == '\v' || c == '\f' || c == '\r') {
            lineEnd = 1;
        } else if (c == 0xC2 && i + 1 < text.size() && text[i + 1] == '\x85') {
            lineEnd = 2;  // NEL
        } else if (c == 0xE2 && text.substr(i + 1, 1) == "\x80" &&
                   (text.substr(i + 2, 1) == "\xA8" || text.substr(i + 2, 1) == "\xA9")) {
            lineEnd = 3;  // line and paragraph separators
        }
        if (lineEnd == 0) {
            current += text[i++];
            continue;
        }
        lines.push_back(std::move(current));
        current.clear();
        i += lineEnd;
    }
    lines.push_back(std::move(current));
    return lines;
}

bool digitsAt(std::string_view text, std::size_t at, std::size_t count, int& value) {
    if (at + count > text.size()) return false;
    value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

// The moment a listed run is due, as minutes that order the runs, where the
// line begins with a date the lister writes: "2026-03-06 02:00" (the time
// may be left out) or the engine's own "03/06/26 02:00".
std::optional<std::int64_t> scheduledMoment(std::string_view line) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0;
    if (const auto stamp = parseBackupStamp(line)) {
        year = stamp->year, month = stamp->month, day = stamp->day;
        hour = stamp->hour, minute = stamp->minute;
    } else if (digitsAt(line, 0, 4, year) && line.substr(4, 1) == "-" &&
               digitsAt(line, 5, 2, month) && line.substr(7, 1) == "-" &&
               digitsAt(line, 8, 2, day) && (line.size() == 10 || line[10] == ' ')) {
        if (line.size() > 10 && !(digitsAt(line, 11, 2, hour) && line.substr(13, 1) == ":" &&
                                  digitsAt(line, 14, 2, minute)))
            hour = minute = 0;
        if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59)
            return std::nullopt;
    } else {
        return std::nullopt;
    }
    return dayNumber(year, month, day) * 24 * 60 + hour * 60 + minute;
}

// The listed runs by the moment they are due; lines without a date keep
// their order after those with one.
void sortByDate(std::vector<std::string>::iterator begin, std::vector<std::string>::iterator end) {
    std::vector<std::pair<std::optional<std::int64_t>, std::string>> keyed;
    for (auto line = begin; line != end; ++line)
        keyed.emplace_back(scheduledMoment(*line), std::move(*line));
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        if (a.first && b.first) return *a.first < *b.first;
        return a.first.has_value() && !b.first.has_value();
    });
    for (auto& entry : keyed) *begin++ = std::move(entry.second);
}

}  // namespace

MenuItem* VXMController::menuItemWithTag(int tag) const {
    return theMenu ? theMenu->itemWithTag(tag) : nullptr;
}

void VXMController::updateMenu() {
    // Every item asks whether a run is going on and which logs exist: one
    // look at each folder answers them all.
    const FileManager::Tick tick(fm);
    const bool running = isBackupRunning();
    followRun(running);

    showAssistantItems(running, accessRequested());

    if (lastBackupType) {
        refreshLastBackup(running);
        refreshSuccessRate();
    } else if (MenuItem* line = statusLine(); line && !running) {
        // While a run is active the line shows its progress, the first run's too.
        line->setTitle(kLastBackupUnknown);
    }

    // While paused or snoozed the next-run item keeps the snooze check's text.
    if (!nextRunHeld()) refreshNextScheduled();

    validateMenuItems();
    menuRefreshedForToolTip(running);
}

void VXMController::refreshLastBackup(bool running) {
    if (running) return;  // the status line shows the run's progress
    if (MenuItem* line = statusLine()) {
        const auto date = lastBackupDateText();
        line->setTitle(date ? *date + overdueSuffix() : kLastBackupUnknown);
    }
    setResultImage();
}

std::optional<std::string> VXMController::lastBackupDateText() const {
    if (!lastBackupType) return std::nullopt;
    // Read at every refresh of an open menu: a stamp is a few bytes, and no
    // more than a small file's bound of it is read.
    const std::string stampText =
        fm.utf8TextAtPath(paths_.lastBackupFile(*lastBackupType), FileManager::kSmallFile)
            .value_or("");
    // A missing or malformed stamp leaves no date to show.
    const auto stamp = parseBackupStamp(stampText);
    if (!stamp) return std::nullopt;
    return formatStampDate(*stamp) + " " + stampTimePart(stampText);
}

void VXMController::refreshSuccessRate() {
    MenuItem* line = menuItemWithTag(kSuccessRateTag);
    if (!line) return;
    const std::string label = platform_.localizedString("SuccessRate");
    const auto counts = historyCounter_.counts(kHistoryBytesPerTurn);
    if (historyCounter_.unfinished()) {
        // Counted on in the next turns of the event loop; the line keeps its
        // title until the count is done.
        if (!historyCountTimer_ || !historyCountTimer_->isValid())
            historyCountTimer_ = platform_.scheduledTimer(0, false, RunLoopMode::Common, [this] {
                refreshSuccessRate();
                if (!historyCounter_.unfinished()) refreshVorlixWindow();
            });
        return;
    }
    if (!counts) {
        line->setTitle(label);
        return;
    }
    if (counts->lineCount == 0) return;
    const std::uint64_t rate = counts->successCount * 100 / counts->lineCount;
    // An unfinished last line with "SUCCESS" counts once more than the
    // lines: such a rate is not shown.
    if (rate <= 100) line->setTitle(label + " " + std::to_string(rate) + "%");
}

void VXMController::showAssistantItems(bool running, bool requested) {
    if (MenuItem* plain = menuItemWithTag(kAssistantTag)) plain->setHidden(!requested);
    // Beside the plain item the Alt stand-in would offer the same command
    // twice (where Alt cannot be read it shows as an item of its own).
    if (MenuItem* alternate = menuItemWithTag(kOptionAlternateTag)) {
        const bool away = running || requested;
        alternate->setHidden(away);
        alternate->setEnabled(!away);
        alternate->setAlternate(!away);
        if (!away) alternate->setKeyEquivalentModifierMask(kOptionKeyMask);
    }
}

bool VXMController::nextRunHeld() const {
    return fm.fileExistsAtPath(paths_.snoozedMarker()) ||
           fm.fileExistsAtPath(paths_.pausedMarker());
}

void VXMController::refreshNextScheduled() {
    if (!nextScheduledMenuItem) return;
    const std::string lister = paths_.paneTool("cronlist");
    if (!fm.fileExistsAtPath(lister)) {
        listedRuns_.clear();
        if (!nextScheduled.empty()) listedRuns_.push_back(nextScheduled);
        showNextScheduled({});
        return;
    }
    // The menu shows the last listing until the answer comes; a listing
    // still running answers for this refresh too.
    if (listingRunning_) return;
    listingRunning_ = true;
    // The answer may come at once, inside this call.
    listing_ = platform_.startShellCommand(
        shellQuoted(lister) + " -s -n" + std::to_string(kListedRuns) +
            " | /usr/bin/awk '{ print $1, $2 }'",
        kListedRuns, [this](std::string output) { scheduleListed(std::move(output)); });
}

void VXMController::scheduleListed(std::string output) {
    const FileManager::Tick tick(fm);
    listingRunning_ = false;
    toolTipRunsListed_ = true;
    if (!isValidUtf8(output)) output.clear();
    std::vector<std::string> lines = splitLines(output);
    // The lister was asked for that many; more lines are not looked at.
    if (lines.size() > kListedRuns) {
        lines.resize(kListedRuns);
        lines.emplace_back();
    }
    // The lister's order is not always the order of the dates: the runs are
    // shown by date, the next first. The element after the last line end
    // stays last (the menu leaves it out).
    if (!lines.front().empty()) sortByDate(lines.begin(), lines.end() - 1);
    nextScheduled = lines.front();
    listedRuns_.clear();
    for (const std::string& line : lines) {
        if (nextScheduled.empty()) break;  // the menu says none is scheduled
        if (!line.empty()) listedRuns_.push_back(line);
    }
    refreshVorlixWindow();
    // A pause or snooze that began while the lister ran keeps the item.
    if (nextRunHeld()) return;
    showNextScheduled(lines);
    validateMenuItems();
    updateToolTip();
}

void VXMController::showNextScheduled(const std::vector<std::string>& lines) {
    if (nextScheduled.empty()) {
        nextScheduledMenuItem->setTitle(platform_.localizedString("NoneScheduled"));
        nextScheduledMenuItem->setSubmenu(nullptr);
        return;
    }
    nextScheduledMenuItem->setTitle(nextScheduled);
    if (!upcomingRuns_) {
        upcomingRuns_ = std::make_shared<Menu>();
        // They only inform: no action, and shown as such.
        upcomingRuns_->addItem(platform_.localizedString("Upcoming"), Action::None)
            .setEnabled(false);
        upcomingRuns_->addSeparator();
    }
    // Every listed run after the first; the element after the last line end
    // is empty. Items are changed in place: only what differs is touched.
    constexpr std::size_t kHeaderItems = 2;
    const std::size_t later = lines.size() > 2 ? lines.size() - 2 : 0;
    Menu& runs = *upcomingRuns_;
    while (runs.items().size() > kHeaderItems + later) runs.removeLastItem();
    for (std::size_t i = 0; i < later; ++i) {
        if (kHeaderItems + i < runs.items().size())
            runs.items()[kHeaderItems + i]->setTitle(lines[i + 1]);
        else
            runs.addItem(lines[i + 1], Action::None).setEnabled(false);
    }
    nextScheduledMenuItem->setSubmenu(upcomingRuns_);
    nextScheduledMenuItem->setEnabled(true);
}

void VXMController::validateMenuItems() {
    const ItemConditions now = itemConditions();
    for (Menu* menu : {theMenu.get(), doNotDisturbMenu.get()}) {
        if (!menu) continue;
        for (const auto& item : menu->items()) {
            const bool opensDoNotDisturb =
                item->submenu() && item->submenu() == doNotDisturbMenu.get();
            if (item->isSeparator() || (item->action() == Action::None && !opensDoNotDisturb))
                continue;
            item->setEnabled(validateMenuItem(*item, now));
        }
    }
}

VXMController::ItemConditions VXMController::itemConditions() {
    return {isBackupRunning(), fm.fileExistsAtPath(paths_.progressLog()),
            fm.fileExistsAtPath(paths_.historyLog())};
}

bool VXMController::validateMenuItem(const MenuItem& item, const ItemConditions& now) {
    Action action = item.action();
    // The durations hang on an item of their own, which the same rule as the
    // Do Not Disturb item enables.
    if (item.submenu() && item.submenu() == doNotDisturbMenu.get()) action = Action::DoNotDisturb;
    switch (action) {
        case Action::ShowDetails:
            return now.progressLogExists || lastBackupType.has_value();
        case Action::ShowHistory:
            return now.historyLogExists;
        case Action::AbortBackup:
            return now.running;
        case Action::DoNotDisturb:
            return !now.running &&
                   !(nextScheduledMenuItem &&
                     nextScheduledMenuItem->title() == platform_.localizedString("NoneScheduled"));
        default:
            return true;
    }
}

void VXMController::openInLogViewer(const std::string& path) {
    const std::string viewer = platform_.defaultsString(kLogViewerKey).value_or("");
    if (viewer.empty())
        platform_.openFile(path);
    else
        platform_.openFileWithApplication(path, viewer);
}

void VXMController::showDetails(void* /*sender*/) {
    if (fm.fileExistsAtPath(paths_.progressLog())) {
        openInLogViewer(paths_.progressLog());
    } else if (lastBackupType && fm.fileExistsAtPath(paths_.runLog(*lastBackupType))) {
        openInLogViewer(paths_.runLog(*lastBackupType));
    }
}

void VXMController::showHistory(void* /*sender*/) {
    if (fm.fileExistsAtPath(paths_.historyLog())) openInLogViewer(paths_.historyLog());
}

void VXMController::abortBackup(void* /*sender*/) {
    if (!isBackupRunning()) return;
    Alert alert;
    alert.title = platform_.localizedString("StopBackupTitle");
    alert.messageText = platform_.localizedString("BackupInProgress");
    alert.informativeText = platform_.localizedString("AreYouSure");
    alert.buttonTitles = {platform_.localizedString("Continue"), platform_.localizedString("Stop")};
    alert.alertStyle = AlertStyle::Warning;
    followRun(true);
    platform_.beep();
    platform_.activateIgnoringOtherApps();
    constexpr int kStopButton = 1;
    // Run polling goes on while the alert is open, and closes it when the
    // run ends.
    ++stopAlertsOpen_;
    const int answer = platform_.runModalAlert(alert);
    --stopAlertsOpen_;
    // A run that ended between the last look and the click leaves nothing
    // to stop: the tool is started only while one goes on.
    if (answer == kStopButton && isBackupRunning())
        platform_.startDetached(paths_.paneTool("abort_backup"), {"--Vorlix"});
}

void VXMController::performAction(MenuItem& item) {
    sendAction(item.action(), &item);
}

void VXMController::sendAction(Action action, MenuItem* sender) {
    switch (action) {
        case Action::None:
            break;
        case Action::ShowDetails:
            showDetails(sender);
            break;
        case Action::ShowHistory:
            showHistory(sender);
            break;
        case Action::OpenVX:
            openVX(sender);
            break;
        case Action::AbortBackup:
            abortBackup(sender);
            break;
        case Action::DoNotDisturb:
            doNotDisturb(sender);
            break;
        case Action::UpdateDoNotDisturbMenu:
            if (sender) updateDoNotDisturbMenu(sender);
            break;
        case Action::ShowPrivacyAssistant:
            showPrivacyAssistant(sender);
            break;
        case Action::Quit:
            platform_.terminate();
            break;
        case Action::ShowSecPrivPrefs:
            showSecPrivPrefs(sender);
            break;
        case Action::ShowCron:
            showCron(sender);
            break;
        case Action::ShowRsync:
            showRsync(sender);
            break;
        case Action::ShowSystemPreferences:
            showSystemPreferences(sender);
            break;
        case Action::OpenMoreInfoWebPage:
            openMoreInfoWebPage(sender);
            break;
        case Action::ClosePrivacyAssistant:
            closePrivacyAssistant(sender);
            break;
        case Action::PrivacyAssistantDismissed:
            privacyAssistantDismissed();
            break;
    }
}

}  // namespace vx
