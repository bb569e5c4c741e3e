#include "dbus_notifier.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

#include "log.h"

namespace vx {
namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
// The freedesktop sound theme's name for a notification's own sound.
const QString kDefaultNotificationSound = QStringLiteral("message-new-instant");

}  // namespace

DBusNotifier::DBusNotifier(QObject* parent) : QObject(parent) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.connect(kService, kPath, kInterface, "ActionInvoked", this,
                SLOT(onActionInvoked(uint, QString)));
    bus.connect(kService, kPath, kInterface, "NotificationClosed", this,
                SLOT(onNotificationClosed(uint, uint)));
}

void DBusNotifier::deliver(UserNotification& notification) {
    notification.identifier = "vx-" + std::to_string(++nextIdentifier_);
    QVariantMap hints{{"urgency", QVariant::fromValue<uchar>(1)}};
    if (notification.defaultSound) hints["sound-name"] = kDefaultNotificationSound;

    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, "Notify");
    call << QString::fromStdString(notification.title) << uint(0) << QString()
         << QString::fromStdString(notification.subtitle)
         << QString::fromStdString(notification.informativeText)
         << QStringList{"default", tr("Open")} << hints << int(-1);
    // Asynchronous: a notification server that hangs must not hang the monitor.
    auto* watcher =
        new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, notification](QDBusPendingCallWatcher* w) {
                QDBusPendingReply<uint> reply = *w;
                w->deleteLater();
                if (reply.isError()) {
                    qCWarning(lcMonitor)
                        << "notification not delivered:" << reply.error().message();
                    return;
                }
                delivered_[reply.value()] = notification;
                qCInfo(lcMonitor).noquote()
                    << "notification delivered id=" + QString::number(reply.value()) +
                           " subtitle=" + QString::fromStdString(notification.subtitle);
            });
}

void DBusNotifier::remove(const UserNotification& notification) {
    for (auto it = delivered_.begin(); it != delivered_.end(); ++it) {
        if (it->second.identifier != notification.identifier) continue;
        QDBusMessage call =
            QDBusMessage::createMethodCall(kService, kPath, kInterface, "CloseNotification");
        call << it->first;
        QDBusConnection::sessionBus().asyncCall(call);
        qCInfo(lcMonitor).noquote() << "notification removed id=" + QString::number(it->first);
        delivered_.erase(it);
        return;
    }
}

void DBusNotifier::onActionInvoked(uint id, const QString& actionKey) {
    const auto it = delivered_.find(id);
    if (it == delivered_.end() || actionKey != "default") return;  // not ours, or not a click
    qCInfo(lcMonitor).noquote() << "notification clicked id=" + QString::number(id);
    const UserNotification notification = it->second;
    if (delegate_) delegate_->userNotificationCenterDidActivateNotification(notification);
}

void DBusNotifier::onNotificationClosed(uint id, uint /*reason*/) {
    delivered_.erase(id);
}

}  // namespace vx
