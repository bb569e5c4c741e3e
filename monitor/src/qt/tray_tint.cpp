#include "tray_tint.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPalette>
#include <QSettings>

namespace vx {

namespace {

// The colour the setting asks for; invalid for "auto".
QColor wantedColour() {
    const QString wanted =
        QSettings("Corvanta", "VXMonitor").value("TrayIconColor").toString().trimmed();
    if (wanted.isEmpty() || wanted.compare("auto", Qt::CaseInsensitive) == 0) return {};
    return QColor::fromString(wanted);
}

}  // namespace

QColor trayIconColor() {
    const QColor colour = wantedColour();
    if (colour.isValid()) return colour;
    return QGuiApplication::palette().color(QPalette::Active, QPalette::WindowText);
}

bool trayIconColorIsAuto() {
    return !wantedColour().isValid();
}

PaletteWatcher::PaletteWatcher(std::function<void()> changed) : changed_(std::move(changed)) {
    // The application object itself receives the palette change.
    QCoreApplication::instance()->installEventFilter(this);
}

bool PaletteWatcher::eventFilter(QObject* watched, QEvent* event) {
    if (watched == QCoreApplication::instance() &&
        event->type() == QEvent::ApplicationPaletteChange && changed_)
        changed_();
    return false;
}

}  // namespace vx
