// The application's images by name ("vx.tiff", "running.tiff", ...).
#pragma once

#include <QColor>
#include <QIcon>
class QPainter;
class QWidget;
#include <string>

namespace vx {

// Null when the application has no image of that name. A template image is
// painted in `templateColour` when that is valid (its alpha kept), with a
// thin outline of the opposite lightness around it.
QIcon namedImage(const std::string& name, bool isTemplate = false,
                 const QColor& templateColour = {});

// The sizes the tray icons and the application's icon come in, beside the
// images' own 1x and 2x: what panels, menus and high-density screens ask for.
inline constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

// The application's icon at every size: windows, and the desktop where it
// asks the program rather than the icon theme.
QIcon applicationIcon();

// Draws `pixmap` as large as fits in `rect`, centred, its shape kept: how an
// icon drawn no larger than its largest rendering fills a larger place.
void paintCentred(QPainter& painter, const QRect& rect, const QPixmap& pixmap);

// Gives `window` the application's icon. Each of the monitor's own windows
// takes it when it is made, rather than the whole application: on X11 a
// window with an icon is sent every size of it, and the tray icon's own
// window, which nobody sees as a window, would make the monitor build and
// hold that for as long as it runs.
void setApplicationIcon(QWidget& window);

// The symbolic drawing of a tray image ("vx.tiff" -> "vx-symbolic.svg") as a
// file a panel can read by its path: written, whole or not at all, into a
// folder of the monitor's own in the user's runtime folder. Empty where the
// image has none or the file cannot be written.
QString symbolicImageFile(const std::string& name);

// `icon` that also goes by `name` (a file's path): a panel given the name
// draws that file, one given pixels draws the icon's own. Without pixels
// the icon goes by the name alone (it counts as null, and a tray icon then
// exports no pixels): for a panel that draws the pixels it is given in
// preference to the name.
QIcon withIconName(const QIcon& icon, const QString& name, bool withPixels = true);

// The drawing in monitor/resources/art/ that the image is rendered from, for
// the log: "vx.tiff" -> "vx.svg", "full_disk_access_2" -> "full_disk_access_2.svg".
// The renderings are PNG whatever suffix the controller's names carry.
QString imageDrawing(const std::string& name);

}  // namespace vx
