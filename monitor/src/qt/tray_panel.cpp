#include "tray_panel.h"

#include <QStringList>

namespace vx {

TrayPanel trayPanelOf(const QString& watcherProgram, const QString& currentDesktop) {
    const QStringList desktops = currentDesktop.split(':', Qt::SkipEmptyParts);
    const auto onDesktop = [&desktops](const char* name) {
        return desktops.contains(QLatin1String(name), Qt::CaseInsensitive);
    };
    if (watcherProgram.isEmpty()) {
        if (onDesktop("GNOME")) return TrayPanel::GnomeShell;
        if (onDesktop("KDE")) return TrayPanel::Plasma;
        return TrayPanel::Other;
    }
    if (watcherProgram == QLatin1String("gnome-shell")) return TrayPanel::GnomeShell;
    // Plasma's watcher lives in its daemon, which KDE programs also start
    // on other desktops, where another panel draws the items.
    if ((watcherProgram.startsWith(QLatin1String("kded")) ||
         watcherProgram == QLatin1String("plasmashell")) &&
        onDesktop("KDE"))
        return TrayPanel::Plasma;
    return TrayPanel::Other;
}

}  // namespace vx
