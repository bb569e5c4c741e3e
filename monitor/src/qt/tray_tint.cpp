#include "tray_tint.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPalette>
#include <QSettings>
#include <QStyleHints>
#include <QTimer>
#include <QWindow>
#include <vector>

namespace vx {

namespace {

// The colour the setting asks for; invalid for "auto".
QColor wantedColour() {
    const QString wanted =
        QSettings("Corvanta", "VXMonitor").value("TrayIconColor").toString().trimmed();
    if (wanted.isEmpty() || wanted.compare("auto", Qt::CaseInsensitive) == 0) return {};
    return QColor::fromString(wanted);
}

ColorScheme desktopScheme = ColorScheme::NoPreference;

std::vector<PaletteWatcher*>& watchers() {
    static std::vector<PaletteWatcher*> all;
    return all;
}

}  // namespace

QColor trayIconColor() {
    const QColor colour = wantedColour();
    if (colour.isValid()) return colour;
    const QColor text = QGuiApplication::palette().color(QPalette::Active, QPalette::WindowText);
    const bool darkText = text.lightnessF() < 0.5;
    if (desktopScheme == ColorScheme::Dark && darkText) return QColor(0xEE, 0xEE, 0xEE);
    if (desktopScheme == ColorScheme::Light && !darkText) return QColor(0x20, 0x20, 0x20);
    return text;
}

void setDesktopColorScheme(ColorScheme scheme) {
    if (scheme == desktopScheme) return;
    desktopScheme = scheme;
    for (PaletteWatcher* watcher : watchers()) watcher->changed();
}

bool trayIconColorIsAuto() {
    return !wantedColour().isValid();
}

PaletteWatcher::PaletteWatcher(std::function<void()> changed) : changed_(std::move(changed)) {
    // A window needs a screen (one may come only later, on Wayland).
    if (QGuiApplication::primaryScreen()) themeWindow_ = std::make_unique<QWindow>();
    // The application object receives the palette change, and an
    // application-wide filter sees the theme change its windows receive.
    QCoreApplication::instance()->installEventFilter(this);
    watchers().push_back(this);
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    connect(QGuiApplication::styleHints(), &QStyleHints::colorSchemeChanged, this,
            [this] { this->changed(); });
#endif
}

PaletteWatcher::~PaletteWatcher() {
    std::erase(watchers(), this);
}

bool PaletteWatcher::eventFilter(QObject* watched, QEvent* event) {
    const bool paletteChanged = watched == QCoreApplication::instance() &&
                                event->type() == QEvent::ApplicationPaletteChange;
    if (paletteChanged || event->type() == QEvent::ThemeChange) changed();
    return false;
}

void PaletteWatcher::changed() {
    // A theme change reaches every window, and may bring a palette change
    // with it: the icon is painted once, after them all.
    if (pending_ || !changed_) return;
    pending_ = true;
    QTimer::singleShot(0, this, [this] {
        pending_ = false;
        changed_();
    });
}

}  // namespace vx
