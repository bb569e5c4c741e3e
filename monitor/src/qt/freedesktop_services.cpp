// The desktop services on a freedesktop desktop: notifications through
// org.freedesktop.Notifications, sounds from the sound theme, the file
// manager's D-Bus interface.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

#include "color_scheme_portal.h"
#include "dbus_notifier.h"
#include "desktop_services.h"
#include "sounds.h"

namespace vx {

std::unique_ptr<Notifier> makeNotifier() {
    return std::make_unique<DBusNotifier>();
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

void followDesktopColorScheme() {
    // Lives as long as the program.
    static ColorSchemePortal* portal = new ColorSchemePortal;
    (void)portal;
}

}  // namespace vx
