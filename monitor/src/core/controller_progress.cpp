// The running backup's progress on the status line.
#include "controller.h"
#include "progress.h"
#include "text.h"

namespace vx {

void VXMController::updateProgress() {
    // The log, the status and the item file are read again only when their
    // stamps say they may have changed (progress_files.h).
    const std::string log = paths_.progressLog();
    const std::optional<std::string> answer =
        fm.stampOf(log) ? progressFiles_.log.answer(log) : std::nullopt;
    if (!answer) return;

    const std::string trimmedAnswer = isAscii(*answer) ? trimmed(*answer) : std::string{};
    const int percent = percentDone(trimmedAnswer);
    const std::string percentage = percentText(percent);
    progressFiles_.percent.write(fm, paths_.percentFile(), percentage);

    currentBackupItem = getCurrentItem();

    std::string statusKey;
    std::string phase(kUnknownPhase);
    const CachedFile::Contents& status =
        progressFiles_.status.read(fm, paths_.statusFile(), FileManager::kSmallFile);
    if (status.exists) {
        if (status.bytes && isValidUtf8(*status.bytes)) statusKey = trimmed(*status.bytes);
        if (isStatusKey(statusKey)) phase = platform_.localizedString(statusKey);
    }

    if (currentBackupItem.find("[1/1]") != std::string::npos) currentBackupItem.clear();

    if (MenuItem* line = statusLine())
        line->setTitle(progressTitle(currentBackupItem, percent, percentage, statusKey, phase));
}

std::string VXMController::getCurrentItem() {
    const CachedFile::Contents& item =
        progressFiles_.item.read(fm, paths_.itemFile(), FileManager::kSmallFile);
    if (!item.exists || !item.bytes || !isValidUtf8(*item.bytes)) return {};
    // A label of one line, without the characters that would break it or
    // make it read other than it is.
    return firstShownLine(*item.bytes);
}

}  // namespace vx
