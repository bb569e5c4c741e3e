#include "local_time.h"

#include <time.h>

namespace vx {

LocalTime currentZoneLocalTime(TimePoint t) {
    const std::time_t seconds = Clock::to_time_t(t);
    // localtime_r, unlike localtime, need not look at the zone again.
    ::tzset();
    std::tm tm{};
    ::localtime_r(&seconds, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

std::int64_t dayNumber(int year, int month, int day) {
    // Years counted from March, so that the leap day ends a year.
    const std::int64_t y = year - (month <= 2 ? 1 : 0);
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yearOfEra = y - era * 400;
    const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

// Time since boot, sleep included.
std::chrono::nanoseconds Platform::elapsedTime() const {
    timespec t{};
#ifdef CLOCK_BOOTTIME
    ::clock_gettime(CLOCK_BOOTTIME, &t);
#else
    ::clock_gettime(CLOCK_MONOTONIC, &t);  // it goes on during sleep where there is no boot time
#endif
    return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

}  // namespace vx
