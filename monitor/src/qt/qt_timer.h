// A controller timer on Qt's event loop.
#pragma once

#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>

#include "platform.h"

namespace vx {

class QtTimer : public Timer, public std::enable_shared_from_this<QtTimer> {
  public:
    // The QTimer belongs to owner, which deletes what is left of it at exit.
    QtTimer(QObject* owner, double intervalSeconds, bool repeats, RunLoopMode mode,
            std::function<void()> callback);
    ~QtTimer() override;

    void start();
    bool isValid() const override { return valid_; }
    void invalidate() override;
    void fire() override;
    TimePoint fireDate() const override { return next_; }

    // A default-mode timer that came due while a menu was open fires once
    // the menu has closed.
    void menuTrackingEnded();
    static void setMenuTracking(bool tracking) { menuTracking_ = tracking; }

  private:
    void timeout();
    void call();

    // Deleted later: the last reference may go inside its own timeout.
    QPointer<QTimer> timer_;
    std::chrono::milliseconds interval_;
    bool repeats_;
    RunLoopMode mode_;
    std::function<void()> callback_;
    TimePoint next_;
    bool valid_ = true;
    bool pending_ = false;
    static inline bool menuTracking_ = false;
};

}  // namespace vx
