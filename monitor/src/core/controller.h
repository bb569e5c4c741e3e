// The monitor's one controller: every piece of its state, the status item,
// the menus and the timers. Its operations live in controller_*.cpp, grouped
// by concern. Everything runs on the main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "backup_type.h"
#include "engine_paths.h"
#include "file_manager.h"
#include "interface.h"
#include "menu_model.h"
#include "platform.h"

namespace vx {

class VXMController : public UserNotificationCenterDelegate {
  public:
    VXMController(Platform& platform, EnginePaths paths);
    ~VXMController() override;
    VXMController(const VXMController&) = delete;
    VXMController& operator=(const VXMController&) = delete;

    // Start-up and timers (controller_startup.cpp).
    void connectInterface(const Interface& ui);
    void awakeFromNib();
    void menuNeedsUpdate(Menu* menu);
    void menuDidClose(Menu* menu);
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
    void openVX(MenuItem* sender);
    // A menu item was chosen: sends the item's action.
    void performAction(MenuItem& item);

    // Do Not Disturb and snooze (controller_snooze.cpp).
    void restoreDoNotDisturbDuration();
    void checkSnoozeSchedule();

    // Privacy assistant (controller_assistant.cpp).
    void checkPrivacyAssistant();

    const EnginePaths& paths() const { return paths_; }

    // Fields, in the order of the controller's data model. Outlets of the
    // interface file that no operation uses are left out.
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
    // Polling timers: 2 s, repeating, common modes, fired at once.
    std::shared_ptr<Timer> startPollingTimer(void (VXMController::*tick)());
    static void stopTimer(std::shared_ptr<Timer>& timer);
    bool& shouldCheckLog(BackupType type);
    MenuItem* statusLine() const;
    // The last-backup-type file's type; empty when the file is missing, and
    // when it names no known type.
    std::optional<std::optional<BackupType>> readLastBackupType() const;

    Platform& platform_;
    EnginePaths paths_;
};

}  // namespace vx
