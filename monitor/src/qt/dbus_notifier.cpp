#include "dbus_notifier.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QVariantMap>

#include "application_id.h"
#include "log.h"

namespace vx {
namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
// The freedesktop sound theme's name for a notification's own sound.
const QString kDefaultNotificationSound = QStringLiteral("message-new-instant");
// The click on the notification.
const QString kClickAction = QStringLiteral("default");
// The application's icon by name in the icon theme, and its desktop entry.
const QString kEntry = QString::fromLatin1(kApplicationId);

}  // namespace

DBusNotifier::DBusNotifier(QObject* parent) : QObject(parent) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.connect(kService, kPath, kInterface, "ActionInvoked", this,
                SLOT(onActionInvoked(uint, QString)));
    bus.connect(kService, kPath, kInterface, "NotificationClosed", this,
                SLOT(onNotificationClosed(uint, uint)));
    // Another server may take over the name, with other capabilities.
    auto* watcher =
        new QDBusServiceWatcher(kService, bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& owner) {
                if (!owner.isEmpty()) askCapabilities();
            });
    askCapabilities();
}

void DBusNotifier::askCapabilities() {
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, "GetCapabilities");
    // A server that is not running yet is asked once it comes.
    call.setAutoStartService(false);
    auto* watcher =
        new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        QDBusPendingReply<QStringList> reply = *w;
        w->deleteLater();
        if (reply.isError()) return;
        capabilities_ = reply.value();
        capabilitiesKnown_ = true;
        qCInfo(lcMonitor).noquote() << "notification server can:" << capabilities_.join(' ');
    });
}

bool DBusNotifier::canBeActedOn() const {
    return !capabilitiesKnown_ || capabilities_.contains("actions");
}

void DBusNotifier::deliver(UserNotification& notification) {
    notification.identifier = "vx-" + std::to_string(++nextIdentifier_);
    // Critical notifications stay until the user acts on them.
    const uchar urgency = notification.staysUntilActedOn ? 2 : 1;
    QVariantMap hints{{"urgency", QVariant::fromValue(urgency)}, {"desktop-entry", kEntry}};
    if (notification.defaultSound) hints["sound-name"] = kDefaultNotificationSound;
    // The click only, titled as the button: servers that draw every action
    // as a button (some take a click on the body as dismissal only) show it
    // as one; the others take the click. A button of its own beside it would
    // show twice where the click is drawn too.
    QStringList actions;
    if (canBeActedOn())
        actions << kClickAction << QString::fromStdString(notification.actionButtonTitle);
    // 0: never expires; -1: as the server likes.
    const int expireTimeout = notification.staysUntilActedOn ? 0 : -1;
    // A server with body markup reads "<" and "&" as markup: the body (a
    // failed run's reason comes from the engine's files) is escaped for it.
    // Until the server has answered, it is taken to have markup: escaped
    // text shown as it is reads better than a body the server drops.
    QString body = QString::fromStdString(notification.informativeText);
    if (!capabilitiesKnown_ || capabilities_.contains("body-markup")) body = body.toHtmlEscaped();

    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, "Notify");
    call << QString::fromStdString(notification.title) << uint(0) << kEntry
         << QString::fromStdString(notification.subtitle) << body << actions << hints
         << expireTimeout;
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
    if (it == delivered_.end() || actionKey != kClickAction)
        return;  // not ours, or not ours to act on
    qCInfo(lcMonitor).noquote() << "notification clicked id=" + QString::number(id);
    const UserNotification notification = it->second;
    if (delegate_) delegate_->userNotificationCenterDidActivateNotification(notification);
}

void DBusNotifier::onNotificationClosed(uint id, uint /*reason*/) {
    delivered_.erase(id);
}

}  // namespace vx
