// Which panel draws the tray item: by the watcher's program where it is
// known, by the desktop's name where it is not.
#include <gtest/gtest.h>

#include "tray_panel.h"

namespace vx {
namespace {

struct PanelCase {
    const char* program;
    const char* desktop;
    TrayPanel panel;
};

TEST(TrayPanel, TheWatchersProgramDecidesAndTheDesktopOnlyWhereItIsUnknown) {
    for (const PanelCase& c : {
             PanelCase{"gnome-shell", "", TrayPanel::GnomeShell},
             PanelCase{"gnome-shell", "XFCE", TrayPanel::GnomeShell},
             PanelCase{"kded5", "KDE", TrayPanel::Plasma},
             PanelCase{"kded6", "KDE", TrayPanel::Plasma},
             // Plasma's daemon started by a KDE program on another desktop.
             PanelCase{"kded5", "XFCE", TrayPanel::Other},
             PanelCase{"xfce4-panel", "XFCE", TrayPanel::Other},
             PanelCase{"lxqt-panel", "LXQt", TrayPanel::Other},
             PanelCase{"xfce4-panel", "ubuntu:GNOME", TrayPanel::Other},
             PanelCase{"", "ubuntu:GNOME", TrayPanel::GnomeShell},
             PanelCase{"", "gnome", TrayPanel::GnomeShell},
             PanelCase{"", "KDE", TrayPanel::Plasma},
             PanelCase{"", "Budgie:GNOMEish", TrayPanel::Other},
             PanelCase{"", "", TrayPanel::Other},
         }) {
        EXPECT_EQ(trayPanelOf(c.program, c.desktop), c.panel) << c.program << " " << c.desktop;
    }
}

}  // namespace
}  // namespace vx
