#include "menu_probe.h"

#include <algorithm>
#include <chrono>
#include <ctime>

#include <QEvent>
#include <QLoggingCategory>
#include <QMenu>

Q_LOGGING_CATEGORY(lcProbe, "vx.probe", QtWarningMsg)

namespace vx {
namespace {

// The ticker's period: a tick that comes later than this stalled for the rest.
constexpr int kTickMs = 1;

qint64 threadCpuNs() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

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
    const qint64 cpu = threadCpuNs();
    longestCpuGapNs_ = std::max(longestCpuGapNs_, cpu - cpuAtTick_);
    cpuAtTick_ = cpu;
}

bool MenuProbe::eventFilter(QObject* /*watched*/, QEvent* event) {
    switch (event->type()) {
        case QEvent::Show:
            awaitingPaint_ = true;
            longestGapNs_ = 0;
            longestCpuGapNs_ = 0;
            sinceTick_.start();
            cpuAtTick_ = threadCpuNs();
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
            // On a busy machine the wall-clock gaps are mostly waits for a
            // core; the thread's own CPU time between ticks says what it did.
            qCDebug(lcProbe).noquote() << "longest stall while open"
                                       << std::max<qint64>(0, longestGapNs_ / 1000 - kTickMs * 1000)
                                       << "us, own CPU" << longestCpuGapNs_ / 1000 << "us";
            break;
        default:
            break;
    }
    return false;
}

}  // namespace vx
