// The tray icons are drawn in one colour. The monitor paints them in the
// panel's text colour as the desktop's palette gives it, or in the colour of
// the "TrayIconColor" setting where the palette does not match the panel.
#pragma once

#include <QColor>
#include <QObject>
#include <functional>
#include <memory>

class QWindow;

namespace vx {

// "TrayIconColor" in the monitor's own settings: absent, empty or "auto"
// follows the palette; anything else is a colour as Qt reads it ("white",
// "#303030"). A colour Qt cannot read counts as "auto".
//
// Following the palette, the colour is the palette's text colour, unless the
// desktop says that it prefers a dark look and that colour is dark (or a
// light look, and it is light): Qt 6.4's themes keep the palette they
// started with when the desktop turns dark.
QColor trayIconColor();
// Whether the setting leaves the colour to the desktop ("auto").
bool trayIconColorIsAuto();

// What the desktop says of its look, as the freedesktop settings portal
// gives it ("org.freedesktop.appearance" "color-scheme": 0, 1, 2).
enum class ColorScheme { NoPreference, Dark, Light };
// A new look repaints through every PaletteWatcher.
void setDesktopColorScheme(ColorScheme scheme);

// Calls back whenever the desktop's theme or the application's palette
// changes (the desktop switched between light and dark), for as long as it
// lives; once for a burst of such events.
class PaletteWatcher : public QObject {
  public:
    explicit PaletteWatcher(std::function<void()> changed);
    ~PaletteWatcher() override;

    // Called for every watcher when the desktop's look changes.
    void changed();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    std::function<void()> changed_;
    // Qt tells of a new theme only its windows: a tray program may have
    // none, so the watcher keeps one (never shown) to be told.
    std::unique_ptr<QWindow> themeWindow_;
    bool pending_ = false;
};

}  // namespace vx
