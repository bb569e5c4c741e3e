// The controller's timers on Qt's event loop: the dates they give agree with
// the fake platform's.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>

#include "qt_timer.h"

namespace vx {
namespace {

using namespace std::chrono_literals;

// Runs the event loop until `done` holds, for at most a few seconds.
bool processEventsUntil(const std::function<bool()>& done) {
    QDeadlineTimer deadline(5000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    return done();
}

TEST(QtTimer, AOneShotTimerThatFiredKeepsTheDateItFiredAt) {
    QObject owner;
    int calls = 0;
    const TimePoint created = Clock::now();
    auto timer =
        std::make_shared<QtTimer>(&owner, 0.05, false, RunLoopMode::Common, [&calls] { ++calls; });
    timer->start();
    EXPECT_GE(timer->fireDate(), created + 50ms);
    ASSERT_TRUE(processEventsUntil([&calls] { return calls > 0; }));
    const TimePoint firedAt = timer->fireDate();
    EXPECT_FALSE(timer->isValid());
    EXPECT_GE(firedAt, created + 50ms);
    EXPECT_LE(firedAt, Clock::now());  // not a date to come: it fires no more
    EXPECT_EQ(calls, 1);
}

TEST(QtTimer, ARepeatingTimerIsDueOneIntervalAfterItFired) {
    QObject owner;
    int calls = 0;
    TimePoint firedAt;
    std::shared_ptr<QtTimer> timer;
    timer = std::make_shared<QtTimer>(&owner, 0.05, true, RunLoopMode::Common, [&] {
        ++calls;
        firedAt = Clock::now();
    });
    timer->start();
    ASSERT_TRUE(processEventsUntil([&calls] { return calls >= 2; }));
    EXPECT_TRUE(timer->isValid());
    EXPECT_GE(timer->fireDate(), firedAt);
    EXPECT_LE(timer->fireDate(), firedAt + 50ms);
    timer->invalidate();
}

TEST(QtTimer, FiringAOneShotTimerByHandEndsIt) {
    QObject owner;
    int calls = 0;
    auto timer = std::make_shared<QtTimer>(&owner, 3600.0, false, RunLoopMode::Common,
                                           [&calls] { ++calls; });
    timer->start();
    const TimePoint before = Clock::now();
    timer->fire();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(timer->isValid());
    EXPECT_GE(timer->fireDate(), before);
    EXPECT_LE(timer->fireDate(), Clock::now());
    timer->fire();
    EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace vx
