/*
 * Wraps a QTimer, owned by a Qt parent, as a controller timer. start() must follow ownership by a
 * shared_ptr, since its timeout slot reaches this object only through a weak pointer and does
 * nothing once the object is gone. While a menu is open, a default-mode timer that comes due only
 * marks itself pending, and menuTrackingEnded() runs it later.
 */
#include "qt_timer.h"

#include <algorithm>
#include <climits>

namespace vx {

// The interval is clamped to 0..INT_MAX ms: 2.5 s gives 2500 ms, and a negative value gives 0.
QtTimer::QtTimer(QObject* owner, double intervalSeconds, bool repeats, RunLoopMode mode,
                 std::function<void()> callback)
    : timer_(new QTimer(owner)),
      interval_(static_cast<long long>(
          std::clamp(intervalSeconds * 1000.0, 0.0, static_cast<double>(INT_MAX)))),
      repeats_(repeats),
      mode_(mode),
      callback_(std::move(callback)),
      next_(Clock::now() + interval_) {
    timer_->setSingleShot(!repeats);
    timer_->setInterval(interval_);
    timer_->setTimerType(Qt::PreciseTimer);
}

QtTimer::~QtTimer() {
    if (!timer_) return;
    timer_->stop();
    timer_->deleteLater();
}

void QtTimer::start() {
    std::weak_ptr<QtTimer> weak = weak_from_this();
    QObject::connect(timer_, &QTimer::timeout, timer_, [weak] {
        if (auto self = weak.lock()) self->timeout();
    });
    timer_->start();
}

void QtTimer::invalidate() {
    valid_ = false;
    pending_ = false;
    if (timer_) timer_->stop();
}

void QtTimer::timeout() {
    // A one-shot timer keeps the date it fired at.
    next_ = Clock::now() + (repeats_ ? interval_ : std::chrono::milliseconds(0));
    // A repeating timer keeps ticking during the menu, so several ticks become one later call.
    if (mode_ == RunLoopMode::Default && menuTracking_) {
        pending_ = true;
        return;
    }
    if (!repeats_) valid_ = false;
    call();
}

void QtTimer::menuTrackingEnded() {
    // An invalidated timer drops its pending call.
    if (!pending_ || !valid_) return;
    pending_ = false;
    if (!repeats_) valid_ = false;
    call();
}

void QtTimer::fire() {
    if (!valid_) return;
    if (!repeats_) {
        invalidate();
        next_ = Clock::now();
    }
    call();
}

void QtTimer::call() {
    // Keeps this timer alive while the callback drops the controller's reference.
    auto self = shared_from_this();
    // A copy keeps the callback alive even if it replaces callback_.
    auto callback = callback_;
    callback();
}

}  // namespace vx
