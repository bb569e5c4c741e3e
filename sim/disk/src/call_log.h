#pragma once

#include <string>
#include <vector>

#include "world.h"

namespace vxsim {

// A call as logged: the stand-in's name, then its arguments.
using Call = std::vector<std::string>;

// The call's line in calls.log (without the line feed): fields joined by TAB;
// a TAB, line feed or carriage return inside a field is written \t, \n, \r.
std::string call_line(const Call& call);

// Appends the call to WORLD/calls.log; returns its 1-based number there.
long long log_call(const World& world, const Call& call);

// Applies the first rule of WORLD/fail that matches this call: prints and
// exits, or raises a signal. Returns when no rule matches.
void apply_fail_rules(const World& world, const Call& call, long long number);

}  // namespace vxsim
