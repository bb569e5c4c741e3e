/*
 * Shows alerts as modal message boxes and keeps track of those running, so they can be closed from
 * outside. It also raises the application's windows and reports the primary screen's free area.
 * runModalAlert puts its box in a shared list just before exec and takes it out right after.
 * dismissModalAlerts rejects the visible boxes in that list.
 */
#include "alert.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <vector>

#include "close_after_frame.h"
#include "images.h"
#include "log.h"

namespace vx {
namespace {

// Informational, and any value the switch does not name, ends up as Information.
QMessageBox::Icon iconOf(AlertStyle style) {
    switch (style) {
        case AlertStyle::Warning:
            return QMessageBox::Warning;
        case AlertStyle::Critical:
            return QMessageBox::Critical;
        case AlertStyle::Informational:
            break;
    }
    return QMessageBox::Information;
}

// The alerts runModalAlert runs now, the innermost last.
std::vector<QMessageBox*>& openAlerts() {
    // Holds pointers to boxes that live on runModalAlert's stack; each is valid only between its
    // push and its erase.
    static std::vector<QMessageBox*> alerts;
    return alerts;
}

}  // namespace

void keepTitleAndCloseButton(QWidget& window) {
    // Without the customising hint the window manager is told every
    // function is allowed, and draws them all.
    window.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint);
}

int runModalAlert(const Alert& alert) {
    ClosesAfterFrame<QMessageBox> box;
    keepTitleAndCloseButton(box);
    setApplicationIcon(box);
    box.setWindowTitle(alert.title.empty() ? QApplication::applicationDisplayName()
                                           : QString::fromStdString(alert.title));
    box.setIcon(iconOf(alert.alertStyle));
    box.setText(QString::fromStdString(alert.messageText));
    box.setInformativeText(QString::fromStdString(alert.informativeText));
    std::vector<QAbstractButton*> buttons;
    for (const std::string& title : alert.buttonTitles) {
        // Only the first button takes the accept role and the rest are actions. The order of
        // buttonTitles gives the indices that the answer reports.
        const auto role = buttons.empty() ? QMessageBox::AcceptRole : QMessageBox::ActionRole;
        buttons.push_back(box.addButton(QString::fromStdString(title), role));
    }
    if (!buttons.empty()) {
        box.setDefaultButton(static_cast<QPushButton*>(buttons.front()));
        box.setEscapeButton(buttons.front());
    }
    // A tray program has no window in front: the alert must come up there.
    QTimer::singleShot(0, &box, [&box] {
        box.raise();
        box.activateWindow();
    });
    qCInfo(lcMonitor).noquote() << "alert" << box.text();
    // A box is only in the list while its exec runs, so dismissModalAlerts, called from the event
    // loop exec runs, can reach it, and no pointer stays once the box is destroyed.
    openAlerts().push_back(&box);
    box.exec();
    std::erase(openAlerts(), &box);

    // Stays 0 when no listed button was clicked, as after reject or with no buttons at all, which
    // matches the first button's index.
    int answer = 0;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        if (box.clickedButton() == buttons[i]) answer = static_cast<int>(i);
    }
    qCInfo(lcMonitor) << "alert answered with button" << answer;
    return answer;
}

void dismissModalAlerts() {
    for (QMessageBox* box : openAlerts()) {
        // Hidden boxes are skipped. reject makes a box's exec return, so its runModalAlert then
        // reports the answer.
        if (box->isVisible()) {
            qCInfo(lcMonitor).noquote() << "alert closed:" << box->text();
            box->reject();
        }
    }
}

void activateApplication() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // Open menus are popups of their own; they stay as they are.
        if (!window->isVisible() || qobject_cast<QMenu*>(window)) continue;
        window->raise();
        window->activateWindow();
    }
}

Rect mainScreenVisibleFrame() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return {};
    const QRect area = screen->availableGeometry();
    return {{area.x(), area.y()}, {area.width(), area.height()}};
}

}  // namespace vx
