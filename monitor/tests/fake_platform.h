// A platform for tests: a virtual clock that runs timers in order, and a
// record of every effect the controller has on the desktop.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform.h"

namespace vx::test {

class FakePlatform;

class FakeTimer : public Timer {
  public:
    FakeTimer(FakePlatform& platform, std::chrono::milliseconds interval, bool repeats,
              RunLoopMode mode, std::function<void()> callback);
    bool isValid() const override { return valid_; }
    void invalidate() override { valid_ = false; }
    void fire() override;
    TimePoint fireDate() const override { return next_; }

  private:
    friend class FakePlatform;
    FakePlatform& platform_;
    std::chrono::milliseconds interval_;
    bool repeats_;
    RunLoopMode mode_;
    std::function<void()> callback_;
    TimePoint next_;
    bool valid_ = true;
};

class FakeStatusItem : public StatusItem {
  public:
    explicit FakeStatusItem(FakePlatform& platform) : platform_(platform) {}
    void setImage(const std::string& imageName, bool isTemplate) override;
    void setHighlightMode(bool on) override { highlight = on; }
    void setMenu(Menu* m) override { menu = m; }
    void setEnabled(bool on) override { enabled = on; }
    void setVisible(bool on) override { visible = on; }
    void setToolTip(const std::string& text) override {
        toolTip = text;
        ++toolTipsSet;
    }
    void setAttention(bool on) override { attention = on; }

    std::string image;
    bool isTemplate = false;
    bool highlight = false;
    bool enabled = false;
    bool visible = true;
    std::string toolTip;
    int toolTipsSet = 0;
    bool attention = false;
    Menu* menu = nullptr;

  private:
    FakePlatform& platform_;
};

// The privacy assistant window with its step picture and link button.
class FakeAssistantWindow : public Window, public ImageView, public Button {
  public:
    explicit FakeAssistantWindow(FakePlatform& platform) : platform_(platform) {}
    Rect frame() const override { return currentFrame; }
    void setFrameOrigin(Point origin) override { currentFrame.origin = origin; }
    void makeKeyAndOrderFront() override;
    void close() override;
    void setImage(const std::string& imageName) override { image = imageName; }
    void setAttributedTitle(const AttributedString& title) override { linkTitle = title; }

    Rect currentFrame{{0, 0}, {480, 360}};
    bool onScreen = false;
    int timesShown = 0;
    std::string image = "full_disk_access_1";
    AttributedString linkTitle;

  private:
    FakePlatform& platform_;
};

class FakePlatform : public Platform {
  public:
    FakePlatform();

    // Runs every timer due within the next `duration` of virtual time, in order.
    void advance(std::chrono::milliseconds duration);
    // The computer sleeps: the clock and the elapsed time move on, the timers
    // wait (their clock stops), and none fires.
    void sleep(std::chrono::milliseconds duration);
    // The clock is set forward or back; the timers still fire after the same
    // time, and the elapsed time is untouched.
    void setClockBy(std::chrono::milliseconds change);
    // While a menu is tracked, default-mode timers wait; once it closes,
    // an overdue one fires once.
    void setMenuTracking(bool tracking);
    int validTimerCount() const;
    // The user clicks a delivered notification.
    void click(const UserNotification& notification);

    std::shared_ptr<Timer> scheduledTimer(double intervalSeconds, bool repeats, RunLoopMode mode,
                                          std::function<void()> callback) override;
    TimePoint now() const override { return now_; }
    std::chrono::nanoseconds elapsedTime() const override {
        return now_.time_since_epoch() - clockAhead_;
    }
    LocalTime localTime(TimePoint t) const override;
    std::unique_ptr<StatusItem> createStatusItem() override;
    std::shared_ptr<Sound> soundNamed(const std::string& name) override;
    void beep() override { events.push_back("beep"); }
    // Runs whileAlertOpen, then answers with the next of alertAnswers (the
    // first button when none is left, or when the alert was dismissed).
    int runModalAlert(const Alert& alert) override;
    // Records "alert-dismissed" while an alert is open.
    void dismissModalAlert() override;
    void activateIgnoringOtherApps() override { events.push_back("activate"); }
    Rect mainScreenVisibleFrame() const override { return visibleFrame; }
    PrivacyAssistantOutlets loadPrivacyAssistant() override;
    void setUserNotificationCenterDelegate(UserNotificationCenterDelegate* d) override {
        delegate = d;
    }
    void deliverNotification(UserNotification& notification) override;
    void removeDeliveredNotification(const UserNotification& notification) override;
    bool notificationsCanBeActedOn() const override { return notificationsActable; }
    void openFile(const std::string& path) override { events.push_back("open " + path); }
    void openFileWithApplication(const std::string& path, const std::string& app) override {
        events.push_back("open " + path + " with " + app);
    }
    void openURL(const std::string& url) override { events.push_back("url " + url); }
    void revealInFileViewer(const std::string& path) override {
        events.push_back("reveal " + path);
    }
    // Records "open PATH" where the pane opens, "pane-refused PATH" where not.
    bool openPreferencePane(const std::string& path) override {
        events.push_back((paneOpens ? "open " : "pane-refused ") + path);
        return paneOpens;
    }
    // Records "vorlix-window" each time the window is asked to come up.
    void showVorlixWindow(const VorlixOverview& overview) override {
        events.push_back("vorlix-window");
        vorlixWindow = overview;
        vorlixWindowOnScreen = true;
    }
    bool vorlixWindowShown() const override { return vorlixWindowOnScreen; }
    void updateVorlixWindow(const VorlixOverview& overview) override { vorlixWindow = overview; }
    bool systemTrayAvailable() const override { return trayAvailable; }
    std::string currentDesktop() const override { return desktop; }
    std::optional<std::int64_t> defaultsInteger(const std::string& key) const override;
    std::optional<std::string> defaultsString(const std::string& key) const override;
    void setDefaultsInteger(const std::string& key, std::int64_t value) override {
        defaults[key] = value;
    }
    void removeDefaults(const std::string& key) override { defaults.erase(key); }
    void synchronizeDefaults() override {}
    PreferenceDomain preferenceDomain() const override { return preferences; }
    // Records "shell COMMAND"; answers with shellOutputs (its first keptLines
    // lines) at once, or at answerShellCommands() when deferShellCommands is set.
    std::unique_ptr<ShellCommand> startShellCommand(
        const std::string& command, std::size_t keptLines,
        std::function<void(std::string)> finished) override;
    // Answers every shell command that has not answered yet, in order.
    void answerShellCommands();
    // How many started shell commands wait for their answer (given up ones aside).
    int pendingShellCommands() const;
    void startDetached(const std::string& program, const std::vector<std::string>& args) override;
    std::string localizedString(const std::string& key) const override;
    void terminate() override { events.push_back("terminate"); }
    void log(const std::string& line) override { logged.push_back(line); }

    // What the controller did, in order: "beep", "sound NAME", "notify SUBTITLE",
    // "open PATH", "status-image NAME", "remove-notification ID", ...
    std::vector<std::string> events;
    std::vector<UserNotification> delivered;
    std::vector<std::string> logged;  // lines of the monitor's log
    bool notificationsActable = true;
    UserNotificationCenterDelegate* delegate = nullptr;
    FakeStatusItem* statusItem = nullptr;
    PreferenceDomain preferences;
    std::map<std::string, std::int64_t> defaults;
    std::set<std::string> soundNames{"Glass", "complete"};
    std::map<std::string, std::string> strings;
    int statusItemsCreated = 0;
    // Standard output of shell commands by command line; "" for the others.
    std::map<std::string, std::string> shellOutputs;
    bool deferShellCommands = false;
    std::map<std::string, std::string> stringDefaults;
    std::vector<Alert> alerts;
    std::vector<int> alertAnswers;
    // What happens while the alert is open, before the user answers it.
    std::function<void()> whileAlertOpen;
    Rect visibleFrame{{0, 32}, {1280, 768}};
    std::shared_ptr<FakeAssistantWindow> assistant;
    bool paneOpens = true;
    VorlixOverview vorlixWindow;  // what the Vorlix window shows
    bool vorlixWindowOnScreen = false;
    bool trayAvailable = true;
    std::string desktop;

  private:
    friend class FakeTimer;
    bool dueNow(const FakeTimer& timer, TimePoint limit) const;

    // Moves every timer's date to come by `by`.
    void delayTimers(std::chrono::milliseconds by);

    TimePoint now_;
    std::chrono::nanoseconds clockAhead_{};  // how far clock changes put the clock ahead
    bool menuTracking_ = false;
    bool alertOpen_ = false;
    bool alertDismissed_ = false;
    int notificationCount_ = 0;
    std::vector<std::weak_ptr<FakeTimer>> timers_;
    struct PendingShellCommand {
        std::string command;
        std::size_t keptLines;
        std::function<void(std::string)> finished;
        std::weak_ptr<bool> wanted;  // expires when the handle is dropped
    };
    std::vector<PendingShellCommand> pendingShell_;
};

// Events of one kind, e.g. all that begin with "notify ".
std::vector<std::string> eventsStartingWith(const FakePlatform& p, const std::string& prefix);

}  // namespace vx::test
