// The privacy assistant for full disk access.
#include "controller.h"

namespace vx {

void VXMController::checkPrivacyAssistant() {
    needFullDiskAccess = fm.fileExistsAtPath(paths_.accessRequest());
}

}  // namespace vx
