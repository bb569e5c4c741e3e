// Timing of the status menu for the benchmark, logged under "vx.probe" when
// QT_LOGGING_RULES turns on "vx.probe.debug": the wall-clock time at which a
// menu that opens is first drawn, and the event loop's longest stall while
// it stays open, with the thread's own CPU time in the longest such turn.
// Off, it costs nothing.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class QMenu;

namespace vx {

class MenuProbe : public QObject {
  public:
    // Watches the menu when the category is on; otherwise does nothing.
    static void watch(QMenu* menu);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    explicit MenuProbe(QMenu* menu);
    void tick();

    QTimer ticker_;
    QElapsedTimer sinceTick_;
    qint64 longestGapNs_ = 0;
    qint64 cpuAtTick_ = 0;
    qint64 longestCpuGapNs_ = 0;
    bool awaitingPaint_ = false;
};

}  // namespace vx
