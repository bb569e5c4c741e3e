// Desktop notifications through org.freedesktop.Notifications, with the
// application's icon and desktop entry. The click on a notification is its
// "default" action, titled as its button: some servers only dismiss a
// notification that is clicked, and draw that action as its button.
// Clicks are routed by the ids of our own notifications only,
// so one click acts on that one notification. Whether the server has
// actions is asked whenever a server comes on the bus.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <map>

#include "desktop_services.h"

namespace vx {

class DBusNotifier : public QObject, public Notifier {
    Q_OBJECT
  public:
    explicit DBusNotifier(QObject* parent = nullptr);

    void setStatusIcon(QSystemTrayIcon*) override {}  // the server shows notices on its own
    void setDelegate(UserNotificationCenterDelegate* delegate) override { delegate_ = delegate; }
    void deliver(UserNotification& notification) override;
    void remove(const UserNotification& notification) override;
    // Unless the server has said it has no actions.
    bool canBeActedOn() const override;

  private slots:
    void onActionInvoked(uint id, const QString& actionKey);
    void onNotificationClosed(uint id, uint reason);

  private:
    void askCapabilities();

    UserNotificationCenterDelegate* delegate_ = nullptr;
    QStringList capabilities_;
    bool capabilitiesKnown_ = false;
    int nextIdentifier_ = 0;
    // Server id -> the notification as core knows it.
    std::map<uint, UserNotification> delivered_;
};

}  // namespace vx
