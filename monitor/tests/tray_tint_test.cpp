// The tray icon's colour follows the desktop while the monitor runs: a theme
// switched to dark repaints it without a restart.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPalette>
#include <QTest>
#include <QWindow>

#include "images.h"
#include "tray_tint.h"

namespace {

// How many pixels of the icon are fully that colour.
int pixelsOf(const QIcon& icon, QRgb colour) {
    const QImage image =
        icon.pixmap(QSize(22, 22), 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixel(x, y) == (colour | 0xFF000000u);
    return count;
}

TEST(TrayTint, ATurnToDarkRepaintsTheIconOnceInTheNewColour) {
    const QPalette before = QGuiApplication::palette();
    QIcon icon;
    int paints = 0;
    vx::PaletteWatcher watcher([&] {
        ++paints;
        icon = vx::namedImage("vx.tiff", true, vx::trayIconColor());
    });

    // The desktop's theme changes: each window is told, then the palette
    // follows; the icon is painted once for all of it.
    QWindow window;
    for (int i = 0; i < 3; ++i) {
        QEvent themeChange(QEvent::ThemeChange);
        QCoreApplication::sendEvent(&window, &themeChange);
    }
    QPalette dark = before;
    dark.setColor(QPalette::WindowText, QColor(0xF0, 0xF0, 0xF0));
    dark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
    QGuiApplication::setPalette(dark);
    EXPECT_TRUE(QTest::qWaitFor([&] { return paints > 0; }, 5000));
    QCoreApplication::processEvents();
    EXPECT_EQ(paints, 1);
    EXPECT_GT(pixelsOf(icon, 0xF0F0F0u), 10);

    // A theme change alone (the platform names no new palette) still repaints.
    QEvent themeChange(QEvent::ThemeChange);
    QCoreApplication::sendEvent(&window, &themeChange);
    EXPECT_TRUE(QTest::qWaitFor([&] { return paints == 2; }, 5000));
    QGuiApplication::setPalette(before);
}

// Qt 6.4's themes keep their first palette when the desktop turns dark:
// what the desktop says of its look decides where the palette disagrees.
TEST(TrayTint, TheDesktopsLookOverridesAPaletteThatDisagrees) {
    const QPalette before = QGuiApplication::palette();
    QPalette light = before;
    light.setColor(QPalette::WindowText, QColor(0x10, 0x10, 0x10));
    QGuiApplication::setPalette(light);
    QCoreApplication::processEvents();
    int paints = 0;
    vx::PaletteWatcher watcher([&] { ++paints; });

    struct Case {
        vx::ColorScheme scheme;
        QColor colour;
    };
    for (const Case& c : {Case{vx::ColorScheme::Dark, QColor(0xEE, 0xEE, 0xEE)},
                          Case{vx::ColorScheme::NoPreference, QColor(0x10, 0x10, 0x10)},
                          Case{vx::ColorScheme::Light, QColor(0x10, 0x10, 0x10)}}) {
        const int paintsBefore = paints;
        vx::setDesktopColorScheme(c.scheme);
        EXPECT_TRUE(QTest::qWaitFor([&] { return paints == paintsBefore + 1; }, 5000));
        EXPECT_EQ(vx::trayIconColor(), c.colour);
    }
    QPalette dark = light;
    dark.setColor(QPalette::WindowText, QColor(0xF0, 0xF0, 0xF0));
    QGuiApplication::setPalette(dark);
    EXPECT_EQ(vx::trayIconColor(), QColor(0x20, 0x20, 0x20));
    vx::setDesktopColorScheme(vx::ColorScheme::NoPreference);
    QGuiApplication::setPalette(before);
}

}  // namespace
