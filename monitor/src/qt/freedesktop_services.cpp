// The desktop services on a freedesktop desktop: notifications through
// org.freedesktop.Notifications, sounds from the sound theme, the file
// manager's D-Bus interface.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

#include "dbus_notifier.h"
#include "desktop_services.h"
#include "sounds.h"

namespace vx {
namespace {

class FreedesktopNotifier : public Notifier {
  public:
    void setStatusIcon(QSystemTrayIcon*) override {}  // the server shows notices on its own
    void setDelegate(UserNotificationCenterDelegate* delegate) override {
        notifier_.setDelegate(delegate);
    }
    void deliver(UserNotification& notification) override { notifier_.deliver(notification); }
    void remove(const UserNotification& notification) override { notifier_.remove(notification); }
    bool canBeActedOn() const override { return notifier_.canBeActedOn(); }

  private:
    DBusNotifier notifier_;
};

}  // namespace

std::unique_ptr<Notifier> makeNotifier() {
    return std::make_unique<FreedesktopNotifier>();
}

std::shared_ptr<Sound> namedSound(const std::string& name) {
    return themeSoundNamed(name);
}

void showInFileViewer(const std::string& path) {
    const QString file = QString::fromStdString(path);
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.FileManager1",
                                                       "/org/freedesktop/FileManager1",
                                                       "org.freedesktop.FileManager1", "ShowItems");
    call << QStringList{QUrl::fromLocalFile(file).toString()} << QString();
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call));
    QObject::connect(
        watcher, &QDBusPendingCallWatcher::finished, watcher, [file](QDBusPendingCallWatcher* w) {
            // No file manager on the bus: open the folder that holds it.
            if (w->isError())
                QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(file).absolutePath()));
            w->deleteLater();
        });
}

}  // namespace vx
