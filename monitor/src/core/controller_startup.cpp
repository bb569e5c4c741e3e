// Start-up, the menu-update timer and the watchdog.
#include <cstdio>

#include "controller.h"

namespace vx {
namespace {

constexpr double kPollingInterval = 2.0;
constexpr double kMenuUpdateInterval = 2.0;
constexpr double kWatchdogInterval = 5.0;
// How long a tray host may take to come after start-up, as when the monitor
// starts with the session before the panel.
constexpr double kTrayWait = 30.0;

std::string formatDateTime(const LocalTime& t) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day,
                  t.hour, t.minute, t.second);
    return text;
}

}  // namespace

VXMController::VXMController(Platform& platform, EnginePaths paths)
    : platform_(platform), paths_(std::move(paths)), historyCounter_(paths_.historyLog()) {
    fm.guardFolder(paths_.workFolder());
}

VXMController::~VXMController() {
    // The timers' callbacks point at this controller.
    for (auto* timer : {&idleTimer, &backupTimer, &updateMenuTimer, &watchdogTimer,
                        &doNotDisturbTimer, &historyCountTimer_, &trayCheckTimer_})
        stopTimer(*timer);
    for (Menu* menu : {theMenu.get(), doNotDisturbMenu.get()}) {
        if (menu && menu->delegate() == this) menu->setDelegate(nullptr);
    }
}

void VXMController::connectInterface(const Interface& ui) {
    privacyAssistant = ui.privacyAssistant.privacyAssistant;
    imageView = ui.privacyAssistant.imageView;
    moreInfoButton = ui.privacyAssistant.moreInfoButton;
    theMenu = ui.theMenu;
    doNotDisturbMenu = ui.doNotDisturbMenu;
    nextScheduledMenuItem = ui.nextScheduledMenuItem;
}

void VXMController::stopTimer(std::shared_ptr<Timer>& timer) {
    if (timer) timer->invalidate();
    timer.reset();
}

void VXMController::startPolling(std::shared_ptr<Timer>& timer, void (VXMController::*tick)()) {
    timer = platform_.scheduledTimer(kPollingInterval, true, RunLoopMode::Common,
                                     [this, tick] { (this->*tick)(); });
    if (auto started = timer) started->fire();
}

void VXMController::awakeFromNib() {
    const PreferenceDomain domain = platform_.preferenceDomain();
    menuImage = kIdleImage;

    // A Do Not Disturb period does not survive a restart.
    if (fm.fileExistsAtPath(paths_.pausedMarker())) fm.removeItemAtPath(paths_.pausedMarker());

    // The first idle tick runs now, before the status item exists.
    startPolling(idleTimer, &VXMController::idleTimerTick);

    watchdogTimer = platform_.scheduledTimer(kWatchdogInterval, true, RunLoopMode::Default,
                                             [this] { watchdog(); });

    statusItem = platform_.createStatusItem();
    statusItem->setImage(menuImage, true);
    statusItem->setHighlightMode(true);
    statusItem->setMenu(theMenu.get());
    statusItem->setEnabled(true);
    if (!platform_.systemTrayAvailable())
        trayCheckTimer_ = platform_.scheduledTimer(kTrayWait, false, RunLoopMode::Common,
                                                   [this] { checkSystemTray(); });

    if (theMenu) theMenu->setDelegate(this);
    if (doNotDisturbMenu) doNotDisturbMenu->setDelegate(this);
    if (moreInfoButton)
        moreInfoButton->setAttributedTitle(hyperlink(platform_.localizedString("MoreInfo")));

    if (boolPreference(domain, "PlaySound", false)) {
        if (const auto sound = domain.stringValue("Sound"))
            finishedSound = platform_.soundNamed(*sound);
    }

    restoreDoNotDisturbDuration();
    setResultImage();
    // A failure found at start-up came while the monitor was not watching:
    // it is marked as one it saw.
    if (backupFailed && !lastRunStopped_) setAttention(true);
    refreshLastGoodBackup();
    checkOverdue(domain, platform_.localTime(platform_.now()));
    refreshToolTip();
}

void VXMController::menuNeedsUpdate(Menu* /*menu*/) {
    stopTimer(updateMenuTimer);
    updateMenuTimer = platform_.scheduledTimer(kMenuUpdateInterval, true, RunLoopMode::Common,
                                               [this] { updateMenu(); });
    if (auto timer = updateMenuTimer) timer->fire();
}

void VXMController::menuDidClose(Menu* /*menu*/) {
    stopTimer(updateMenuTimer);
}

void VXMController::watchdog() {
    if ((idleTimer && idleTimer->isValid()) || (backupTimer && backupTimer->isValid())) return;
    fm.writeMarker(paths_.noTimerFile(), formatDateTime(platform_.localTime(platform_.now())));
    startPolling(backupTimer, &VXMController::backupTimerTick);
}

}  // namespace vx
