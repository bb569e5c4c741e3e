// Do Not Disturb and the snooze schedule.
#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstring>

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

// The text with "%1" and "%2" replaced.
std::string filledIn(std::string text, const std::string& first, const std::string& second = {}) {
    if (const std::size_t at = text.find("%1"); at != std::string::npos) text.replace(at, 2, first);
    if (const std::size_t at = text.find("%2"); at != std::string::npos)
        text.replace(at, 2, second);
    return text;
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
    // The engine pauses for the marker alone: without it nothing is ticked
    // and nothing counts down, and a period that ran is over.
    FileManager::WriteFailure failure;
    if (!fm.writeMarker(paths_.pausedMarker(), "", &failure)) {
        stopDoNotDisturbPeriod();
        reportPauseFailure(markerFailureText(paths_.pausedMarker(), failure));
        return;
    }
    stopTimer(doNotDisturbTimer);
    // Hours of the duration items, 1 to 8: the product fits in 32 bits.
    const std::int32_t seconds = hours * 3600;
    doNotDisturbTimer = platform_.scheduledTimer(
        static_cast<double>(seconds), false, RunLoopMode::Common, [this] { endDoNotDisturb(); });
    doNotDisturbEnds_ = platform_.elapsedTime() + std::chrono::seconds(seconds);
    if (MenuItem* item = menuItemWithTag(kDoNotDisturbTag)) item->setState(ItemState::On);
}

void VXMController::endDoNotDisturb() {
    // Whatever became of the marker, the period is over: the item is never
    // left ticked for a pause that cannot be ended.
    if (fm.fileExistsAtPath(paths_.pausedMarker())) fm.removeItemAtPath(paths_.pausedMarker());
    stopDoNotDisturbPeriod();
}

void VXMController::stopDoNotDisturbPeriod() {
    if (MenuItem* item = menuItemWithTag(kDoNotDisturbTag)) item->setState(ItemState::Off);
    stopTimer(doNotDisturbTimer);
    doNotDisturbEnds_.reset();
}

std::string VXMController::markerFailureText(const std::string& path,
                                             const FileManager::WriteFailure& failure) const {
    using Kind = FileManager::WriteFailure::Kind;
    switch (failure.kind) {
        case Kind::FolderUnusable:
            return filledIn(platform_.localizedString("MarkerFolderUnusable"), paths_.workFolder());
        case Kind::NameTaken:
            return filledIn(platform_.localizedString("MarkerNameTaken"), path);
        case Kind::SystemError:
            break;
    }
    return filledIn(platform_.localizedString("MarkerWriteFailed"), path,
                    std::strerror(failure.error));
}

void VXMController::reportPauseFailure(const std::string& why) {
    platform_.log("backups could not be paused: " + why);
    sendNotice(platform_.localizedString("PauseFailed"), why, false, false);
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
    // The period ends here once its hours have passed (after a sleep the
    // timer fires late), or as soon as its marker is gone: the engine then
    // pauses no more.
    if (doNotDisturbEnds_ && (!paused || platform_.elapsedTime() >= *doNotDisturbEnds_)) {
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
        FileManager::WriteFailure failure;
        if (fm.writeMarker(paths_.snoozedMarker(), endText, &failure)) {
            snoozeFailure_.reset();
            // What the marker holds now, which is what the engine sees.
            holdNextRun(platform_.localizedString("Snoozed") + endText);
            return;
        }
        // Said once while the same reason lasts, not at every check.
        const std::string why = markerFailureText(paths_.snoozedMarker(), failure);
        if (snoozeFailure_ != why) {
            snoozeFailure_ = why;
            reportPauseFailure(why);
        }
        // The next menu refresh lists the scheduled runs again.
        snoozeCheckedForToolTip({});
        return;
    }
    snoozeFailure_.reset();
    if (fm.fileExistsAtPath(paths_.snoozedMarker())) fm.removeItemAtPath(paths_.snoozedMarker());
    snoozeCheckedForToolTip({});
}

}  // namespace vx
