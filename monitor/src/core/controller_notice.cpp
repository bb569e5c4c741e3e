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

    notification.informativeText = platform_.localizedString("BackupExplanation");
    notification.defaultSound = true;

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
