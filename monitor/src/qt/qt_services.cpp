// The desktop services with nothing but Qt: notices through the status item's
// icon, the alert beep for a named sound, the file viewer opened on the
// folder that holds a file.
#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

#include "desktop_services.h"
#include "log.h"
#include "tray_notifier.h"
#include "tray_panel.h"

namespace vx {
namespace {

// Qt plays no sound by name without its multimedia module; the beep stands
// in for each, so that a run's end is still heard.
class BeepSound : public Sound {
  public:
    explicit BeepSound(std::string name) : name_(std::move(name)) {}
    void play() override {
        qCInfo(lcMonitor).noquote() << "sound" << QString::fromStdString(name_) << "(beep)";
        QApplication::beep();
    }

  private:
    std::string name_;
};

QString messageBody(const UserNotification& notification) {
    QStringList lines;
    for (const std::string* text : {&notification.subtitle, &notification.informativeText})
        if (!text->empty()) lines << QString::fromStdString(*text);
    return lines.join('\n');
}

}  // namespace

TrayNotifier::~TrayNotifier() {
    QObject::disconnect(clicks_);
}

void TrayNotifier::setStatusIcon(QSystemTrayIcon* icon) {
    QObject::disconnect(clicks_);
    icon_ = icon;
    if (icon)
        clicks_ = QObject::connect(icon, &QSystemTrayIcon::messageClicked, [this] { clicked(); });
}

void TrayNotifier::deliver(UserNotification& notification) {
    notification.identifier = "vx-" + std::to_string(++nextIdentifier_);
    shown_ = notification;
    if (!icon_) {
        qCWarning(lcMonitor) << "notification not delivered: no status icon";
        return;
    }
    // 0: no time limit.
    const int shownFor = notification.staysUntilActedOn ? 0 : 10000;
    icon_->showMessage(QString::fromStdString(notification.title), messageBody(notification),
                       QSystemTrayIcon::Information, shownFor);
    qCInfo(lcMonitor).noquote() << "notification delivered id=" +
                                       QString::fromStdString(notification.identifier) +
                                       " subtitle=" + QString::fromStdString(notification.subtitle);
}

void TrayNotifier::remove(const UserNotification& notification) {
    // A message once shown cannot be taken back; only its click is forgotten.
    if (shown_ && shown_->identifier == notification.identifier) shown_.reset();
}

void TrayNotifier::clicked() {
    if (!shown_ || !delegate_) return;
    qCInfo(lcMonitor).noquote() << "notification clicked id=" +
                                       QString::fromStdString(shown_->identifier);
    const UserNotification notification = *shown_;
    delegate_->userNotificationCenterDidActivateNotification(notification);
}

std::unique_ptr<Notifier> makeNotifier() {
    return std::make_unique<TrayNotifier>();
}

std::shared_ptr<Sound> namedSound(const std::string& name) {
    if (name.empty()) return nullptr;
    return std::make_shared<BeepSound>(name);
}

void showInFileViewer(const std::string& path) {
    const QFileInfo file(QString::fromStdString(path));
    QDesktopServices::openUrl(QUrl::fromLocalFile(file.absolutePath()));
}

// Where the desktop draws no menu from an export, its tray is its own.
TrayPanel trayPanel() {
    return TrayPanel::Other;
}

// Qt's own palette is all there is to go by.
void followDesktopColorScheme() {}

}  // namespace vx
