// What the controller needs of the desktop it runs on. The Qt side implements
// it for real; the tests implement it with a virtual clock and records.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "attributed_string.h"
#include "menu_model.h"
#include "preference_domain.h"
#include "vorlix_overview.h"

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
    // When it fires next; for a one-shot timer that has fired, when it did.
    // Timers wait on a clock that stops while the computer sleeps: a date
    // to come moves later by the time asleep.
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
    // Shown while the pointer rests on the item; lines end with "\n".
    virtual void setToolTip(const std::string& /*text*/) {}
    // A small mark on the icon that asks the user to look at the menu.
    virtual void setAttention(bool /*on*/) {}
};

// Screen geometry in the desktop's coordinates: x grows to the right, y
// downwards from the top of the screen.
struct Point {
    int x = 0;
    int y = 0;
};
struct Size {
    int width = 0;
    int height = 0;
};
struct Rect {
    Point origin;
    Size size;
};

// A window of the interface file.
class Window {
  public:
    virtual ~Window() = default;
    virtual Rect frame() const = 0;
    virtual void setFrameOrigin(Point origin) = 0;
    // Shows the window in front of the others, with the keyboard focus.
    virtual void makeKeyAndOrderFront() = 0;
    virtual void close() = 0;
};

class ImageView {
  public:
    virtual ~ImageView() = default;
    // An image of the application by name; nothing is shown for an unknown name.
    virtual void setImage(const std::string& imageName) = 0;
};

class Button {
  public:
    virtual ~Button() = default;
    virtual void setAttributedTitle(const AttributedString& title) = 0;
};

// The privacy assistant window of the interface file and the outlets of it
// that the controller uses. Its buttons send the Action values of the
// assistant to whatever the platform routes actions to.
struct PrivacyAssistantOutlets {
    std::shared_ptr<Window> privacyAssistant;
    std::shared_ptr<ImageView> imageView;
    std::shared_ptr<Button> moreInfoButton;
};

// A shell command started by Platform::startShellCommand.
class ShellCommand {
  public:
    virtual ~ShellCommand() = default;
};

enum class AlertStyle { Warning, Informational, Critical };

struct Alert {
    std::string title;  // the window's title: what the alert asks
    std::string messageText;
    std::string informativeText;
    std::vector<std::string> buttonTitles;  // the first is the default button
    AlertStyle alertStyle = AlertStyle::Warning;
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
    // A button that does what a click on the notification does; none when empty.
    std::string actionButtonTitle;
    // Stays on screen until the user acts on it, rather than going by itself.
    bool staysUntilActedOn = false;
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
    // Time passed since some fixed moment, asleep or awake, and untouched by
    // changes of the clock.
    virtual std::chrono::nanoseconds elapsedTime() const;

    virtual std::unique_ptr<StatusItem> createStatusItem() = 0;

    // Empty when no sound of that name exists.
    virtual std::shared_ptr<Sound> soundNamed(const std::string& name) = 0;
    virtual void beep() = 0;

    // Runs the alert modally; the index of the button chosen, 0 for the first.
    // Closing it by other means chooses the first button.
    virtual int runModalAlert(const Alert& alert) = 0;
    // Closes the alerts that runModalAlert runs now as if their first button
    // was chosen; nothing when none is open.
    virtual void dismissModalAlert() {}
    // Brings the application's windows in front of other applications'.
    virtual void activateIgnoringOtherApps() = 0;
    // The main screen's area without the desktop's panels; all zeros when
    // there is no screen.
    virtual Rect mainScreenVisibleFrame() const = 0;
    virtual PrivacyAssistantOutlets loadPrivacyAssistant() = 0;

    virtual void setUserNotificationCenterDelegate(UserNotificationCenterDelegate* delegate) = 0;
    // Delivers at once and fills in the notification's identifier.
    virtual void deliverNotification(UserNotification& notification) = 0;
    virtual void removeDeliveredNotification(const UserNotification& notification) = 0;
    // Whether the desktop lets the user act on a notification (click it or
    // its button); where it does not, a notification only informs.
    virtual bool notificationsCanBeActedOn() const { return true; }

    // Workspace. Results are not looked at by the controller.
    virtual void openFile(const std::string& path) = 0;
    virtual void openFileWithApplication(const std::string& path, const std::string& app) = 0;
    virtual void openURL(const std::string& url) = 0;
    virtual void revealInFileViewer(const std::string& path) = 0;
    // Shows the preference pane bundle at `path`; false when nothing on this
    // desktop could show it.
    virtual bool openPreferencePane(const std::string& path) {
        openFile(path);
        return true;
    }

    // The monitor's own "Vorlix" window (vorlix_overview.h). showVorlixWindow
    // puts it in front with the keyboard focus, with these contents; there is
    // one at a time, so one already open gets them and comes to the front.
    virtual void showVorlixWindow(const VorlixOverview& /*overview*/) {}
    virtual bool vorlixWindowShown() const { return false; }
    // New contents for the open window, where it stands.
    virtual void updateVorlixWindow(const VorlixOverview& /*overview*/) {}

    // Whether a system tray is there to show the status item in.
    virtual bool systemTrayAvailable() const { return true; }
    // The desktop's names, as the session lists them ("ubuntu:GNOME").
    virtual std::string currentDesktop() const { return {}; }

    // The monitor's own defaults.
    virtual std::optional<std::int64_t> defaultsInteger(const std::string& key) const = 0;
    virtual std::optional<std::string> defaultsString(const std::string& key) const = 0;
    virtual void setDefaultsInteger(const std::string& key, std::int64_t value) = 0;
    virtual void removeDefaults(const std::string& key) = 0;
    virtual void synchronizeDefaults() = 0;

    // The preference pane's domain, read afresh at each call; empty when absent.
    virtual PreferenceDomain preferenceDomain() const = 0;

    // Starts "/bin/sh -c command" with an empty standard input and returns at
    // once. `finished` is called later on the main thread with the command's
    // standard output: its first `keptLines` lines (up to and including that
    // many line feeds); the rest is read to its end and dropped. A command
    // that outlasts the platform's bounded wait is stopped and answers with
    // what it wrote until then. Dropping the returned handle gives up the
    // answer: `finished` is not called after that.
    virtual std::unique_ptr<ShellCommand> startShellCommand(
        const std::string& command, std::size_t keptLines,
        std::function<void(std::string output)> finished) = 0;
    virtual void startDetached(const std::string& program,
                               const std::vector<std::string>& arguments) = 0;

    // The string table: the key itself when it has no entry.
    virtual std::string localizedString(const std::string& key) const = 0;

    virtual void terminate() = 0;

    // One line of the monitor's log, for what it notes but does not show
    // (settings it cannot use).
    virtual void log(const std::string& /*line*/) {}
};

}  // namespace vx
