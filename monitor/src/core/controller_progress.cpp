// The running backup's progress on the status line.
#include "controller.h"
#include "progress.h"
#include "progress_reader.h"
#include "text.h"

namespace vx {

void VXMController::updateProgress() {
    if (!fm.fileExistsAtPath(paths_.progressLog())) return;

    std::string answer = progressPipelineOutput(paths_.progressLog());
    answer = isAscii(answer) ? trimmed(answer) : std::string{};
    const int percent = percentDone(answer);
    const std::string percentage = percentText(percent);
    fm.writeMarker(paths_.percentFile(), percentage);

    currentBackupItem = getCurrentItem();

    std::string statusKey;
    std::string phase(kUnknownPhase);
    if (fm.fileExistsAtPath(paths_.statusFile())) {
        statusKey = fm.utf8TextAtPath(paths_.statusFile()).value_or("");
        if (isStatusKey(statusKey)) phase = platform_.localizedString(statusKey);
    }

    if (currentBackupItem.find("[1/1]") != std::string::npos) currentBackupItem.clear();

    if (MenuItem* line = statusLine())
        line->setTitle(progressTitle(currentBackupItem, percent, percentage, statusKey, phase));
}

std::string VXMController::getCurrentItem() {
    if (!fm.fileExistsAtPath(paths_.itemFile())) return {};
    return fm.asciiTextAtPath(paths_.itemFile()).value_or("");
}

}  // namespace vx
