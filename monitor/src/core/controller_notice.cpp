// The completion notice and the user's click on it.
#include "controller.h"

namespace vx {

void VXMController::showCompletedWindow() {
    UserNotification notification;
    notification.title = "Vorlix";

    menuImage = "vx.tiff";
    if (statusItem) statusItem->setImage(menuImage, true);

    if (const auto type = readLastBackupType()) lastBackupType = *type;

    const char* resultImage = backupFailed ? "caution_small.tiff" : "complete.tiff";
    notification.subtitle =
        platform_.localizedString(backupFailed ? "BackupFailure" : "BackupSuccess");
    if (MenuItem* line = statusLine()) line->setImage(resultImage);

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
