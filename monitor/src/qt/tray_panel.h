// The panel that draws the tray item, where it matters which: panels read
// the exported menu's labels, open it and colour the item's icon each their
// own way.
#pragma once

#include <QString>

namespace vx {

enum class TrayPanel {
    // Reads labels as dbusmenu says ("_" marks the accelerator, "__" is one
    // "_"), opens the menu only when asked, shows the icon's pixels as sent.
    Other,
    // GNOME Shell's extension: drops only the first "_" that stands before
    // another character and shows the rest as written; opens the exported
    // menu by itself when the item appears; colours a symbolic icon given by
    // name in the bar's own colour.
    GnomeShell,
    // Plasma's panel: reads labels as dbusmenu says; colours an icon given
    // by name in the panel's colour scheme.
    Plasma,
};

// The panel, from the program that holds the tray's watcher (its process
// name, empty when unknown) and XDG_CURRENT_DESKTOP ("ubuntu:GNOME", "KDE").
// The program decides where it is known; the desktop only where it is not.
TrayPanel trayPanelOf(const QString& watcherProgram, const QString& currentDesktop);

// The panel of this session: asks the session bus who holds the watcher.
TrayPanel trayPanel();

// Whether the panel colours a symbolic icon it is given by name.
inline bool recoloursNamedIcons(TrayPanel panel) {
    return panel != TrayPanel::Other;
}

}  // namespace vx
