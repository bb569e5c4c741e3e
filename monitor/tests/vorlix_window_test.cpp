// Where the preference pane cannot be opened, "Open Vorlix…" and the notices
// bring up the monitor's own Vorlix window; and a desktop without a system
// tray is told so once.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>

#include "monitor_fixture.h"

namespace vx::test {
namespace {

class VorlixWindowTest : public MonitorTest {
  protected:
    std::string listerCommand() const {
        return paths.paneTool("cronlist") + " -s -n10 | /usr/bin/awk '{ print $1, $2 }'";
    }
    void installLister(const std::string& output) {
        write(paths.paneTool("cronlist"), "#!/bin/sh\n");
        platform.shellOutputs[listerCommand()] = output;
    }
    void chooseOpenVorlix() {
        for (const auto& item : controller->theMenu->items())
            if (item->action() == Action::OpenVX) controller->performAction(*item);
    }
    // What the pane's openings did: "open PANE", "pane-refused PANE", "vorlix-window".
    std::vector<std::string> openings() const {
        std::vector<std::string> found;
        for (const auto& event : platform.events) {
            if (event.find(".prefPane") != std::string::npos || event == "vorlix-window")
                found.push_back(event);
        }
        return found;
    }
    // A run from its start to its notice.
    void run(const char* type, vxsim::Outcome outcome, std::time_t when) {
        engine.startRun(type);
        platform.advance(2s);
        engine.finishRun(type, outcome, when);
        platform.advance(2s);
    }
};

TEST_F(VorlixWindowTest, ThePaneOpensWhereItCanAndTheMonitorsWindowStandsInElsewhere) {
    const std::string pane = paths.preferencePane();
    struct Case {
        bool installed;
        bool opens;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {true, true, {"open " + pane}},
        {true, false, {"pane-refused " + pane, "vorlix-window"}},
        {false, true, {"vorlix-window"}},
    };
    launch();
    for (const Case& c : cases) {
        // The engine makes the pane's folder as it starts a run.
        const auto placePane = [&] {
            if (!c.installed) std::filesystem::remove_all(pane);
        };
        placePane();
        platform.paneOpens = c.opens;
        const std::string which =
            std::string(c.installed ? "installed" : "absent") + (c.opens ? ", opens" : ", refuses");
        // The menu's item; a click on a run's notice; the engine's request to open the pane.
        platform.events.clear();
        chooseOpenVorlix();
        EXPECT_EQ(openings(), c.expected) << "menu, pane " << which;

        run("daily", vxsim::Outcome::Failure, kFifthOfMarch0907);
        placePane();
        platform.events.clear();
        platform.click(platform.delivered.back());
        EXPECT_EQ(openings(), c.expected) << "notice, pane " << which;

        engine.startRun("daily");
        placePane();
        platform.advance(2s);
        engine.writeOpenRequest();
        engine.finishRun("daily", vxsim::Outcome::Success, kFifthOfMarch0907);
        platform.events.clear();
        platform.advance(2s);
        EXPECT_EQ(openings(), c.expected) << "open request, pane " << which;
    }
}

TEST_F(VorlixWindowTest, TheLastRunsNewestFirstWithTheReasonOfAFailureWhoseErrorFileIsThere) {
    platform.strings["SuccessRate"] = "Success rate:";
    std::filesystem::remove_all(paths.preferencePane());
    const std::time_t t = kFifthOfMarch0907;
    engine.finishRun("daily", vxsim::Outcome::Failure, t, "an older reason\n");
    // A good run removes its type's error file: the failure before it keeps no reason.
    engine.finishRun("daily", vxsim::Outcome::Success, t + 60);
    engine.finishRun("weekly", vxsim::Outcome::Failure, t + 120,
                     "\n \t\n  rsync: \xE2\x80\xAE"
                     "write failed\x07 on \xFF"
                     "disk\nlater lines\n");
    engine.finishRun("monthly", vxsim::Outcome::Stopped, t + 180);
    launch();
    chooseOpenVorlix();

    const auto history = lastLinesOfFile(paths.historyLog(), 10, 4096);
    ASSERT_EQ(history.size(), 4u);
    const VorlixOverview& shown = platform.vorlixWindow;
    ASSERT_EQ(shown.lastRuns.size(), 4u);
    const PastRun expected[] = {
        {history[3].substr(0, 19), "monthly", RunResult::Stopped, ""},
        {history[2].substr(0, 19), "weekly", RunResult::Failed,
         "rsync: write failed on \xEF\xBF\xBD"
         "disk"},
        {history[1].substr(0, 19), "daily", RunResult::Succeeded, ""},
        {history[0].substr(0, 19), "daily", RunResult::Failed, ""},
    };
    for (std::size_t i = 0; i < shown.lastRuns.size(); ++i)
        EXPECT_EQ(shown.lastRuns[i], expected[i])
            << i << ": " << shown.lastRuns[i].date << " " << shown.lastRuns[i].reason;
    EXPECT_EQ(shown.successRate, "Success rate: 25%");
    EXPECT_TRUE(shown.detailsAvailable);
    EXPECT_TRUE(shown.historyAvailable);
}

TEST_F(VorlixWindowTest, TheNextRunsComeFromTheListerAndTheWindowFollowsRunsAndAnswers) {
    platform.paneOpens = false;
    // Listed out of order: the window shows them by date.
    installLister("2026-03-07 02:00\n2026-03-08 03:00\n2026-03-06 02:00\n");
    platform.deferShellCommands = true;
    launch();
    chooseOpenVorlix();
    EXPECT_TRUE(platform.vorlixWindow.lastRuns.empty());
    EXPECT_FALSE(platform.vorlixWindow.historyAvailable);
    EXPECT_FALSE(platform.vorlixWindow.detailsAvailable);
    // The lister answers after the window came up.
    EXPECT_TRUE(platform.vorlixWindow.nextRuns.empty());
    platform.answerShellCommands();
    EXPECT_EQ(
        platform.vorlixWindow.nextRuns,
        (std::vector<std::string>{"2026-03-06 02:00", "2026-03-07 02:00", "2026-03-08 03:00"}));

    // A run ends while the window is open: it shows it, and starts no listing.
    run("weekly", vxsim::Outcome::Success, kFifthOfMarch0907);
    ASSERT_EQ(platform.vorlixWindow.lastRuns.size(), 1u);
    EXPECT_EQ(platform.vorlixWindow.lastRuns[0].result, RunResult::Succeeded);
    EXPECT_EQ(platform.pendingShellCommands(), 0);
    EXPECT_EQ(eventsStartingWith(platform, "vorlix-window").size(), 1u);

    // A pause holds the next runs: the window says what the menu says.
    controller->setDoNotDisturbTimer(2);
    platform.advance(2s);
    chooseOpenVorlix();
    ASSERT_EQ(platform.vorlixWindow.nextRuns.size(), 1u);
    EXPECT_EQ(platform.vorlixWindow.nextRuns[0].rfind("Resting01:59:5", 0), 0u)
        << platform.vorlixWindow.nextRuns[0];
    EXPECT_EQ(platform.pendingShellCommands(), 0);
}

TEST(HistoryTail, OnlyTheEndOfTheLogIsRead) {
    TempFolder folder;
    const std::string log = folder.path() + "/history.log";
    const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    // A gigabyte of history (sparse here) and three runs after it; read whole,
    // it would hold up the interface and its memory.
    constexpr off_t kBefore = off_t{1} << 30;
    ASSERT_EQ(::ftruncate(fd, kBefore), 0);
    const std::string end = "\nrun 1\nrun 2\nrun 3";
    ASSERT_EQ(::pwrite(fd, end.data(), end.size(), kBefore), static_cast<ssize_t>(end.size()));
    ::close(fd);

    EXPECT_EQ(lastLinesOfFile(log, 10, 4096),
              (std::vector<std::string>{"run 1", "run 2", "run 3"}));
    EXPECT_EQ(lastLinesOfFile(log, 2, 4096), (std::vector<std::string>{"run 2", "run 3"}));
    // A line that begins before the bytes read is not shown cut.
    EXPECT_EQ(lastLinesOfFile(log, 10, 8), (std::vector<std::string>{"run 3"}));
    EXPECT_TRUE(lastLinesOfFile(folder.path(), 10, 4096).empty());
    EXPECT_TRUE(lastLinesOfFile(folder.path() + "/missing", 10, 4096).empty());
    const std::string fifo = folder.path() + "/fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_TRUE(lastLinesOfFile(fifo, 10, 4096).empty());
}

// The runs at the end of a history log that a crash, or an engine writing a
// line of its own, left behind: only lines with a date and a type are runs,
// and where the end holds none the runs before it are found.
TEST(HistoryTail, RunsAreTheLinesWithADateAndATypeFoundFurtherBackWithinABound) {
    TempFolder folder;
    const std::string log = folder.path() + "/history.log";
    const std::string runs =
        "2026-03-03 02:00:00 daily SUCCESS\n2026-03-04 02:00:00 weekly FAILURE\n";
    const std::vector<std::string> both{"2026-03-04 02:00:00", "2026-03-03 02:00:00"};
    struct Case {
        const char* name;
        std::string after;               // what follows the two runs
        std::vector<std::string> dates;  // of the runs found, the newest first
    };
    const Case cases[] = {
        {"zerosOfACrash", std::string(8192, '\0'), both},
        {"zeroLines", std::string(100, '\0') + "\n" + std::string(10, '\0') + "\n", both},
        {"zerosThenARun",
         std::string(3000, '\0') + "2026-03-05 02:00:00 daily SUCCESS\n",
         {"2026-03-05 02:00:00", "2026-03-04 02:00:00", "2026-03-03 02:00:00"}},
        {"noDateOrNoType", "daily SUCCESS\n2026-03-05 02:00:00 SUCCESS\n \n", both},
        {"lastLineLongerThanTheTail", std::string(40000, 'x') + "\n", both},
        {"lastLineUnfinished", "2026-03-05 02:0", both},
        {"debrisBeyondTheBound", std::string(70000, '\0'), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::ofstream out(log, std::ios::binary | std::ios::trunc);
            out << runs << c.after;
        }
        std::vector<std::string> dates;
        for (const PastRun& run : lastRunsOfHistory(log, 10, 1024, 64 * 1024))
            dates.push_back(run.date);
        EXPECT_EQ(dates, c.dates);
    }
    EXPECT_EQ(lastRunsOfHistory(log, 0, 1024, 4096).size(), 0u);
    EXPECT_TRUE(lastRunsOfHistory(folder.path(), 10, 1024, 4096).empty());
}

TEST(HistoryLine, DateTypeAndResult) {
    struct Case {
        const char* line;
        PastRun expected;
    };
    const Case cases[] = {
        {"2026-03-05 09:07:00 daily SUCCESS",
         {"2026-03-05 09:07:00", "daily", RunResult::Succeeded, ""}},
        {"2026-03-05 09:07:00 weekly FAILURE",
         {"2026-03-05 09:07:00", "weekly", RunResult::Failed, ""}},
        {"2026-03-05 09:07:00\tmonthly STOPPED",
         {"2026-03-05 09:07:00", "monthly", RunResult::Stopped, ""}},
        // No type named: the line stands as its date; "dailyish" names none.
        {"Thu Mar  5 dailyish ERROR", {"Thu Mar  5 dailyish ERROR", "", RunResult::Failed, ""}},
        {"\xE2\x80\xAE"
         "2026\x1B[31m daily SUCCESS",
         {"2026[31m", "daily", RunResult::Succeeded, ""}},
    };
    for (const Case& c : cases) EXPECT_EQ(pastRunFromHistoryLine(c.line), c.expected) << c.line;
}

// No system tray.
class NoTrayTest : public VorlixWindowTest {
  protected:
    NoTrayTest() { platform.trayAvailable = false; }
    std::vector<UserNotification> trayNotices() const {
        std::vector<UserNotification> found;
        for (const auto& n : platform.delivered)
            if (n.subtitle == "NoTrayTitle") found.push_back(n);
        return found;
    }
};

TEST_F(NoTrayTest, OneNoticeThirtySecondsAfterStartUpAndItLeadsToVorlix) {
    std::filesystem::remove_all(paths.preferencePane());
    launch();
    platform.advance(29900ms);
    EXPECT_TRUE(trayNotices().empty());
    platform.advance(100ms);
    ASSERT_EQ(trayNotices().size(), 1u);
    const UserNotification notice = trayNotices()[0];
    EXPECT_EQ(notice.title, "Vorlix");
    EXPECT_EQ(notice.informativeText, "NoTrayExplanation");
    EXPECT_EQ(notice.actionButtonTitle, "NoticeAction");
    EXPECT_TRUE(notice.staysUntilActedOn);
    platform.advance(std::chrono::hours(5));
    EXPECT_EQ(trayNotices().size(), 1u);
    // Polling and the watchdog: the check is done with.
    EXPECT_EQ(platform.validTimerCount(), 2);

    platform.click(notice);
    EXPECT_EQ(platform.events.back(), "vorlix-window");
}

TEST_F(NoTrayTest, OnGnomeItNamesTheExtension) {
    struct Case {
        const char* desktop;
        const char* explanation;
    };
    for (const Case& c :
         {Case{"GNOME", "NoTrayExplanationGnome"}, Case{"ubuntu:GNOME", "NoTrayExplanationGnome"},
          Case{"GNOME-Classic:GNOME", "NoTrayExplanationGnome"}, Case{"KDE", "NoTrayExplanation"},
          Case{"XFCE", "NoTrayExplanation"}, Case{"", "NoTrayExplanation"},
          Case{"NOTGNOME", "NoTrayExplanation"}}) {
        platform.desktop = c.desktop;
        platform.delivered.clear();
        launch();
        platform.advance(30s);
        ASSERT_EQ(trayNotices().size(), 1u) << c.desktop;
        EXPECT_EQ(trayNotices()[0].informativeText, c.explanation) << c.desktop;
    }
}

TEST_F(NoTrayTest, ATrayThatComesInTimeOrWasThereSilencesIt) {
    launch();
    platform.advance(10s);
    platform.trayAvailable = true;
    platform.advance(1min);
    EXPECT_TRUE(trayNotices().empty());

    launch();  // with the tray there from the start
    platform.trayAvailable = false;
    platform.advance(1min);
    EXPECT_TRUE(trayNotices().empty());
}

}  // namespace
}  // namespace vx::test
