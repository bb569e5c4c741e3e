// Desktop notifications through org.freedesktop.Notifications. The click on
// a notification is its "default" action; clicks are routed by the ids of our
// own notifications only, so one click acts on that one notification.
#pragma once

#include <QObject>
#include <QString>
#include <map>

#include "platform.h"

namespace vx {

class DBusNotifier : public QObject {
    Q_OBJECT
  public:
    explicit DBusNotifier(QObject* parent = nullptr);

    void setDelegate(UserNotificationCenterDelegate* delegate) { delegate_ = delegate; }
    void deliver(UserNotification& notification);
    void remove(const UserNotification& notification);

  private slots:
    void onActionInvoked(uint id, const QString& actionKey);
    void onNotificationClosed(uint id, uint reason);

  private:
    UserNotificationCenterDelegate* delegate_ = nullptr;
    int nextIdentifier_ = 0;
    // Server id -> the notification as core knows it.
    std::map<uint, UserNotification> delivered_;
};

}  // namespace vx
