// VXMonitor: the backup monitor in the desktop's system tray.
#include <QApplication>
#include <cstdio>
#include <optional>

#include "application_id.h"
#include "command_line.h"
#include "controller.h"
#include "display_opening.h"
#include "interface.h"
#include "log.h"
#include "qt_platform.h"
#include "single_instance.h"
#include "translations.h"

int main(int argc, char* argv[]) {
    // Before the application object: it opens the display, and help or the
    // version must come without one.
    const vx::CommandLineResult command = vx::parseCommandLine(argc, argv, stdout, stderr);
    if (command.action == vx::CommandLineAction::Exit) return command.exitStatus;

    std::optional<vx::DisplayOpening> opening(std::in_place);
    QApplication app(argc, argv);
    opening.reset();
    // One id everywhere, the desktop entry's name: the tray item's id (a
    // panel keeps its settings for the item under it), Wayland's app id, and
    // what desktops match the windows and notices with.
    QApplication::setApplicationName(vx::kApplicationId);
    QApplication::setOrganizationName("Corvanta");
    QGuiApplication::setDesktopFileName(vx::kApplicationId);
    // A tray program: it lives on with no window open.
    QApplication::setQuitOnLastWindowClosed(false);

    vx::installTranslations();

    vx::SingleInstance instance;
    switch (instance.claim()) {
        case vx::SingleInstance::Claim::Claimed:
            break;
        case vx::SingleInstance::Claim::HeldByOther: {
            const vx::ShowAnswer answer = instance.askRunningMonitorToShow();
            std::fprintf(stderr, "%s\n",
                         qPrintable(vx::laterStartMessage(instance.runningPid(), answer)));
            return 0;
        }
        case vx::SingleInstance::Claim::Unavailable:
            // Two monitors would notify twice and undo each other's pauses.
            std::fprintf(stderr, "VXMonitor: not started: %s\n", qPrintable(instance.failure()));
            return 1;
    }

    vx::QtPlatform platform;
    vx::VXMController controller(platform, vx::EnginePaths::fromEnvironment());
    // The menus tell their delegate, the controller, when they open and close.
    vx::MenuCallbacks menuCallbacks;
    menuCallbacks.chosen = [&controller](vx::MenuItem& item) { controller.performAction(item); };
    menuCallbacks.seen = [&controller] { controller.menuSeen(); };
    platform.setMenuCallbacks(std::move(menuCallbacks));
    platform.setActionHandler(
        [&controller](vx::Action action) { controller.sendAction(action, nullptr); });
    qCInfo(lcMonitor).noquote() << "watching the engine under"
                                << QString::fromStdString(controller.paths().root().empty()
                                                              ? "/"
                                                              : controller.paths().root());
    instance.setShowRequested([&platform] { return platform.showStatusItem(); });
    controller.connectInterface(vx::loadInterface(platform));
    controller.awakeFromNib();
    return QApplication::exec();
}
