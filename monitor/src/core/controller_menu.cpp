// The status menu's refresh and commands.
#include "controller.h"

namespace vx {

void VXMController::updateMenu() {
    // The image of the status item follows a run that started or ended since
    // the last tick; while idle the status line shows the last result.
    if (!isBackupRunning()) setResultImage();
}

void VXMController::openVX(MenuItem* /*sender*/) {
    platform_.openFile(paths_.preferencePane());
}

void VXMController::performAction(MenuItem& item) {
    switch (item.action()) {
        case Action::OpenVX:
            openVX(&item);
            break;
        case Action::Quit:
            platform_.terminate();
            break;
        case Action::None:
        case Action::ShowDetails:
        case Action::ShowHistory:
        case Action::AbortBackup:
        case Action::DoNotDisturb:
        case Action::UpdateDoNotDisturbMenu:
        case Action::ShowPrivacyAssistant:
            break;  // not built yet
    }
}

}  // namespace vx
