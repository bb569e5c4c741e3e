#include "qt_platform.h"

#include <QApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSystemTrayIcon>
#include <QUrl>

#include "alert.h"
#include "attention_mark.h"
#include "images.h"
#include "local_time.h"
#include "log.h"
#include "menu_probe.h"
#include "plain_text.h"
#include "privacy_assistant_window.h"
#include "shell.h"
#include "tray_panel.h"
#include "tray_tint.h"

Q_LOGGING_CATEGORY(lcMonitor, "vx.monitor")

namespace vx {

namespace {

void logEffect(const char* what, const std::string& target) {
    qCInfo(lcMonitor).noquote() << what << QString::fromStdString(target);
}

// Whether the icon can ever show. Qt shows it through a StatusNotifierItem
// host that was on the bus when the program started, or on X11 in the XEmbed
// tray, which may come later. Elsewhere (Wayland or offscreen without a host)
// showing it would only start Qt's X11 embedding, which connects to a signal
// that the X11 platform alone has and warns at every start.
bool trayCanAppear() {
    return QGuiApplication::platformName() == QLatin1String("xcb") ||
           QSystemTrayIcon::isSystemTrayAvailable();
}

}  // namespace

class TrayStatusItem : public StatusItem {
  public:
    explicit TrayStatusItem(MenuCallbacks callbacks) : callbacks_(std::move(callbacks)) {
        // Shown even without a tray, from its first image on: the icon
        // appears once a tray host does.
        tray_.setToolTip("Vorlix");
        QObject::connect(&tray_, &QSystemTrayIcon::activated, &tray_,
                         [this](QSystemTrayIcon::ActivationReason reason) {
                             // A left click opens the menu, as a status item
                             // does, where the program can pop one up itself.
                             if (reason == QSystemTrayIcon::Trigger && mirror_ && !onWayland())
                                 mirror_->popup(QCursor::pos());
                         });
        qCInfo(lcMonitor) << "system tray available:" << QSystemTrayIcon::isSystemTrayAvailable();
        if (panel_ != TrayPanel::Other)
            qCInfo(lcMonitor) << "tray drawn by"
                              << (panel_ == TrayPanel::GnomeShell ? "GNOME Shell" : "Plasma");
    }
    ~TrayStatusItem() override { tray_.setContextMenu(nullptr); }

    QSystemTrayIcon* icon() { return &tray_; }

    void setImage(const std::string& imageName, bool isTemplate) override {
        if (imageName == image_) return;
        image_ = imageName;
        isTemplate_ = isTemplate;
        paintIcon();
        if (visible_ && canAppear_ && !tray_.isVisible()) showTray(true);
        qCInfo(lcMonitor).noquote() << "status image" << imageDrawing(imageName);
    }
    void setHighlightMode(bool) override {}  // the tray host draws its own highlight
    void setMenu(Menu* menu) override {
        tray_.setContextMenu(nullptr);
        mirror_.reset();
        if (!menu) return;
        mirror_ = std::make_unique<MenuMirror>(*menu, callbacks_);
        mirror_->setAlternatesShownPlainly(onWayland());
        MenuProbe::watch(mirror_->menu());
        tray_.setContextMenu(mirror_->menu());
        // A panel that draws the menu itself gets it through a platform menu.
        const bool exported = mirror_->menu()->platformMenu() != nullptr;
        mirror_->setExported(exported, panel_ == TrayPanel::GnomeShell
                                           ? ExportedLabels::FirstMarkOnly
                                           : ExportedLabels::Dbusmenu);
        mirror_->setPanelOpensUnasked(exported && panel_ == TrayPanel::GnomeShell);
    }
    void setEnabled(bool) override {}  // a tray icon is always clickable
    void setToolTip(const std::string& text) override {
        tray_.setToolTip(plainToolTip(QString::fromStdString(text)));
    }
    // Shows the menu where the program can pop one up itself, at the icon
    // when its place is known; the icon comes back if it was hidden. Whether
    // the menu was shown.
    bool reveal() {
        if (canAppear_ && !image_.empty()) showTray(true);
        // On Wayland a client without the focus cannot pop up a menu.
        if (!mirror_ || onWayland()) return false;
        const QRect icon = tray_.geometry();
        return mirror_->popup(icon.isValid() ? icon.bottomLeft() : QCursor::pos());
    }
    void setAttention(bool on) override {
        if (on == attention_) return;
        attention_ = on;
        paintIcon();
        qCInfo(lcMonitor) << "attention mark" << (on ? "on" : "off");
    }
    void setVisible(bool visible) override {
        visible_ = visible;
        showTray(visible && canAppear_ && !image_.empty());
    }

  private:
    // Qt takes an icon that goes by its name alone for no icon at all when
    // it shows one (and warns): the pixels stand in for that moment.
    void showTray(bool shown) {
        if (!shown || tray_.isVisible() || !tray_.icon().isNull()) {
            tray_.setVisible(shown);
            return;
        }
        const QIcon named = tray_.icon();
        tray_.setIcon(namedImage(image_, isTemplate_, isTemplate_ ? trayIconColor() : QColor()));
        tray_.show();
        tray_.setIcon(named);
    }
    // A template image in the panel's colour, again whenever the palette
    // changes. A panel that colours an icon by name in its own colour is
    // given the symbolic drawing's file too (the pixels stay for the hosts
    // that draw those); the attention mark keeps its own colours.
    void paintIcon() {
        if (image_.empty()) return;
        QIcon icon = namedImage(image_, isTemplate_, isTemplate_ ? trayIconColor() : QColor());
        if (attention_) {
            icon = withAttentionMark(icon);
        } else if (isTemplate_ && recoloursNamedIcons(panel_) && trayIconColorIsAuto()) {
            // Plasma draws pixels where it gets any; GNOME Shell the name first.
            icon = withIconName(icon, symbolicImageFile(image_), panel_ != TrayPanel::Plasma);
        }
        tray_.setIcon(icon);
    }

    MenuCallbacks callbacks_;
    QSystemTrayIcon tray_;
    const bool canAppear_ = trayCanAppear();
    const TrayPanel panel_ = trayPanel();
    std::unique_ptr<MenuMirror> mirror_;
    std::string image_;
    bool isTemplate_ = false;
    bool attention_ = false;
    bool visible_ = true;
    PaletteWatcher paletteWatcher_{[this] { paintIcon(); }};
};

QtPlatform::QtPlatform() : defaults_("Corvanta", "VXMonitor") {}

QtPlatform::~QtPlatform() = default;

MenuCallbacks QtPlatform::trackingCallbacks() {
    MenuCallbacks callbacks;
    callbacks.willOpen = [this](Menu* menu) {
        menuTrackingChanged(+1);
        if (menuCallbacks_.willOpen) menuCallbacks_.willOpen(menu);
    };
    callbacks.didClose = [this](Menu* menu) {
        if (menuCallbacks_.didClose) menuCallbacks_.didClose(menu);
        menuTrackingChanged(-1);
    };
    callbacks.chosen = [this](MenuItem& item) {
        if (menuCallbacks_.chosen) menuCallbacks_.chosen(item);
    };
    callbacks.seen = [this] {
        if (menuCallbacks_.seen) menuCallbacks_.seen();
    };
    return callbacks;
}

void QtPlatform::menuTrackingChanged(int delta) {
    openMenus_ = std::max(0, openMenus_ + delta);
    QtTimer::setMenuTracking(openMenus_ > 0);
    if (openMenus_ > 0) return;
    std::erase_if(timers_, [](const auto& weak) { return weak.expired(); });
    for (const auto& weak : std::vector(timers_)) {
        if (auto timer = weak.lock()) timer->menuTrackingEnded();
    }
}

std::shared_ptr<Timer> QtPlatform::scheduledTimer(double intervalSeconds, bool repeats,
                                                  RunLoopMode mode,
                                                  std::function<void()> callback) {
    auto timer = std::make_shared<QtTimer>(&timerOwner_, intervalSeconds, repeats, mode,
                                           std::move(callback));
    timer->start();
    if (mode == RunLoopMode::Default) timers_.push_back(timer);
    return timer;
}

LocalTime QtPlatform::localTime(TimePoint t) const {
    return currentZoneLocalTime(t);
}

std::unique_ptr<StatusItem> QtPlatform::createStatusItem() {
    auto item = std::make_unique<TrayStatusItem>(trackingCallbacks());
    trayItem_ = item.get();
    notifier_->setStatusIcon(item->icon());
    // The icon's colour follows the desktop turning dark or light.
    followDesktopColorScheme();
    return item;
}

bool QtPlatform::showStatusItem() {
    return trayItem_ && trayItem_->reveal();
}

std::shared_ptr<Sound> QtPlatform::soundNamed(const std::string& name) {
    return namedSound(name);
}

void QtPlatform::beep() {
    qCInfo(lcMonitor) << "beep";
    QApplication::beep();
}

int QtPlatform::runModalAlert(const Alert& alert) {
    // Default-mode timers wait while the alert runs, as while a menu is open.
    menuTrackingChanged(+1);
    const int answer = vx::runModalAlert(alert);
    menuTrackingChanged(-1);
    return answer;
}

void QtPlatform::dismissModalAlert() {
    vx::dismissModalAlerts();
}

void QtPlatform::activateIgnoringOtherApps() {
    vx::activateApplication();
}

Rect QtPlatform::mainScreenVisibleFrame() const {
    return vx::mainScreenVisibleFrame();
}

PrivacyAssistantOutlets QtPlatform::loadPrivacyAssistant() {
    return loadPrivacyAssistantWindow([this](Action action) {
        if (actionHandler_) actionHandler_(action);
    });
}

void QtPlatform::setUserNotificationCenterDelegate(UserNotificationCenterDelegate* delegate) {
    notifier_->setDelegate(delegate);
}

void QtPlatform::deliverNotification(UserNotification& notification) {
    notifier_->deliver(notification);
}

void QtPlatform::removeDeliveredNotification(const UserNotification& notification) {
    notifier_->remove(notification);
}

void QtPlatform::openFile(const std::string& path) {
    logEffect("open", path);
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
}

void QtPlatform::openFileWithApplication(const std::string& path, const std::string& app) {
    const QFileInfo program(QString::fromStdString(app));
    if (program.isFile() && program.isExecutable()) {
        logEffect("open with", app + " " + path);
        vx::startDetached(app, {path});
    } else {
        openFile(path);
    }
}

void QtPlatform::openURL(const std::string& url) {
    logEffect("open url", url);
    QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
}

void QtPlatform::revealInFileViewer(const std::string& path) {
    logEffect("reveal", path);
    showInFileViewer(path);
}

bool QtPlatform::openPreferencePane(const std::string& path) {
#ifdef Q_OS_MACOS
    logEffect("open", path);
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
#else
    // Only the system the pane is made for shows it; elsewhere its bundle
    // would open as a plain folder.
    logEffect("no application shows the preference pane", path);
    return false;
#endif
}

bool QtPlatform::systemTrayAvailable() const {
    // The status item logs the answer at start-up; the later look stays quiet.
    return QSystemTrayIcon::isSystemTrayAvailable();
}

std::string QtPlatform::currentDesktop() const {
    return qEnvironmentVariable("XDG_CURRENT_DESKTOP").toStdString();
}

std::optional<std::string> QtPlatform::defaultsString(const std::string& key) const {
    const QVariant value = defaults_.value(QString::fromStdString(key));
    if (!value.isValid()) return std::nullopt;
    return value.toString().toStdString();
}

std::optional<std::int64_t> QtPlatform::defaultsInteger(const std::string& key) const {
    const QVariant value = defaults_.value(QString::fromStdString(key));
    bool ok = false;
    const qlonglong number = value.toLongLong(&ok);
    if (!value.isValid() || !ok) return std::nullopt;
    return number;
}

void QtPlatform::setDefaultsInteger(const std::string& key, std::int64_t value) {
    defaults_.setValue(QString::fromStdString(key), qlonglong(value));
}

void QtPlatform::removeDefaults(const std::string& key) {
    defaults_.remove(QString::fromStdString(key));
}

void QtPlatform::synchronizeDefaults() {
    defaults_.sync();
}

PreferenceDomain QtPlatform::preferenceDomain() const {
    return readPreferenceDomain(preferenceDomainPath());
}

std::unique_ptr<ShellCommand> QtPlatform::startShellCommand(
    const std::string& command, std::size_t keptLines, std::function<void(std::string)> finished) {
    return vx::startShellCommand(command, keptLines, std::move(finished));
}

void QtPlatform::startDetached(const std::string& program,
                               const std::vector<std::string>& arguments) {
    logEffect("start", program);
    vx::startDetached(program, arguments);
}

std::string QtPlatform::localizedString(const std::string& key) const {
    return QCoreApplication::translate("Localizable", key.c_str()).toStdString();
}

void QtPlatform::terminate() {
    // Not quit(): that asks every window to close first, and a window whose
    // close waits for its frame (close_after_frame.h) would refuse it.
    QCoreApplication::exit(0);
}

void QtPlatform::log(const std::string& line) {
    qCWarning(lcMonitor).noquote() << QString::fromStdString(line);
}

}  // namespace vx
