// Run detection, the two polling loops and the end of a run.
#include "controller.h"
#include "local_time.h"
#include "pid_file.h"
#include "text.h"

namespace vx {

bool& VXMController::shouldCheckLog(BackupType type) {
    switch (type) {
        case BackupType::Daily:
            return shouldCheckDailyLog;
        case BackupType::Weekly:
            return shouldCheckWeeklyLog;
        case BackupType::Monthly:
            return shouldCheckMonthlyLog;
    }
    return shouldCheckDailyLog;
}

MenuItem* VXMController::statusLine() const {
    return theMenu ? theMenu->itemWithTag(kStatusLineTag) : nullptr;
}

std::optional<std::optional<BackupType>> VXMController::readLastBackupType() const {
    const std::string path = paths_.lastBackupTypeFile();
    if (!fm.fileExistsAtPath(path)) return std::nullopt;
    const auto text = fm.utf8TextAtPath(path, FileManager::kSmallFile);
    return std::optional<BackupType>(text ? backupTypeNamed(*text) : std::nullopt);
}

bool VXMController::isBackupRunning() {
    bool running = false;
    for (BackupType type : kBackupTypes) {
        const std::string pidFile = paths_.pidFile(type);
        if (!fm.fileExistsAtPath(pidFile)) continue;
        // An unreadable pid file counts as present.
        const auto text = fm.contentsAtPath(pidFile, FileManager::kSmallFile);
        if (!text || !namesGoneProcess(*text)) running = true;
    }
    for (BackupType type : kBackupTypes) {
        shouldCheckLog(type) = fm.fileExistsAtPath(paths_.checkFile(type));
    }
    if (running) {
        if (MenuItem* line = statusLine()) line->setImage({});
        menuImage = kRunningImage;
    } else {
        menuImage = kIdleImage;
    }
    if (statusItem) {
        statusItem->setImage(menuImage, true);
        statusItem->setHighlightMode(true);
    }
    return running;
}

void VXMController::followRun(bool running) {
    // A run that a menu found before an idle tick did is polled from now on,
    // so that its end, however soon, gets its notice.
    if (!running || !idleTimer || !idleTimer->isValid()) return;
    stopTimer(idleTimer);
    startPolling(backupTimer, &VXMController::backupTimerTick);
}

void VXMController::idleTimerTick() {
    const FileManager::Tick tick(fm);
    if (isBackupRunning()) {
        stopTimer(idleTimer);
        startPolling(backupTimer, &VXMController::backupTimerTick);
        return;
    }
    // Only idle ticks look back at the tick before; the backup tick that sees
    // a run end leaves what it saw for the next one.
    const auto history = statStamp(paths_.historyLog().c_str());
    const bool ended = endedUnseen(history);
    rememberTick(history);
    if (ended) backupFinished();
    checkPrivacyAssistant();
    // One read of the settings and the clock for both checks.
    const PreferenceDomain domain = platform_.preferenceDomain();
    const LocalTime now = platform_.localTime(platform_.now());
    checkSnoozeSchedule(domain, now);
    // The first tick runs before start-up has finished; start-up checks then.
    if (statusItem) checkOverdue(domain, now);
}

void VXMController::backupTimerTick() {
    const FileManager::Tick tick(fm);
    if (isBackupRunning()) {
        updateProgress();
        checkSnoozeSchedule();
        return;
    }
    rememberTick(statStamp(paths_.historyLog().c_str()));
    // The stop alert asks about the run that has just ended.
    if (stopAlertsOpen_ > 0) platform_.dismissModalAlert();
    backupFinished();
    stopTimer(backupTimer);
    startPolling(idleTimer, &VXMController::idleTimerTick);
}

bool VXMController::endedUnseen(const std::optional<FileStamp>& history) const {
    if (!lastTick_ || !history) return false;
    const std::optional<FileStamp>& before = lastTick_->history;
    const bool grown =
        before ? before->sameFile(*history) && history->size > before->size : history->size > 0;
    if (!grown) return false;
    const std::array<bool, 3> now = checkFlags();
    for (std::size_t i = 0; i < now.size(); ++i) {
        if (now[i] && !lastTick_->checkFiles[i]) return true;
    }
    return false;
}

void VXMController::rememberTick(std::optional<FileStamp> history) {
    lastTick_ = TickSight{std::move(history), checkFlags()};
}

namespace {

// Whether the error file's first line is the engine's own word that the user
// stopped the run ("Backup stopped by user"). The words anywhere else, in a
// file name of the transfer tool's message above all, stop nothing. A line
// that is not UTF-8 text is not the engine's.
bool isStopLine(std::string_view bytes) {
    constexpr std::string_view kStopped = "stopped by user";
    std::string_view line = bytes.substr(0, bytes.find('\n'));
    if (!isValidUtf8(line)) return false;
    const std::string text = trimmed(line);
    std::string_view words = text;
    if (words.ends_with('.')) words.remove_suffix(1);
    return words.ends_with(kStopped);
}

}  // namespace

VXMController::ErrorSight VXMController::readErrorFile(BackupType type) const {
    // Its first line says all the monitor uses: whatever the engine or a
    // crash left after it is not read.
    const auto bytes = fm.contentsAtPath(paths_.errorFile(type), FileManager::kSmallFile);
    if (!bytes) return {};
    return {firstShownLine(*bytes), isStopLine(*bytes)};
}

void VXMController::backupFinished() {
    const PreferenceDomain domain = platform_.preferenceDomain();
    bool flagged = false;
    for (BackupType type : kBackupTypes) {
        if (!shouldCheckLog(type)) continue;
        flagged = true;
        const std::string errorFile = paths_.errorFile(type);
        const bool errorFileThere = fm.fileExistsAtPath(errorFile);
        failureReason_.clear();
        backupFailed = false;
        if (errorFileThere) {
            // An unreadable file counts as a failure: it holds no stop line.
            const ErrorSight sight = readErrorFile(type);
            backupFailed = !sight.stopped;
            if (backupFailed) failureReason_ = sight.reason;
        }
        lastRunStopped_ = errorFileThere && !backupFailed;
    }
    if (backupFailed) {
        platform_.beep();
    } else if (boolPreference(domain, "PlaySound", false) && finishedSound) {
        finishedSound->play();
    }
    // A failure stays marked on the icon until the menu has been opened; a
    // good run takes the mark away.
    if (backupFailed) {
        setAttention(true);
    } else if (flagged && !lastRunStopped_) {
        setAttention(false);
    }
    showCompletedWindow();
    refreshVorlixWindow();
    refreshLastGoodBackup();
    const LocalTime now = platform_.localTime(platform_.now());
    // A good run seen to end was made today, whatever its stamp says.
    if (flagged && !backupFailed && !lastRunStopped_)
        goodRunEnded(dayNumber(now.year, now.month, now.day));
    checkOverdue(domain, now);
}

void VXMController::setResultImage() {
    const auto type = readLastBackupType();
    if (!type) return;
    lastBackupType = *type;
    if (!lastBackupType) return;
    backupFailed = fm.fileExistsAtPath(paths_.errorFile(*lastBackupType));
    if (backupFailed) {
        const ErrorSight sight = readErrorFile(*lastBackupType);
        lastRunStopped_ = sight.stopped;
        failureReason_ = sight.reason;
    } else {
        lastRunStopped_ = false;
        failureReason_.clear();
    }
    showResultImage();
}

void VXMController::showResultImage() {
    MenuItem* line = statusLine();
    if (!line) return;
    line->setImage(backupFailed ? kFailureImage : kSuccessImage);
    // The result's image says that it failed; the pointer on it, why.
    line->setToolTip(backupFailed ? failureReason_ : std::string());
}

void VXMController::cleanup(void* /*sender*/) {
    for (BackupType type : kBackupTypes) {
        if (shouldCheckLog(type)) fm.removeItemAtPath(paths_.checkFile(type));
    }
    for (const std::string& marker : {paths_.manualRunMarker(), paths_.percentFile()}) {
        if (fm.fileExistsAtPath(marker)) fm.removeItemAtPath(marker);
    }
    if (fm.fileExistsAtPath(paths_.openRequest())) {
        fm.removeItemAtPath(paths_.openRequest());
        openVX(this);
    }
    // The progress update holds the log open while a run lasts.
    progressFiles_.log.close();
}

}  // namespace vx
