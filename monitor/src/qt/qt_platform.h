// The controller's platform on a Qt desktop: tray icon and menus, timers on
// the event loop, the desktop's services (notices, sounds, the file viewer),
// QSettings, processes.
#pragma once

#include <QGuiApplication>
#include <QSettings>
#include <memory>
#include <vector>

#include "desktop_services.h"
#include "menu_mirror.h"
#include "platform.h"
#include "qt_timer.h"
#include "vorlix_window.h"

namespace vx {

// Wayland lets no client place its windows or a popup of its own at the
// pointer, nor read the keyboard's modifiers without the focus.
inline bool onWayland() {
    return QGuiApplication::platformName().startsWith("wayland");
}

class TrayStatusItem;

class QtPlatform : public Platform {
  public:
    QtPlatform();
    ~QtPlatform() override;

    // What the menus report goes to these (the controller).
    void setMenuCallbacks(MenuCallbacks callbacks) { menuCallbacks_ = std::move(callbacks); }
    // What the windows' buttons send goes to this (the controller).
    void setActionHandler(std::function<void(Action)> handler) {
        actionHandler_ = std::move(handler);
    }
    // Shows the status menu, or at least the icon, as a later start asks;
    // whether the menu was shown.
    bool showStatusItem();

    std::shared_ptr<Timer> scheduledTimer(double intervalSeconds, bool repeats, RunLoopMode mode,
                                          std::function<void()> callback) override;
    TimePoint now() const override { return Clock::now(); }
    LocalTime localTime(TimePoint t) const override;
    std::unique_ptr<StatusItem> createStatusItem() override;
    std::shared_ptr<Sound> soundNamed(const std::string& name) override;
    void beep() override;
    int runModalAlert(const Alert& alert) override;
    void dismissModalAlert() override;
    void activateIgnoringOtherApps() override;
    Rect mainScreenVisibleFrame() const override;
    PrivacyAssistantOutlets loadPrivacyAssistant() override;
    void setUserNotificationCenterDelegate(UserNotificationCenterDelegate* delegate) override;
    void deliverNotification(UserNotification& notification) override;
    void removeDeliveredNotification(const UserNotification& notification) override;
    bool notificationsCanBeActedOn() const override { return notifier_->canBeActedOn(); }
    void openFile(const std::string& path) override;
    void openFileWithApplication(const std::string& path, const std::string& app) override;
    void openURL(const std::string& url) override;
    void revealInFileViewer(const std::string& path) override;
    bool openPreferencePane(const std::string& path) override;
    void showVorlixWindow(const VorlixOverview& overview) override { vorlixWindow_.show(overview); }
    bool vorlixWindowShown() const override { return vorlixWindow_.shown(); }
    void updateVorlixWindow(const VorlixOverview& overview) override {
        vorlixWindow_.update(overview);
    }
    bool systemTrayAvailable() const override;
    std::string currentDesktop() const override;
    std::optional<std::int64_t> defaultsInteger(const std::string& key) const override;
    std::optional<std::string> defaultsString(const std::string& key) const override;
    void setDefaultsInteger(const std::string& key, std::int64_t value) override;
    void removeDefaults(const std::string& key) override;
    void synchronizeDefaults() override;
    PreferenceDomain preferenceDomain() const override;
    std::unique_ptr<ShellCommand> startShellCommand(
        const std::string& command, std::size_t keptLines,
        std::function<void(std::string)> finished) override;
    void startDetached(const std::string& program,
                       const std::vector<std::string>& arguments) override;
    std::string localizedString(const std::string& key) const override;
    void terminate() override;
    void log(const std::string& line) override;

  private:
    MenuCallbacks trackingCallbacks();
    void menuTrackingChanged(int delta);

    MenuCallbacks menuCallbacks_;
    std::function<void(Action)> actionHandler_;
    int openMenus_ = 0;
    TrayStatusItem* trayItem_ = nullptr;  // owned by the controller
    std::vector<std::weak_ptr<QtTimer>> timers_;
    QObject timerOwner_;
    std::unique_ptr<Notifier> notifier_ = makeNotifier();
    QSettings defaults_;
    OneVorlixWindow vorlixWindow_{[this](Action action) {
        if (actionHandler_) actionHandler_(action);
    }};
};

}  // namespace vx
