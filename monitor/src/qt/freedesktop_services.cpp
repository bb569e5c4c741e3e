// The desktop services on a freedesktop desktop: notifications through
// org.freedesktop.Notifications, sounds from the sound theme, the file
// manager's D-Bus interface.
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include "color_scheme_portal.h"
#include "dbus_notifier.h"
#include "desktop_services.h"
#include "sounds.h"
#include "tray_panel.h"

namespace vx {

std::unique_ptr<Notifier> makeNotifier() {
    return std::make_unique<DBusNotifier>();
}

std::shared_ptr<Sound> namedSound(const std::string& name) {
    return themeSoundNamed(name);
}

void showInFileViewer(const std::string& path) {
    const QString file = QString::fromStdString(path);
    // Asks the file manager through its D-Bus interface to show the item. The call is
    // asynchronous, so a file manager that hangs does not block the caller.
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.FileManager1",
                                                       "/org/freedesktop/FileManager1",
                                                       "org.freedesktop.FileManager1", "ShowItems");
    // ShowItems takes a list of file URLs and a startup id, which is left empty here.
    call << QStringList{QUrl::fromLocalFile(file).toString()} << QString();
    // The watcher has no parent and deletes itself once the reply, or an error, arrives.
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call));
    QObject::connect(
        watcher, &QDBusPendingCallWatcher::finished, watcher, [file](QDBusPendingCallWatcher* w) {
            // No file manager on the bus: open the folder that holds it.
            if (w->isError())
                QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(file).absolutePath()));
            w->deleteLater();
        });
}

TrayPanel trayPanel() {
    QString program;
    if (QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface()) {
        // Finds the process that owns the StatusNotifierWatcher name, the host of the tray items,
        // and reads its program name from /proc.
        const auto pid = bus->servicePid(QStringLiteral("org.kde.StatusNotifierWatcher"));
        if (pid.isValid() && pid.value() > 0) {
            QFile comm(QStringLiteral("/proc/%1/comm").arg(pid.value()));
            if (comm.open(QIODevice::ReadOnly))
                program = QString::fromUtf8(comm.read(64)).trimmed();
        }
    }
    // With no bus, no owner or an unreadable comm, the program is passed empty, and
    // XDG_CURRENT_DESKTOP is the only guide left.
    return trayPanelOf(program, qEnvironmentVariable("XDG_CURRENT_DESKTOP"));
}

// The portal is made on the first call and never deleted; each later call does nothing.
void followDesktopColorScheme() {
    // Lives as long as the program.
    static ColorSchemePortal* portal = new ColorSchemePortal;
    (void)portal;
}

}  // namespace vx
