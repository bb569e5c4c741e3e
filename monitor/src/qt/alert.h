// Modal alerts, the application's windows in front, the main screen's free area.
#pragma once

#include "platform.h"

class QWidget;

namespace vx {

// A window of fixed size gets a title and a close button from the window
// manager, no minimise or maximise button.
void keepTitleAndCloseButton(QWidget& window);

// The index of the button chosen; the first button is the default one and
// also what Escape or closing the window chooses. Titled with the alert's
// title, or the program's name without one.
int runModalAlert(const Alert& alert);

// Closes every alert that runModalAlert runs now, as Escape would: each
// answers with its first button.
void dismissModalAlerts();

// Raises and activates the application's visible windows.
void activateApplication();

// The primary screen's available geometry (without panels), in Qt's screen
// coordinates: y grows downwards. All zeros without a screen.
Rect mainScreenVisibleFrame();

}  // namespace vx
