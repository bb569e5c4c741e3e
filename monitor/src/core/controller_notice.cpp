// The completion notice and the user's click on it.
#include "controller.h"

namespace vx {

void VXMController::showCompletedWindow() {
    menuImage = kIdleImage;
    if (statusItem) statusItem->setImage(menuImage, true);

    if (const auto type = readLastBackupType()) lastBackupType = *type;

    // A stopped run is no failure, but nor is it a completed backup.
    const char* subtitle = backupFailed      ? "BackupFailure"
                           : lastRunStopped_ ? "BackupStopped"
                                             : "BackupSuccess";
    showResultImage();
    // A failure waits for the user; a success may go by itself.
    deliverNotice(platform_.localizedString(subtitle), backupFailed ? failureReason_ : "",
                  backupFailed);

    cleanup(this);
    refreshToolTip();
}

UserNotification VXMController::deliverNotice(const std::string& subtitle,
                                              const std::string& reason, bool stays) {
    // The text tells what the desktop lets the user do with the notice; a
    // reason comes first, on a line of its own.
    std::string text = platform_.localizedString(platform_.notificationsCanBeActedOn()
                                                     ? "BackupExplanation"
                                                     : "BackupExplanationFromMenu");
    if (!reason.empty()) text = reason + "\n" + text;
    return sendNotice(subtitle, std::move(text), true, stays);
}

UserNotification VXMController::sendNotice(const std::string& subtitle, std::string text,
                                           bool sound, bool stays) {
    UserNotification notification;
    notification.title = "Vorlix";
    notification.subtitle = subtitle;
    notification.informativeText = std::move(text);
    if (platform_.notificationsCanBeActedOn())
        notification.actionButtonTitle = platform_.localizedString("NoticeAction");
    notification.defaultSound = sound;
    notification.staysUntilActedOn = stays;

    platform_.setUserNotificationCenterDelegate(this);
    platform_.deliverNotification(notification);
    return notification;
}

void VXMController::userNotificationCenterDidActivateNotification(const UserNotification& n) {
    platform_.removeDeliveredNotification(n);
    openVX(nullptr);
}

bool VXMController::userNotificationCenterShouldPresentNotification(const UserNotification&) {
    return true;
}

}  // namespace vx
