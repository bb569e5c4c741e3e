// Dates in the user's time zone as it is now.
#pragma once

#include "platform.h"

namespace vx {

// The calendar fields of t in the current time zone: a change of the zone
// (TZ, or the system's zone file) made while the program runs is followed.
LocalTime currentZoneLocalTime(TimePoint t);

}  // namespace vx
