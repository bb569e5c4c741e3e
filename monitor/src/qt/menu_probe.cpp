#include "menu_probe.h"

#include <algorithm>
#include <chrono>

#include <QEvent>
#include <QLoggingCategory>
#include <QMenu>

Q_LOGGING_CATEGORY(lcProbe, "vx.probe", QtWarningMsg)

namespace vx {
namespace {

// The ticker's period: a tick that comes later than this stalled for the rest.
constexpr int kTickMs = 1;

}  // namespace

void MenuProbe::watch(QMenu* menu) {
    if (lcProbe().isDebugEnabled()) new MenuProbe(menu);
}

MenuProbe::MenuProbe(QMenu* menu) : QObject(menu) {
    ticker_.setTimerType(Qt::PreciseTimer);
    ticker_.setInterval(kTickMs);
    connect(&ticker_, &QTimer::timeout, this, [this] { tick(); });
    menu->installEventFilter(this);
}

void MenuProbe::tick() {
    longestGapNs_ = std::max(longestGapNs_, sinceTick_.nsecsElapsed());
    sinceTick_.start();
}

bool MenuProbe::eventFilter(QObject* /*watched*/, QEvent* event) {
    switch (event->type()) {
        case QEvent::Show:
            awaitingPaint_ = true;
            longestGapNs_ = 0;
            sinceTick_.start();
            ticker_.start();
            break;
        case QEvent::Paint:
            if (awaitingPaint_) {
                awaitingPaint_ = false;
                qCDebug(lcProbe).noquote()
                    << "menu drawn at"
                    << std::chrono::duration_cast<std::chrono::microseconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count()
                    << "us";
            }
            break;
        case QEvent::Hide:
            ticker_.stop();
            tick();
            qCDebug(lcProbe).noquote()
                << "longest stall while open"
                << std::max<qint64>(0, longestGapNs_ / 1000 - kTickMs * 1000) << "us";
            break;
        default:
            break;
    }
    return false;
}

}  // namespace vx
