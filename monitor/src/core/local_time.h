// Dates in the user's time zone as it is now.
#pragma once

#include <cstdint>

#include "platform.h"

namespace vx {

// The calendar fields of t in the current time zone: a change of the zone
// (TZ, or the system's zone file) made while the program runs is followed.
LocalTime currentZoneLocalTime(TimePoint t);

// Days from 1970-01-01 to the date in the proleptic Gregorian calendar:
// consecutive dates have consecutive numbers.
std::int64_t dayNumber(int year, int month, int day);

}  // namespace vx
