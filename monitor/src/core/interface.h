// The monitor's interface file: its menus, their items and tags, and the
// outlets the controller is connected to.
#pragma once

#include <memory>

#include "menu_model.h"
#include "platform.h"

namespace vx {

// Tags of the status menu's items the controller finds by tag.
inline constexpr int kStatusLineTag = 0;
inline constexpr int kSuccessRateTag = 3;
inline constexpr int kOptionAlternateTag = 12;
inline constexpr int kDoNotDisturbTag = 13;
// The assistant's item of its own, shown while the engine asks for access:
// the way to the assistant where Alt on a click is not the program's.
inline constexpr int kAssistantTag = 14;
// The duration items of the Do Not Disturb submenu carry their hours, 1 to 8.
inline constexpr int kShortestDoNotDisturb = 1;
inline constexpr int kLongestDoNotDisturb = 8;

// The status item's images while idle and while a run is active; the status
// line's images for the last backup's result, and its title while no last
// backup's date is known.
inline constexpr const char* kIdleImage = "vx.tiff";
inline constexpr const char* kRunningImage = "running.tiff";
inline constexpr const char* kSuccessImage = "complete.tiff";
inline constexpr const char* kFailureImage = "caution_small.tiff";
inline constexpr const char* kLastBackupUnknown = "[...]";

struct Interface {
    std::shared_ptr<Menu> theMenu;
    std::shared_ptr<Menu> doNotDisturbMenu;
    MenuItem* nextScheduledMenuItem = nullptr;
    PrivacyAssistantOutlets privacyAssistant;
};

// Fixed titles come from the platform's string table; the privacy assistant
// window from the platform.
Interface loadInterface(Platform& platform);

}  // namespace vx
