// What the controller needs of the desktop it runs on. The Qt side implements
// it for real; the tests implement it with a virtual clock and records.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>

#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "preference_domain.h"

namespace vx {

class Menu;

using Clock = std::chrono::system_clock;
using TimePoint = Clock::time_point;

// Where a timer fires: Common also fires while a menu is open and tracked,
// Default waits until the menu has closed.
enum class RunLoopMode { Common, Default };

class Timer {
  public:
    virtual ~Timer() = default;
    virtual bool isValid() const = 0;
    virtual void invalidate() = 0;
    // Calls the timer's callback now, outside its schedule. A one-shot timer
    // is invalidated by it, a repeating one keeps its schedule.
    virtual void fire() = 0;
    virtual TimePoint fireDate() const = 0;
};

// The calendar fields of a moment in the user's time zone.
struct LocalTime {
    int year = 1970;
    int month = 1;  // 1..12
    int day = 1;    // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
};

class StatusItem {
  public:
    virtual ~StatusItem() = default;
    // Template images are drawn by the desktop in its own colour.
    virtual void setImage(const std::string& imageName, bool isTemplate) = 0;
    virtual void setHighlightMode(bool on) = 0;
    virtual void setMenu(Menu* menu) = 0;
    virtual void setEnabled(bool enabled) = 0;
    virtual void setVisible(bool visible) = 0;
};

class Sound {
  public:
    virtual ~Sound() = default;
    virtual void play() = 0;
};

struct UserNotification {
    std::string identifier;  // given by the platform when delivered
    std::string title;
    std::string subtitle;
    std::string informativeText;
    bool defaultSound = false;
};

class UserNotificationCenterDelegate {
  public:
    virtual ~UserNotificationCenterDelegate() = default;
    virtual void userNotificationCenterDidActivateNotification(const UserNotification& n) = 0;
    virtual bool userNotificationCenterShouldPresentNotification(const UserNotification& n) = 0;
};

class Platform {
  public:
    virtual ~Platform() = default;

    // Timers on the main loop; the callback runs on the main thread.
    virtual std::shared_ptr<Timer> scheduledTimer(double intervalSeconds, bool repeats,
                                                  RunLoopMode mode,
                                                  std::function<void()> callback) = 0;

    virtual TimePoint now() const = 0;
    virtual LocalTime localTime(TimePoint t) const = 0;

    virtual std::unique_ptr<StatusItem> createStatusItem() = 0;

    // Empty when no sound of that name exists.
    virtual std::shared_ptr<Sound> soundNamed(const std::string& name) = 0;
    virtual void beep() = 0;

    virtual void setUserNotificationCenterDelegate(UserNotificationCenterDelegate* delegate) = 0;
    // Delivers at once and fills in the notification's identifier.
    virtual void deliverNotification(UserNotification& notification) = 0;
    virtual void removeDeliveredNotification(const UserNotification& notification) = 0;

    // Workspace. Results are not looked at by the controller.
    virtual void openFile(const std::string& path) = 0;
    virtual void openFileWithApplication(const std::string& path, const std::string& app) = 0;
    virtual void openURL(const std::string& url) = 0;
    virtual void revealInFileViewer(const std::string& path) = 0;

    // The monitor's own defaults.
    virtual std::optional<std::int64_t> defaultsInteger(const std::string& key) const = 0;
    virtual void setDefaultsInteger(const std::string& key, std::int64_t value) = 0;
    virtual void synchronizeDefaults() = 0;

    // The preference pane's domain, read afresh at each call; empty when absent.
    virtual PreferenceDomain preferenceDomain() const = 0;

    // "/bin/sh -c command": standard output, read to its end or until the
    // bounded wait gives up.
    virtual std::string runShellCommand(const std::string& command) = 0;
    virtual void startDetached(const std::string& program,
                               const std::vector<std::string>& arguments) = 0;

    // The string table: the key itself when it has no entry.
    virtual std::string localizedString(const std::string& key) const = 0;

    virtual void terminate() = 0;
};

}  // namespace vx
