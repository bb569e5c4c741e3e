// Notices as messages of the status item's icon, the way Qt posts them on
// every platform. The icon shows one message at a time and its click names
// none, so a click acts on the latest message, unless that one was removed.
// A message has no buttons; one that stays until acted on is shown with no
// time limit.
#pragma once

#include <QMetaObject>
#include <QPointer>
#include <QSystemTrayIcon>
#include <optional>

#include "desktop_services.h"

namespace vx {

class TrayNotifier : public Notifier {
  public:
    TrayNotifier() = default;
    TrayNotifier(const TrayNotifier&) = delete;
    TrayNotifier& operator=(const TrayNotifier&) = delete;
    ~TrayNotifier() override;

    void setStatusIcon(QSystemTrayIcon* icon) override;
    void setDelegate(UserNotificationCenterDelegate* delegate) override { delegate_ = delegate; }
    void deliver(UserNotification& notification) override;
    void remove(const UserNotification& notification) override;
    bool canBeActedOn() const override { return QSystemTrayIcon::supportsMessages(); }

  private:
    void clicked();

    QPointer<QSystemTrayIcon> icon_;
    QMetaObject::Connection clicks_;
    UserNotificationCenterDelegate* delegate_ = nullptr;
    int nextIdentifier_ = 0;
    std::optional<UserNotification> shown_;
};

}  // namespace vx
