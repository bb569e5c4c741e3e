// The tray icons are drawn in one colour. The monitor paints them in the
// panel's text colour as the desktop's palette gives it, or in the colour of
// the "TrayIconColor" setting where the palette does not match the panel.
#pragma once

#include <QColor>
#include <QObject>
#include <functional>

namespace vx {

// "TrayIconColor" in the monitor's own settings: absent, empty or "auto"
// follows the palette; anything else is a colour as Qt reads it ("white",
// "#303030"). A colour Qt cannot read counts as "auto".
QColor trayIconColor();
// Whether the setting leaves the colour to the desktop ("auto").
bool trayIconColorIsAuto();

// Calls back whenever the application's palette changes (the desktop
// switched between light and dark), for as long as it lives.
class PaletteWatcher : public QObject {
  public:
    explicit PaletteWatcher(std::function<void()> changed);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    std::function<void()> changed_;
};

}  // namespace vx
