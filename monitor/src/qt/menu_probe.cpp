/*
 * Measures, for the debug log only, the event loop's longest stall while a menu is open. Watching
 * swaps GLib's default main context poll function, found with dlsym, for one that ends the current
 * turn just before each wait and begins the next just after it. An application-wide event filter
 * records each measured turn's first events and follows the menu's Show, Paint and Hide; Hide
 * closes the last turn and logs the longest. watch must run on the loop's thread, the only thread
 * timed.
 */
#include "menu_probe.h"

#include <dlfcn.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <ctime>

#include <QCoreApplication>
#include <QEvent>
#include <QLoggingCategory>
#include <QMenu>
#include <QThread>

// Only warnings are on by default, so the probe stays off until logging rules enable debug for
// this category.
Q_LOGGING_CATEGORY(lcProbe, "vx.probe", QtWarningMsg)

namespace vx {
namespace {

qint64 clockNs(clockid_t clock) {
    timespec now{};
    ::clock_gettime(clock, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}
qint64 nowNs() { return clockNs(CLOCK_MONOTONIC); }
qint64 threadCpuNs() { return clockNs(CLOCK_THREAD_CPUTIME_ID); }

// Context switches of the calling thread: waits (voluntary) and preemptions.
rusage threadUsage() {
    rusage usage{};
#ifdef RUSAGE_THREAD
    ::getrusage(RUSAGE_THREAD, &usage);
#endif
    return usage;
}

// The event loop's wait. Qt's GLib event dispatcher waits in the default
// main context's poll function; the probe puts its own around it, found at
// run time so that nothing links GLib for it.
struct PollFd;
using PollFunc = int (*)(PollFd*, unsigned, int);
PollFunc gPoll = nullptr;
MenuProbe* gProbe = nullptr;
Qt::HANDLE gLoopThread = nullptr;

int timedPoll(PollFd* fds, unsigned count, int timeout) {
    // Polls on any other thread, or after the probe is gone, pass straight through without
    // touching it.
    const bool ours = gProbe && QThread::currentThreadId() == gLoopThread;
    if (ours) gProbe->turnEnds();
    const int ready = gPoll(fds, count, timeout);
    if (ours) gProbe->turnBegins();
    return ready;
}

template <typename F>
F symbol(const char* name) {
    // RTLD_DEFAULT searches objects already loaded, so a symbol is found only if GLib is in the
    // process; otherwise the result is null.
    return reinterpret_cast<F>(::dlsym(RTLD_DEFAULT, name));
}

bool hookEventLoopWait() {
#ifndef RUSAGE_THREAD
    return false;  // a turn's waits and preemptions cannot be told
#endif
    const auto context = symbol<void* (*)()>("g_main_context_default");
    const auto get = symbol<PollFunc (*)(void*)>("g_main_context_get_poll_func");
    const auto set = symbol<void (*)(void*, PollFunc)>("g_main_context_set_poll_func");
    if (!context || !get || !set) return false;
    // The current poll function is kept to be called through, and the loop thread recorded, before
    // timedPoll is installed, so its first call finds both.
    gPoll = get(context());
    if (!gPoll) return false;
    gLoopThread = QThread::currentThreadId();
    set(context(), timedPoll);
    return true;
}

}  // namespace

void MenuProbe::watch(QMenu* menu) {
    if (!lcProbe().isDebugEnabled()) return;
    if (!hookEventLoopWait()) {
        qCWarning(lcProbe) << "no stall measured: the event loop does not wait through GLib, or"
                              " a thread's context switches cannot be read";
        return;
    }
    // The menu owns the probe as its QObject parent; the destructor clears gProbe when the menu
    // goes.
    gProbe = new MenuProbe(menu);
}

// Filters every event of the application: those to the menu drive the probe,
// and the first ones of each turn tell what the longest turn was busy with.
MenuProbe::MenuProbe(QMenu* menu) : QObject(menu) {
    qApp->installEventFilter(this);
}

MenuProbe::~MenuProbe() {
    gProbe = nullptr;
}

// Snapshots clock, CPU time and context-switch counts right after the wait returns; turnEnds
// subtracts them.
void MenuProbe::turnBegins() {
    const rusage usage = threadUsage();
    turn_.startNs = nowNs();
    turn_.startCpuNs = threadCpuNs();
    turn_.startWaits = usage.ru_nvcsw;
    turn_.startPreemptions = usage.ru_nivcsw;
    turn_.eventCount = 0;
}

void MenuProbe::turnEnds() {
    // Outside measuring, a wait only decides whether the next turn is measured: once the menu has
    // painted, the turn after the one that painted it is the first one counted.
    if (!measuring_) {
        measuring_ = drawn_;
        return;
    }
    const rusage usage = threadUsage();
    turn_.wallNs = nowNs() - turn_.startNs;
    turn_.cpuNs = threadCpuNs() - turn_.startCpuNs;
    turn_.waits = usage.ru_nvcsw - turn_.startWaits;
    turn_.preemptions = usage.ru_nivcsw - turn_.startPreemptions;
    // Example: a turn of 40 ms wall and 5 ms CPU with no waits or preemptions stalls 5 ms; with
    // one wait it stalls the full 40 ms.
    turn_.stallNs = turn_.waits == 0 && turn_.preemptions == 0 ? turn_.cpuNs : turn_.wallNs;
    if (turn_.stallNs > longest_.stallNs) longest_ = turn_;
    mostCpuNs_ = std::max(mostCpuNs_, turn_.cpuNs);
}

bool MenuProbe::eventFilter(QObject* watched, QEvent* event) {
    // Events to every receiver are logged, not only the menu's, up to the array's 32; later ones
    // in the turn are dropped.
    if (measuring_ && turn_.eventCount < turn_.events.size())
        turn_.events[turn_.eventCount++] = {nowNs() - turn_.startNs, event->type(),
                                            watched->metaObject()->className()};
    // Only events sent to the menu, the probe's parent, drive its state; the filter never consumes
    // an event.
    if (watched != parent()) return false;
    switch (event->type()) {
        case QEvent::Show:
            // A newly shown menu starts from nothing: no drawing, no measured turn, no longest
            // stall.
            drawn_ = measuring_ = false;
            longest_ = {};
            mostCpuNs_ = 0;
            break;
        case QEvent::Paint:
            if (!drawn_) {
                drawn_ = true;
                qCDebug(lcProbe).noquote()
                    << "menu drawn at"
                    << std::chrono::duration_cast<std::chrono::microseconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count()
                    << "us";
            }
            break;
        case QEvent::Hide:
            // The turn that hides the menu counts up to here.
            turnEnds();
            drawn_ = measuring_ = false;
            report();
            break;
        default:
            break;
    }
    return false;
}

void MenuProbe::report() const {
    // Nanoseconds are divided by 1000 and truncated: 12345678 ns logs as 12345 us.
    qCDebug(lcProbe).noquote() << "longest stall while open" << longest_.stallNs / 1000 << "us, own CPU"
                               << longest_.cpuNs / 1000 << "us, most CPU in a turn" << mostCpuNs_ / 1000
                               << "us";
    qCDebug(lcProbe).noquote() << "  that turn:" << longest_.wallNs / 1000 << "us on the clock, waited"
                               << longest_.waits << "times, preempted" << longest_.preemptions << "times";
    for (std::size_t i = 0; i < longest_.eventCount; ++i) {
        const Event& e = longest_.events[i];
        qCDebug(lcProbe).nospace() << "  at " << e.atNs / 1000 << " us: " << e.type << " to " << e.receiver;
    }
}

}  // namespace vx
