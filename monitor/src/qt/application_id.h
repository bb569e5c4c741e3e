// The monitor's one id on the desktop: its desktop entry's name, which is
// also the tray item's id, Wayland's app id and the id its notices carry.
#pragma once

namespace vx {

inline constexpr char kApplicationId[] = "com.corvanta.VXMonitor";

}  // namespace vx
