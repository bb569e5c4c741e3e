// VXMonitor: the backup monitor in the desktop's system tray.
#include <QApplication>

#include "controller.h"
#include "interface.h"
#include "log.h"
#include "qt_platform.h"
#include "translations.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("VXMonitor");
    QApplication::setOrganizationName("Corvanta");
    // A tray program: it lives on with no window open.
    QApplication::setQuitOnLastWindowClosed(false);

    vx::installTranslations();

    vx::QtPlatform platform;
    vx::VXMController controller(platform, vx::EnginePaths::fromEnvironment());
    platform.setMenuCallbacks(
        {[&controller](vx::Menu* menu) { controller.menuNeedsUpdate(menu); },
         [&controller](vx::Menu* menu) { controller.menuDidClose(menu); },
         [&controller](vx::MenuItem& item) { controller.performAction(item); }});
    qCInfo(lcMonitor).noquote() << "watching the engine under"
                                << QString::fromStdString(controller.paths().root().empty()
                                                              ? "/"
                                                              : controller.paths().root());
    controller.connectInterface(vx::loadInterface(platform));
    controller.awakeFromNib();
    return QApplication::exec();
}
