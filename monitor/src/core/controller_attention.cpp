// The overdue warning and the icon's attention mark. Whether backups are
// overdue is worked out from the last good run's date, which is read only at
// start-up and at a run's end; the idle tick compares it with today's date,
// which it has already, so it reads no file for it.
#include "backup_stamp.h"
#include "controller.h"
#include "local_time.h"

namespace vx {
namespace {

// The preference: after how many days without a good run the user is
// warned; 0 turns the warning off.
constexpr const char* kOverdueKey = "WarnAfterDaysWithoutBackup";
constexpr std::int64_t kDefaultOverdueDays = 7;
constexpr std::int64_t kLongestOverdueDays = 365;

// The monitor's own memory, in local calendar days: the last good run it
// has seen (the engine's files keep only each type's last run, good or not),
// its first start (the count begins there when it has seen no good run), and
// the last warning (one a day, across restarts too).
constexpr const char* kLastGoodKey = "LastGoodBackupDay";
constexpr const char* kWatchingSinceKey = "WatchingSinceDay";
constexpr const char* kOverdueNoticeKey = "OverdueWarningDay";

std::int64_t today(const LocalTime& now) {
    return dayNumber(now.year, now.month, now.day);
}

}  // namespace

void VXMController::menuSeen() {
    // The mark has done its work.
    setAttention(false);
}

void VXMController::setAttention(bool on) {
    if (on == attention_) return;
    attention_ = on;
    if (statusItem) statusItem->setAttention(on);
}

std::string VXMController::localizedWithNumber(const char* key, std::int64_t number) const {
    std::string text = platform_.localizedString(key);
    if (const std::size_t at = text.find("%1"); at != std::string::npos)
        text.replace(at, 2, std::to_string(number));
    return text;
}

void VXMController::refreshLastGoodBackup() {
    std::optional<std::int64_t> good;
    std::optional<std::int64_t> latestRun;
    // The engine has run once it has left a result, be its stamp readable or not.
    bool ran = fm.fileExistsAtPath(paths_.lastBackupTypeFile());
    for (BackupType type : kBackupTypes) {
        const std::string stampFile = paths_.lastBackupFile(type);
        if (!fm.fileExistsAtPath(stampFile)) continue;
        ran = true;
        const auto stamp =
            parseBackupStamp(fm.utf8TextAtPath(stampFile, FileManager::kSmallFile).value_or(""));
        if (!stamp) continue;
        const std::int64_t day = dayNumber(stamp->year, stamp->month, stamp->day);
        latestRun = std::max(latestRun.value_or(day), day);
        // A type's last run was good when it left no error file.
        if (fm.fileExistsAtPath(paths_.errorFile(type))) continue;
        good = std::max(good.value_or(day), day);
    }
    stampGoodDay_ = good;
    latestRunDay_ = latestRun;
    runsKnown_ = ran;
}

void VXMController::rememberGoodDay(std::int64_t day) {
    if (lastGoodDay_ == day) return;
    lastGoodDay_ = day;
    platform_.setDefaultsInteger(kLastGoodKey, day);
    platform_.synchronizeDefaults();
}

void VXMController::recallDays(std::int64_t day) {
    if (watchingSinceDay_) return;
    watchingSinceDay_ = platform_.defaultsInteger(kWatchingSinceKey);
    if (!watchingSinceDay_) {
        watchingSinceDay_ = day;
        platform_.setDefaultsInteger(kWatchingSinceKey, day);
        platform_.synchronizeDefaults();
    }
    lastGoodDay_ = platform_.defaultsInteger(kLastGoodKey);
    overdueNoticeDay_ = platform_.defaultsInteger(kOverdueNoticeKey);
}

void VXMController::goodRunEnded(std::int64_t day) {
    recallDays(day);
    if (!lastGoodDay_ || *lastGoodDay_ < day) rememberGoodDay(day);
    if (overdueNotice_) {
        platform_.removeDeliveredNotification(*overdueNotice_);
        overdueNotice_.reset();
    }
}

void VXMController::checkOverdue(const PreferenceDomain& domain, const LocalTime& now) {
    const std::int64_t days =
        integerPreference(domain, kOverdueKey, kDefaultOverdueDays, 0, kLongestOverdueDays);
    const std::int64_t day = today(now);
    recallDays(day);
    // No day remembered lies ahead of today: one stamped by a clock set
    // ahead (or a two-digit year read in the wrong century) would silence
    // the warning until that day. A good day ahead (remembered before the
    // clock was set back) is not known at all: the count goes back to what
    // the stamps say, or to the first day watched, which comes back to today.
    if (*watchingSinceDay_ > day) {
        watchingSinceDay_ = day;
        platform_.setDefaultsInteger(kWatchingSinceKey, day);
        platform_.synchronizeDefaults();
    }
    if (lastGoodDay_ && *lastGoodDay_ > day) {
        lastGoodDay_.reset();
        platform_.removeDefaults(kLastGoodKey);
        platform_.synchronizeDefaults();
    }
    if (stampGoodDay_ && *stampGoodDay_ <= day && (!lastGoodDay_ || *stampGoodDay_ > *lastGoodDay_))
        rememberGoodDay(*stampGoodDay_);
    // The status line shows the latest run's date: the suffix says "N days
    // ago" of it when that run was the last good one.
    lastGoodFromRun_ =
        lastGoodDay_ && stampGoodDay_ == lastGoodDay_ && latestRunDay_ == lastGoodDay_;

    std::optional<std::int64_t> age;
    // Until the engine has run once there is nothing to be overdue. Where its
    // stamps cannot be read, the days count from the last good day
    // remembered, or from the first day watched.
    if (days > 0 && runsKnown_) {
        const std::int64_t since = lastGoodDay_.value_or(*watchingSinceDay_);
        if (day - since > days) age = day - since;
    }
    if (age != overdueDays_) {
        overdueDays_ = age;
        updateToolTip();
    }
    if (!age || overdueNoticeDay_ == day) return;
    overdueNoticeDay_ = day;
    platform_.setDefaultsInteger(kOverdueNoticeKey, day);
    platform_.synchronizeDefaults();
    // Yesterday's warning makes way for today's.
    if (overdueNotice_) platform_.removeDeliveredNotification(*overdueNotice_);
    overdueNotice_ = deliverNotice(localizedWithNumber("NoGoodBackupForDays", *age), {}, false);
    setAttention(true);
}

std::string VXMController::overdueSuffix() const {
    if (!overdueDays_) return {};
    if (lastGoodFromRun_) return " (" + localizedWithNumber("DaysAgo", *overdueDays_) + ")";
    if (lastGoodDay_) return " (" + localizedWithNumber("LastGoodDaysAgo", *overdueDays_) + ")";
    return {};
}

}  // namespace vx
