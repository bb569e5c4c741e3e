// Timing of the status menu for the benchmark, logged under "vx.probe" when
// QT_LOGGING_RULES turns on "vx.probe.debug": the wall-clock time at which a
// menu that opens is first drawn, and, while it stays open after that, the
// event loop's longest stall.
//
// A turn of the event loop runs from the end of one wait for events to the
// start of the next. Its stall is its wall-clock time, waits on the display
// server inside it included; but a turn in which the thread neither waited
// nor was preempted stalled for its own CPU time alone: what the clock shows
// beyond that is time the host did not run the virtual machine's processor,
// which a bare sleeper sees too. A late wake-up is no turn at all.
// Off, the probe costs nothing.
#pragma once

#include <array>
#include <cstddef>

#include <QEvent>
#include <QObject>

class QMenu;

namespace vx {

class MenuProbe : public QObject {
  public:
    // Watches the menu when the category is on; otherwise does nothing.
    static void watch(QMenu* menu);
    ~MenuProbe() override;

    // Called by the event loop's wait, on the loop's thread.
    void turnBegins();
    void turnEnds();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    explicit MenuProbe(QMenu* menu);
    void report() const;

    struct Event {
        qint64 atNs;
        QEvent::Type type;
        const char* receiver;  // class name
    };
    struct Turn {
        qint64 startNs = 0, startCpuNs = 0;
        long startWaits = 0, startPreemptions = 0;
        qint64 stallNs = 0, wallNs = 0, cpuNs = 0;
        long waits = 0, preemptions = 0;
        // Its first events, as the application saw them: what it was busy with.
        std::array<Event, 32> events;
        std::size_t eventCount = 0;
    };

    // Drawn: the menu was painted since it was shown. Measuring: from the
    // turn after that one on, so the first drawing, timed as the click's
    // latency, is not counted again.
    bool drawn_ = false;
    bool measuring_ = false;
    Turn turn_;
    Turn longest_;
    qint64 mostCpuNs_ = 0;
};

}  // namespace vx
