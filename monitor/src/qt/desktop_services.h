// The desktop services that each platform offers its own way: notices, named
// sounds and showing a file in the file viewer. One side is built, chosen in
// CMakeLists.txt: the freedesktop side (notifications and the file manager
// over D-Bus, the sound theme) or the side that needs nothing but Qt, which
// every other platform takes.
#pragma once

#include <memory>
#include <string>

#include "platform.h"

class QSystemTrayIcon;

namespace vx {

// Delivers the controller's notices and routes a click on one of them to the
// delegate.
class Notifier {
  public:
    virtual ~Notifier() = default;
    // The status item's icon, through which some platforms post notices.
    virtual void setStatusIcon(QSystemTrayIcon* icon) = 0;
    virtual void setDelegate(UserNotificationCenterDelegate* delegate) = 0;
    // Delivers at once and fills in the notification's identifier.
    virtual void deliver(UserNotification& notification) = 0;
    virtual void remove(const UserNotification& notification) = 0;
    // Whether a click on a notice (or its button) reaches the delegate.
    virtual bool canBeActedOn() const = 0;
};

std::unique_ptr<Notifier> makeNotifier();

// Empty when the platform has no sound of that name.
std::shared_ptr<Sound> namedSound(const std::string& name);

// The file viewer, showing the file or folder at `path`.
void showInFileViewer(const std::string& path);

// Follows the look the desktop prefers, dark or light, where it says one
// (tray_tint.h: setDesktopColorScheme), from now on.
void followDesktopColorScheme();

}  // namespace vx
