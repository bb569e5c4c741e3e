// Do Not Disturb and the snooze schedule.
#include "controller.h"

namespace vx {
namespace {

constexpr std::int64_t kDefaultDoNotDisturbHours = 2;

}  // namespace

void VXMController::restoreDoNotDisturbDuration() {
    if (!doNotDisturbMenu) return;
    std::int64_t hours = platform_.defaultsInteger("DoNotDisturbDuration").value_or(0);
    if (hours == 0) hours = kDefaultDoNotDisturbHours;
    for (int tag = kShortestDoNotDisturb; tag <= kLongestDoNotDisturb; ++tag) {
        if (MenuItem* item = doNotDisturbMenu->itemWithTag(tag)) item->setState(ItemState::Off);
    }
    if (hours >= kShortestDoNotDisturb && hours <= kLongestDoNotDisturb) {
        if (MenuItem* item = doNotDisturbMenu->itemWithTag(static_cast<int>(hours)))
            item->setState(ItemState::On);
    }
}

void VXMController::checkSnoozeSchedule() {}

}  // namespace vx
