// A desktop without a system tray shows no status item: the monitor would be
// there and unseen. Once, a while after start-up, a notice says what it needs.
#include "controller.h"

namespace vx {
namespace {

// Whether the session is GNOME's, which shows tray icons only through an extension.
bool onGnome(std::string_view desktops) {
    while (!desktops.empty()) {
        const std::size_t end = desktops.find(':');
        const std::string_view name = desktops.substr(0, end);
        if (name == "GNOME" || name.starts_with("GNOME-")) return true;
        if (end == std::string_view::npos) break;
        desktops.remove_prefix(end + 1);
    }
    return false;
}

}  // namespace

void VXMController::checkSystemTray() {
    trayCheckTimer_.reset();
    if (platform_.systemTrayAvailable()) return;
    // Without the status menu, the notice is the way to Vorlix.
    sendNotice(platform_.localizedString("NoTrayTitle"),
               platform_.localizedString(onGnome(platform_.currentDesktop())
                                             ? "NoTrayExplanationGnome"
                                             : "NoTrayExplanation"),
               false, true);
}

}  // namespace vx
