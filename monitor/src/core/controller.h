// The monitor's one controller: every piece of its state, the status item,
// the menus and the timers. Its operations live in controller_*.cpp, grouped
// by concern. Everything runs on the main thread.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "backup_type.h"
#include "engine_paths.h"
#include "file_manager.h"
#include "file_stamp.h"
#include "history_counter.h"
#include "interface.h"
#include "menu_model.h"
#include "platform.h"
#include "progress_files.h"
#include "vorlix_overview.h"

namespace vx {

class VXMController : public UserNotificationCenterDelegate, public MenuDelegate {
  public:
    VXMController(Platform& platform, EnginePaths paths);
    ~VXMController() override;
    VXMController(const VXMController&) = delete;
    VXMController& operator=(const VXMController&) = delete;

    // Start-up and timers (controller_startup.cpp).
    void connectInterface(const Interface& ui);
    void awakeFromNib();
    void menuNeedsUpdate(Menu* menu) override;
    void menuDidClose(Menu* menu) override;
    void watchdog();

    // Run detection and completion (controller_run.cpp).
    bool isBackupRunning();
    void idleTimerTick();
    void backupTimerTick();
    void backupFinished();
    void setResultImage();
    void cleanup(void* sender);

    // Progress (controller_progress.cpp).
    void updateProgress();
    std::string getCurrentItem();

    // Completion notice (controller_notice.cpp).
    void showCompletedWindow();
    void userNotificationCenterDidActivateNotification(const UserNotification& n) override;
    bool userNotificationCenterShouldPresentNotification(const UserNotification& n) override;

    // Status menu (controller_menu.cpp).
    void updateMenu();
    // What decides whether the menu's items are enabled, learnt once a refresh.
    struct ItemConditions {
        bool running;
        bool progressLogExists;
        bool historyLogExists;
    };
    ItemConditions itemConditions();
    // Whether the item is enabled now; every item with an action is decided
    // here at each refresh of the menu.
    bool validateMenuItem(const MenuItem& item, const ItemConditions& now);
    void showDetails(void* sender);
    void showHistory(void* sender);
    void openVX(void* sender);
    void abortBackup(void* sender);
    // A menu item was chosen: sends the item's action.
    void performAction(MenuItem& item);
    // A button or menu item sent an action.
    void sendAction(Action action, MenuItem* sender);

    // Do Not Disturb and snooze (controller_snooze.cpp).
    void restoreDoNotDisturbDuration();
    void updateDoNotDisturbMenu(MenuItem* sender);
    void doNotDisturb(void* sender);
    void setDoNotDisturbTimer(std::int32_t hours);
    void endDoNotDisturb();
    void checkSnoozeSchedule();
    // The same with the preference domain and the local time the tick has read.
    void checkSnoozeSchedule(const PreferenceDomain& domain, const LocalTime& now);

    // Privacy assistant (controller_assistant.cpp).
    void checkPrivacyAssistant();
    void showPrivacyAssistant(void* sender);
    void showSecPrivPrefs(void* sender);
    void showCron(void* sender);
    void showRsync(void* sender);
    void showSystemPreferences(void* sender);
    void openMoreInfoWebPage(void* sender);
    void closePrivacyAssistant(void* sender);
    // The user closed the window some other way (Escape, the window's close
    // button): it stays away until the request is made anew.
    void privacyAssistantDismissed();

    // The overdue warning and the icon's attention mark (controller_attention.cpp).
    // The last good run's date is read at start-up and at a run's end; the
    // ticks compare it with the date they already have.
    void refreshLastGoodBackup();
    void checkOverdue(const PreferenceDomain& domain, const LocalTime& now);
    // A good run ended on that day: it is the last good day, and the
    // overdue warning, if one is out, is withdrawn.
    void goodRunEnded(std::int64_t day);
    // Days since the last good run while that is more than the setting allows.
    std::optional<std::int64_t> overdueDays() const { return overdueDays_; }
    // The icon carries the mark after a failed run and with each overdue
    // warning, until a person has seen the menu or a good run ends.
    bool attention() const { return attention_; }
    // The platform saw a person look at the status menu: an opening a
    // person made, or a closing or choice after one. Not every opening is
    // one: some panels open the menu by themselves.
    void menuSeen();

    // Settings (controller_settings.cpp): the value of a preference, or
    // `fallback` when it is absent; a value that cannot be used (of another
    // type, or outside lowest..highest) is logged once and `fallback` used.
    bool boolPreference(const PreferenceDomain& domain, const std::string& key, bool fallback);
    std::int64_t integerPreference(const PreferenceDomain& domain, const std::string& key,
                                   std::int64_t fallback, std::int64_t lowest,
                                   std::int64_t highest);

    // The monitor's own Vorlix window, where the preference pane cannot be
    // opened (controller_vorlix.cpp); and the notice when no system tray
    // has come to show the status item (controller_tray.cpp).
    void showVorlixWindow(void* sender);
    VorlixOverview vorlixOverview();
    void checkSystemTray();

    // The status item's tooltip (controller_tooltip.cpp): the status line's
    // text and the next scheduled run. refreshToolTip also reads the last
    // backup's date (start-up, a run's end); updateToolTip uses only what the
    // menu refresh and the snooze check already found.
    void refreshToolTip();
    void updateToolTip();
    std::string toolTipText() const;

    const EnginePaths& paths() const { return paths_; }

    // Fields, in the order of the controller's data model. Outlets of the
    // interface file that no operation uses are left out.
    std::shared_ptr<Window> privacyAssistant;
    std::shared_ptr<ImageView> imageView;
    std::shared_ptr<Button> moreInfoButton;
    std::shared_ptr<Menu> theMenu;
    std::shared_ptr<Menu> doNotDisturbMenu;
    MenuItem* nextScheduledMenuItem = nullptr;
    std::unique_ptr<StatusItem> statusItem;
    std::string menuImage;
    std::shared_ptr<Timer> idleTimer;
    std::shared_ptr<Timer> backupTimer;
    std::shared_ptr<Timer> updateMenuTimer;
    std::shared_ptr<Timer> watchdogTimer;
    std::shared_ptr<Timer> doNotDisturbTimer;
    std::shared_ptr<Sound> finishedSound;
    bool backupFailed = false;
    FileManager fm;
    bool shouldCheckDailyLog = false;
    bool shouldCheckWeeklyLog = false;
    bool shouldCheckMonthlyLog = false;
    bool privacyAssistantVisible = false;
    bool needFullDiskAccess = false;
    std::optional<BackupType> lastBackupType;  // only the three known types
    std::string nextScheduled;
    std::string currentBackupItem;

  private:
    // Starts a polling timer into `timer` (2 s, repeating, common modes) and
    // fires it at once; the tick may stop and drop `timer` while it runs.
    void startPolling(std::shared_ptr<Timer>& timer, void (VXMController::*tick)());
    static void stopTimer(std::shared_ptr<Timer>& timer);
    bool& shouldCheckLog(BackupType type);
    // A run that began and ended between two polling ticks: the history log
    // grew since the last tick (the same file, or one that was absent then and
    // now has lines) and a check file is there that was not then.
    bool endedUnseen(const std::optional<FileStamp>& history) const;
    std::array<bool, 3> checkFlags() const {
        return {shouldCheckDailyLog, shouldCheckWeeklyLog, shouldCheckMonthlyLog};
    }
    void rememberTick(std::optional<FileStamp> history);
    // Hands over to run polling when a run test outside the ticks found a run.
    void followRun(bool running);
    MenuItem* statusLine() const;
    MenuItem* menuItemWithTag(int tag) const;
    void refreshLastBackup(bool running);
    void refreshSuccessRate();
    void refreshNextScheduled();
    // The schedule lister's answer; `lines` as split at every line end.
    void scheduleListed(std::string output);
    void showNextScheduled(const std::vector<std::string>& lines);
    // A pause or the snooze window holds the next-run item.
    bool nextRunHeld() const;
    void validateMenuItems();
    void openInLogViewer(const std::string& path);
    void setStepPicture(const char* imageName);
    // Whether the engine asks for full disk access (the access request exists).
    bool accessRequested() const;
    // The plain assistant item while access is asked for; the Alt stand-in
    // while idle and not asked.
    void showAssistantItems(bool running, bool requested);
    // What the menu refresh and the snooze check tell the tooltip.
    void menuRefreshedForToolTip(bool running);
    void snoozeCheckedForToolTip(std::string heldRun);
    // Ticks the Do Not Disturb duration of `hours`, and no other.
    void tickDuration(std::int64_t hours);
    void holdNextRun(const std::string& text);
    // Unticks the Do Not Disturb item and stops the period's timer.
    void stopDoNotDisturbPeriod();
    // Why a marker could not be written, in the user's language.
    std::string markerFailureText(const std::string& path,
                                  const FileManager::WriteFailure& failure) const;
    // The one notice that backups could not be paused, and why.
    void reportPauseFailure(const std::string& why);
    // The status line's image for the last backup's result.
    void showResultImage();
    // The last backup's date and time as the status line shows them; nothing
    // without a last backup type or a valid stamp in its file.
    std::optional<std::string> lastBackupDateText() const;
    // The first line of the type's error file that has something to show,
    // and whether the user stopped that run; read within the small-file bound.
    struct ErrorSight {
        std::string reason;
        bool stopped = false;
    };
    ErrorSight readErrorFile(BackupType type) const;
    void setAttention(bool on);
    // Delivers a notice titled "Vorlix" that the user can act on (a click or
    // its button opens the pane) where the desktop allows.
    UserNotification deliverNotice(const std::string& subtitle, const std::string& reason,
                                   bool stays);
    // A notice titled "Vorlix" with that text, opening Vorlix where the desktop
    // lets a notice be acted on; with the desktop's sound or none. The notice
    // as delivered.
    UserNotification sendNotice(const std::string& subtitle, std::string text, bool sound,
                                bool stays);
    // The last good day remembered, across restarts too.
    void rememberGoodDay(std::int64_t day);
    // Reads the days remembered across restarts, once; the first start
    // remembers today as the first day watched.
    void recallDays(std::int64_t today);
    // A value that cannot be used, once for each key and value.
    void reportSetting(const std::string& key, const std::string& value, const std::string& why,
                       const std::string& used);
    // The string table's text for key with "%1" replaced by number.
    std::string localizedWithNumber(const char* key, std::int64_t number) const;
    // What the status line adds to the last backup's date while backups are overdue.
    std::string overdueSuffix() const;
    // The last-backup-type file's type; empty when the file is missing, and
    // when it names no known type.
    std::optional<std::optional<BackupType>> readLastBackupType() const;

    Platform& platform_;
    EnginePaths paths_;
    // The elapsed time (Platform::elapsedTime) at which the running Do Not
    // Disturb period ends: its hours count asleep too, and clock changes do
    // not move it.
    std::optional<std::chrono::nanoseconds> doNotDisturbEnds_;
    // Why the snooze window's marker could not be written, as last reported;
    // empty while it could.
    std::optional<std::string> snoozeFailure_;
    ProgressFiles progressFiles_;  // what the progress update last read and wrote
    HistoryCounter historyCounter_;
    // Goes on with a count of the history log that one turn did not finish.
    std::shared_ptr<Timer> historyCountTimer_;
    // The schedule lister while it runs; one listing at a time.
    std::unique_ptr<ShellCommand> listing_;
    bool listingRunning_ = false;
    // The next-run item's submenu, made once and changed in place.
    std::shared_ptr<Menu> upcomingRuns_;
    // What the last idle tick, or the backup tick that saw a run end, saw of
    // the history log and the check files.
    struct TickSight {
        std::optional<FileStamp> history;
        std::array<bool, 3> checkFiles{};  // daily, weekly, monthly
    };
    std::optional<TickSight> lastTick_;
    // The tooltip's last backup date, the countdown or snooze end that stands
    // in for the next run, and whether a refresh has listed the runs yet.
    std::string toolTipLastBackup_;
    std::string toolTipHeldRun_;
    bool toolTipRunsListed_ = false;
    std::string shownToolTip_;  // the words the status item was last given
    // How many stop alerts are open (one, unless a menu opened another).
    int stopAlertsOpen_ = 0;
    // The user put the assistant away while the request stays.
    bool assistantDismissed_ = false;
    // The runs the schedule lister last listed, the next first.
    std::vector<std::string> listedRuns_;
    // Looks, once, whether a system tray has come since start-up.
    std::shared_ptr<Timer> trayCheckTimer_;
    // Gives an open Vorlix window what has changed; starts no listing.
    void refreshVorlixWindow();
    // The last reported run was stopped by the user; the first line of the
    // last failed run's error file.
    bool lastRunStopped_ = false;
    std::string failureReason_;
    bool attention_ = false;
    // Local calendar days (local_time.h): of the last good run remembered
    // (never after today), of the monitor's first start, of the last overdue
    // warning; of the latest good run and of the latest run that the stamps
    // tell, as they are (a wrong clock may have put them ahead of today).
    std::optional<std::int64_t> lastGoodDay_;
    std::optional<std::int64_t> stampGoodDay_;
    std::optional<std::int64_t> latestRunDay_;
    bool lastGoodFromRun_ = false;  // lastGoodDay_ is the date the status line shows
    bool runsKnown_ = false;        // the engine has left a result, readable or not
    // The overdue warning on screen, withdrawn when a good run ends.
    std::optional<UserNotification> overdueNotice_;
    std::optional<std::int64_t> watchingSinceDay_;
    std::optional<std::int64_t> overdueNoticeDay_;
    std::optional<std::int64_t> overdueDays_;
    std::set<std::string> reportedSettings_;
};

}  // namespace vx
