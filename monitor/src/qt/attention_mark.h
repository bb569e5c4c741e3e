// The attention mark: a small red disc with a white "!" at the bottom right
// of the tray icon, asking the user to open the menu. It is drawn over
// whatever icon is in use, at whatever size a host asks for.
#pragma once

#include <QIcon>

namespace vx {

// `base` with the mark over it; a null icon stays null.
QIcon withAttentionMark(const QIcon& base);

}  // namespace vx
