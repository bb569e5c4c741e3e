// The completion notice and the user's click on it.
#include "controller.h"

namespace vx {

void VXMController::showCompletedWindow() {
    UserNotification notification;
    notification.title = "Vorlix";

    menuImage = kIdleImage;
    if (statusItem) statusItem->setImage(menuImage, true);

    if (const auto type = readLastBackupType()) lastBackupType = *type;

    notification.subtitle =
        platform_.localizedString(backupFailed ? "BackupFailure" : "BackupSuccess");
    showResultImage();

    // The text tells what the desktop lets the user do with the notice.
    const bool actable = platform_.notificationsCanBeActedOn();
    notification.informativeText =
        platform_.localizedString(actable ? "BackupExplanation" : "BackupExplanationFromMenu");
    if (actable) notification.actionButtonTitle = platform_.localizedString("NoticeAction");
    notification.defaultSound = true;
    // A failure waits for the user; a success may go by itself.
    notification.staysUntilActedOn = backupFailed;

    platform_.setUserNotificationCenterDelegate(this);
    platform_.deliverNotification(notification);

    cleanup(this);
    refreshToolTip();
}

void VXMController::userNotificationCenterDidActivateNotification(const UserNotification& n) {
    platform_.removeDeliveredNotification(n);
    openVX(nullptr);
}

bool VXMController::userNotificationCenterShouldPresentNotification(const UserNotification&) {
    return true;
}

}  // namespace vx
