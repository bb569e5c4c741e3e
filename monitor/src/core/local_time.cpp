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
