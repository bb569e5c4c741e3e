// Do Not Disturb and the snooze schedule.
#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>

#include "controller.h"

namespace vx {
namespace {

constexpr std::int32_t kDefaultDoNotDisturbHours = 2;
constexpr const char* kDurationKey = "DoNotDisturbDuration";
constexpr std::int64_t kDefaultSnoozeBegin = 22;
constexpr std::int64_t kDefaultSnoozeEnd = 7;

// "%02lu:%02lu:%02lu" of the seconds: hours not wrapped at 24.
std::string countdownText(std::uint32_t seconds) {
    char text[40];
    std::snprintf(
        text, sizeof text, "%02lu:%02lu:%02lu", static_cast<unsigned long>(seconds / 3600),
        static_cast<unsigned long>(seconds / 60 % 60), static_cast<unsigned long>(seconds % 60));
    return text;
}

bool insideSnoozeWindow(std::int64_t hour, std::int64_t begin, std::int64_t end) {
    if (begin < end) return begin <= hour && hour < end;
    if (begin > end) return hour >= begin || hour < end;
    return false;
}

}  // namespace

void VXMController::restoreDoNotDisturbDuration() {
    if (!doNotDisturbMenu) return;
    const auto stored = platform_.defaultsInteger(kDurationKey);
    std::int64_t hours = stored.value_or(0);
    if (hours == 0) hours = kDefaultDoNotDisturbHours;
    const std::string used = std::to_string(kDefaultDoNotDisturbHours) + " hours";
    if (!stored) {
        if (const auto text = platform_.defaultsString(kDurationKey))
            reportSetting(kDurationKey, *text, "is not a whole number", used);
    } else if (hours < kShortestDoNotDisturb || hours > kLongestDoNotDisturb) {
        reportSetting(kDurationKey, std::to_string(hours), "is not within 1 to 8", used);
    }
    tickDuration(hours);
}

void VXMController::tickDuration(std::int64_t hours) {
    for (int tag = kShortestDoNotDisturb; tag <= kLongestDoNotDisturb; ++tag) {
        if (MenuItem* item = doNotDisturbMenu->itemWithTag(tag)) item->setState(ItemState::Off);
    }
    if (hours >= kShortestDoNotDisturb && hours <= kLongestDoNotDisturb) {
        if (MenuItem* item = doNotDisturbMenu->itemWithTag(static_cast<int>(hours)))
            item->setState(ItemState::On);
    }
}

void VXMController::updateDoNotDisturbMenu(MenuItem* sender) {
    if (!sender || !doNotDisturbMenu) return;
    const int hours = sender->tag();
    tickDuration(hours);
    platform_.setDefaultsInteger(kDurationKey, hours);
    platform_.synchronizeDefaults();
    setDoNotDisturbTimer(hours);
}

void VXMController::doNotDisturb(void* /*sender*/) {
    MenuItem* item = menuItemWithTag(kDoNotDisturbTag);
    if (item && item->state() != ItemState::Off) {
        endDoNotDisturb();
        return;
    }
    std::int32_t hours = kDefaultDoNotDisturbHours;
    for (int tag = kShortestDoNotDisturb; doNotDisturbMenu && tag <= kLongestDoNotDisturb; ++tag) {
        const MenuItem* duration = doNotDisturbMenu->itemWithTag(tag);
        if (duration && duration->state() == ItemState::On) {
            hours = tag;
            break;
        }
    }
    setDoNotDisturbTimer(hours);
}

void VXMController::setDoNotDisturbTimer(std::int32_t hours) {
    stopTimer(doNotDisturbTimer);
    // Hours of the duration items, 1 to 8: the product fits in 32 bits.
    const std::int32_t seconds = hours * 3600;
    doNotDisturbTimer = platform_.scheduledTimer(
        static_cast<double>(seconds), false, RunLoopMode::Common, [this] { endDoNotDisturb(); });
    doNotDisturbEnds_ = platform_.elapsedTime() + std::chrono::seconds(seconds);
    if (MenuItem* item = menuItemWithTag(kDoNotDisturbTag)) item->setState(ItemState::On);
    fm.writeMarker(paths_.pausedMarker(), "");
}

void VXMController::endDoNotDisturb() {
    // Without the marker nothing at all changes: the item and the timer stay.
    if (!fm.fileExistsAtPath(paths_.pausedMarker())) return;
    if (MenuItem* item = menuItemWithTag(kDoNotDisturbTag)) item->setState(ItemState::Off);
    fm.removeItemAtPath(paths_.pausedMarker());
    stopTimer(doNotDisturbTimer);
    doNotDisturbEnds_.reset();
}

// The next-run line says why no run comes now, and offers no list of runs.
void VXMController::holdNextRun(const std::string& text) {
    if (nextScheduledMenuItem) {
        nextScheduledMenuItem->setTitle(text);
        nextScheduledMenuItem->setEnabled(false);
        nextScheduledMenuItem->setSubmenu(nullptr);
    }
    snoozeCheckedForToolTip(text);
}

void VXMController::checkSnoozeSchedule() {
    checkSnoozeSchedule(platform_.preferenceDomain(), platform_.localTime(platform_.now()));
}

void VXMController::checkSnoozeSchedule(const PreferenceDomain& domain, const LocalTime& now) {
    const std::int64_t hour = now.hour;

    // Only a value that says false hides the status item.
    if (statusItem) statusItem->setVisible(boolPreference(domain, "ShowInMenuBar", true));

    bool paused = fm.fileExistsAtPath(paths_.pausedMarker());
    // After a sleep the timer fires late: the period ends here once its hours
    // have passed.
    if (paused && doNotDisturbEnds_ && platform_.elapsedTime() >= *doNotDisturbEnds_) {
        endDoNotDisturb();
        paused = fm.fileExistsAtPath(paths_.pausedMarker());
    }
    if (paused) {
        // What is left of the period, in whole seconds; none without one.
        const auto left = doNotDisturbEnds_ ? *doNotDisturbEnds_ - platform_.elapsedTime()
                                            : std::chrono::nanoseconds(0);
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left).count();
        holdNextRun(platform_.localizedString("Resting") +
                    countdownText(static_cast<std::uint32_t>(std::max<std::int64_t>(0, seconds))));
        return;
    }

    const bool repeating = boolPreference(domain, "Repeating", false);
    const bool scheduleOn = boolPreference(domain, "SnoozeEnabled", false) && repeating;
    const std::int64_t begin = integerPreference(domain, "SnoozeBegin", kDefaultSnoozeBegin, 0, 23);
    const std::int64_t end = integerPreference(domain, "SnoozeEnd", kDefaultSnoozeEnd, 0, 23);

    if (scheduleOn && insideSnoozeWindow(hour, begin, end)) {
        const std::string endText = std::to_string(end) + ":00";
        fm.writeMarker(paths_.snoozedMarker(), endText);
        // Read back: the marker is what the engine sees. When it could not be
        // written the end time is shown all the same.
        const std::string shown =
            fm.utf8TextAtPath(paths_.snoozedMarker(), FileManager::kSmallFile).value_or(endText);
        holdNextRun(platform_.localizedString("Snoozed") + shown);
    } else {
        if (fm.fileExistsAtPath(paths_.snoozedMarker()))
            fm.removeItemAtPath(paths_.snoozedMarker());
        snoozeCheckedForToolTip({});
    }
}

}  // namespace vx
