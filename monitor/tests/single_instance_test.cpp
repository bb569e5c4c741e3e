// A later start asks the running monitor to show itself and says what it
// heard: on Wayland no program can pop up a menu without the focus, and the
// running monitor says so rather than claim it showed one.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <future>

#include "single_instance.h"

namespace vx {
namespace {

using namespace std::chrono_literals;

TEST(SingleInstance, ALaterStartHearsWhetherTheMenuWasShown) {
    QTemporaryDir folder;
    SingleInstance running(folder.path());
    ASSERT_TRUE(running.claim());
    for (const bool menuShown : {true, false}) {
        running.setShowRequested([menuShown] { return menuShown; });
        // The later start waits for the answer; this thread's event loop gives it.
        std::future<ShowAnswer> answer = std::async(std::launch::async, [&folder] {
            SingleInstance later(folder.path());
            return later.askRunningMonitorToShow();
        });
        ASSERT_TRUE(QTest::qWaitFor(
            [&answer] { return answer.wait_for(0s) == std::future_status::ready; }, 10000));
        EXPECT_EQ(answer.get(), menuShown ? ShowAnswer::MenuShown : ShowAnswer::Running);
    }
}

TEST(SingleInstance, TheLaterStartSaysOnlyWhatHappened) {
    const QString prefix = "VXMonitor: already running for this user (process 42); ";
    EXPECT_EQ(laterStartMessage(42, ShowAnswer::MenuShown), prefix + "it shows its menu");
    EXPECT_EQ(laterStartMessage(42, ShowAnswer::Running),
              prefix + "its menu opens from its icon in the panel");
    EXPECT_EQ(laterStartMessage(42, ShowAnswer::None), prefix + "it did not answer");
}

}  // namespace
}  // namespace vx
