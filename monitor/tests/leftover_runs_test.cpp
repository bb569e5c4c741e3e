// What a run leaves behind when the monitor did not watch it: the pid file
// of an engine that crashed, and a run that began and ended between two ticks.
#include <sys/wait.h>
#include <unistd.h>

#include "monitor_fixture.h"

namespace vx::test {
namespace {

constexpr std::time_t kSomeTime = 1772701620;

// The ID of a process that has exited and been waited for.
pid_t goneProcess() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

TEST_F(MonitorTest, APidFileCountsAsNoRunOnlyWhenItNamesAProcessThatIsGone) {
    const std::string gone = std::to_string(goneProcess());
    struct Case {
        std::string text;
        bool running;
    };
    for (const Case& c :
         {Case{gone + "\n", false}, Case{" " + gone, false}, Case{std::to_string(::getpid()), true},
          // init: our own, or another user's (EPERM)
          Case{"1", true}, Case{"", true}, Case{"not a pid", true}, Case{"0", true},
          Case{"-1", true}, Case{gone + "x", true}, Case{"99999999999999999999", true}}) {
        SCOPED_TRACE("pid file \"" + c.text + "\"");
        engine.startRun("weekly");
        write(engine.pidFile("weekly"), c.text);
        launch();
        EXPECT_EQ(statusItemImage(), c.running ? kRunningImage : kIdleImage);
        EXPECT_EQ(controller->isBackupRunning(), c.running);
        ::unlink(engine.pidFile("weekly").c_str());
        ::unlink(engine.checkFile("weekly").c_str());
    }
}

TEST_F(MonitorTest, ARunWhoseEngineCrashedEndsAtTheNextTick) {
    launch();
    engine.startRun("daily");
    platform.advance(2s);
    EXPECT_EQ(statusItemImage(), kRunningImage);
    write(engine.pidFile("daily"), std::to_string(goneProcess()));
    platform.advance(2s);
    EXPECT_EQ(statusItemImage(), kIdleImage);
    EXPECT_EQ(notices(), std::vector<std::string>{"notify Backup completed"});
    EXPECT_FALSE(exists(engine.checkFile("daily")));
}

TEST_F(MonitorTest, ARunShorterThanATickIsAnnouncedOnce) {
    launch();
    platform.advance(2s);
    engine.startRun("monthly");
    engine.finishRun("monthly", vxsim::Outcome::Failure, kSomeTime);
    platform.advance(2s);
    EXPECT_EQ(notices(), std::vector<std::string>{"notify Backup failed"});
    EXPECT_EQ(eventsStartingWith(platform, "beep"), std::vector<std::string>{"beep"});
    EXPECT_EQ(statusLineImage(), kFailureImage);
    EXPECT_FALSE(exists(engine.checkFile("monthly")));
    platform.advance(10s);
    EXPECT_EQ(notices().size(), 1u);

    // The first run ever: the history log is new.
    ::unlink(engine.historyLog().c_str());
    platform.advance(2s);
    engine.startRun("daily");
    engine.finishRun("daily", vxsim::Outcome::Success, kSomeTime);
    platform.advance(2s);
    EXPECT_EQ(notices(),
              (std::vector<std::string>{"notify Backup failed", "notify Backup completed"}));
}

TEST_F(MonitorTest, ACheckFileOrAHistoryLineAloneIsNoRun) {
    launch();
    platform.advance(2s);
    write(engine.checkFile("daily"), "");
    platform.advance(4s);
    EXPECT_TRUE(exists(engine.checkFile("daily")));  // left alone
    std::ofstream(engine.historyLog(), std::ios::app) << "2026-03-05 09:07:00 weekly SUCCESS\n";
    platform.advance(4s);  // the check file was there before the history grew
    EXPECT_TRUE(notices().empty());
    EXPECT_TRUE(exists(engine.checkFile("daily")));
}

TEST_F(MonitorTest, ASeenRunIsAnnouncedOnceAndAReplacedHistoryIsNoRun) {
    launch();
    engine.startRun("daily");
    platform.advance(2s);
    engine.finishRun("daily", vxsim::Outcome::Success, kSomeTime);
    platform.advance(10s);
    EXPECT_EQ(notices().size(), 1u);

    // A history log rotated to a new, longer file beside a new check file.
    const std::string rotated = engine.historyLog() + ".new";
    std::ofstream(rotated) << std::string(4096, 'x') << "\n";
    write(engine.checkFile("weekly"), "");
    ::rename(rotated.c_str(), engine.historyLog().c_str());
    platform.advance(4s);
    EXPECT_EQ(notices().size(), 1u);
}

}  // namespace
}  // namespace vx::test
