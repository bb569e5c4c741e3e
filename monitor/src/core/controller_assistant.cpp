// The privacy assistant for full disk access.
#include "controller.h"

namespace vx {
namespace {

constexpr const char* kFullDiskAccessSettings =
    "x-apple.systempreferences:com.apple.preference.security?Privacy_AllFiles";
constexpr const char* kCronDaemon = "/usr/sbin/cron";
constexpr const char* kSystemPreferences = "/Applications/System Preferences.app";
// The monitor's setting for the web address of the help page on full disk
// access; without it the "More Info" link does nothing.
constexpr const char* kMoreInfoURLKey = "MoreInfoURL";

}  // namespace

bool VXMController::accessRequested() const {
    return fm.fileExistsAtPath(paths_.accessRequest());
}

void VXMController::checkPrivacyAssistant() {
    needFullDiskAccess = accessRequested();
    // The menu's own assistant item is in place before the menu next opens:
    // panels that draw the menu may close it when its layout changes as it opens.
    showAssistantItems(false, needFullDiskAccess);
    // A request that has gone ends the dismissal: the next one shows the window.
    if (!needFullDiskAccess) assistantDismissed_ = false;
    if (!needFullDiskAccess || privacyAssistantVisible || assistantDismissed_ || !privacyAssistant)
        return;

    // Its top-right corner meets the top-right corner of the screen's area
    // without the panels.
    const Rect visible = platform_.mainScreenVisibleFrame();
    const Rect window = privacyAssistant->frame();
    privacyAssistant->setFrameOrigin(
        {visible.origin.x + visible.size.width - window.size.width, visible.origin.y});
    platform_.beep();
    privacyAssistant->makeKeyAndOrderFront();
    platform_.activateIgnoringOtherApps();
    privacyAssistantVisible = true;
}

void VXMController::showPrivacyAssistant(void* /*sender*/) {
    // Shown by the next idle tick; nothing happens without the work folder.
    fm.writeMarker(paths_.accessRequest(), "");
    assistantDismissed_ = false;
}

void VXMController::setStepPicture(const char* imageName) {
    if (imageView) imageView->setImage(imageName);
}

void VXMController::showSecPrivPrefs(void* /*sender*/) {
    setStepPicture("full_disk_access_2");
    platform_.openURL(kFullDiskAccessSettings);
}

void VXMController::showCron(void* /*sender*/) {
    setStepPicture("full_disk_access_4");
    platform_.revealInFileViewer(kCronDaemon);
}

void VXMController::showRsync(void* /*sender*/) {
    setStepPicture("full_disk_access_6");
    platform_.revealInFileViewer(paths_.paneTool("rsync"));
}

void VXMController::showSystemPreferences(void* /*sender*/) {
    setStepPicture("full_disk_access_8");
    platform_.revealInFileViewer(kSystemPreferences);
}

void VXMController::openMoreInfoWebPage(void* /*sender*/) {
    const std::string address = platform_.defaultsString(kMoreInfoURLKey).value_or("");
    if (!address.empty()) platform_.openURL(address);
}

void VXMController::closePrivacyAssistant(void* sender) {
    fm.removeItemAtPath(paths_.accessRequest());
    if (privacyAssistant) privacyAssistant->close();
    setStepPicture("full_disk_access_9");
    needFullDiskAccess = false;
    privacyAssistantVisible = false;
    assistantDismissed_ = false;
    openVX(sender);
}

void VXMController::privacyAssistantDismissed() {
    if (!privacyAssistantVisible) return;
    privacyAssistantVisible = false;
    assistantDismissed_ = true;
}

}  // namespace vx
