// Stories of backup runs as the monitor sees them: detection, run polling,
// the end of a run and what the user hears and sees then.
#include <ctime>

#include "monitor_fixture.h"

namespace vx::test {
namespace {

// A run started between idle ticks must be found within two seconds. The run starts 500ms after
// launch and is checked 1999ms later, so detection has to happen in under two seconds of the pid
// file. At that point the idle timer must be gone and run polling must be running.
TEST_F(MonitorTest, IdleAtStartUpThenARunIsSeenWithinTwoSecondsOfItsPidFile) {
    launch();
    EXPECT_EQ(statusItemImage(), "vx.tiff");
    EXPECT_TRUE(platform.statusItem->isTemplate);
    // At launch, idle polling is the only polling that runs; the backup timer does not exist yet.
    EXPECT_TRUE(controller->idleTimer && controller->idleTimer->isValid());
    EXPECT_FALSE(controller->backupTimer);

    platform.advance(500ms);
    engine.startRun("weekly");
    platform.advance(1999ms);
    EXPECT_EQ(statusItemImage(), "running.tiff");
    EXPECT_FALSE(controller->idleTimer);
    ASSERT_TRUE(controller->backupTimer);
    EXPECT_TRUE(controller->backupTimer->isValid());
    // Only the flag for the started run's type, weekly, is set; the daily flag stays clear.
    EXPECT_TRUE(controller->shouldCheckWeeklyLog);
    EXPECT_FALSE(controller->shouldCheckDailyLog);
    // Polling timers plus the watchdog: nothing left behind by the switch.
    EXPECT_EQ(platform.validTimerCount(), 2);
}

TEST_F(MonitorTest, ARunAlreadyActiveAtStartUpShowsTheRunningImageFromTheStart) {
    // The pid file exists before launch, so the first tick already sees an active run.
    engine.startRun("daily");
    launch();
    // The running state leads to no second status item: exactly one is made.
    EXPECT_EQ(platform.statusItemsCreated, 1);
    // The first tick ran before the status item existed; the item is created
    // with the image that tick chose.
    EXPECT_EQ(eventsStartingWith(platform, "status-image "),
              std::vector<std::string>{"status-image running.tiff"});
    EXPECT_TRUE(controller->backupTimer && controller->backupTimer->isValid());
    EXPECT_FALSE(controller->idleTimer);
}

// The shown percentage fits the part of 1000 not in the first transfer figure. (750, 1000) shows
// 25% and (250, 1000) shows 75%. The item counter [1/2] and the status text follow the engine's
// calls.
TEST_F(MonitorTest, RunPollingShowsProgressUntilThePidFileIsGone) {
    launch();
    engine.startRun("daily");
    engine.setStatus("CopyingStatus");
    engine.beginItem("Macintosh HD", 1, 2);
    engine.transferFile("a.txt", 750, 1000);
    platform.advance(2s);
    EXPECT_EQ(statusTitle(), "Macintosh HD [1/2] 25% - Copying files");
    // The percent file holds the same figure as the title, so it is rewritten on each tick while
    // the run goes on.
    EXPECT_EQ(contents(paths.percentFile()), "25%");
    // While a run is active, the status line carries no result image.
    EXPECT_EQ(statusLineImage(), "");

    engine.transferFile("b.txt", 250, 1000);
    platform.advance(2s);
    EXPECT_EQ(statusTitle(), "Macintosh HD [1/2] 75% - Copying files");
    EXPECT_TRUE(notices().empty());

    // One tick after the run finishes is enough to end it. That tick raises one notice, restores
    // the idle image, sets the result image, removes the percent and daily check files, and hands
    // back to idle polling.
    engine.finishRun("daily", vxsim::Outcome::Success, someTime());
    platform.advance(2s);
    EXPECT_EQ(notices(), std::vector<std::string>{"notify Backup completed"});
    EXPECT_EQ(statusItemImage(), "vx.tiff");
    EXPECT_EQ(statusLineImage(), "complete.tiff");
    EXPECT_FALSE(exists(paths.percentFile()));
    EXPECT_FALSE(exists(paths.checkFile(BackupType::Daily)));
    EXPECT_TRUE(controller->idleTimer && controller->idleTimer->isValid());
    EXPECT_FALSE(controller->backupTimer);
    // lastBackupType follows the type of the run that just ended.
    EXPECT_EQ(controller->lastBackupType, BackupType::Daily);

    // A further minute of idle ticks raises no second notice for the same run.
    platform.advance(60s);
    EXPECT_EQ(notices().size(), 1u);
}

struct EndCase {
    const char* name;
    std::vector<std::string> checkFiles;                      // flagged at the run's end
    std::vector<std::pair<std::string, std::string>> errors;  // type, error file text
    // The controller's backupFailed before the end. It only survives when no check file is flagged
    // at the end.
    bool failedBefore;
    // The expected backupFailed after the end; it also picks which event list is compared.
    bool expectFailed;
    // For a good end, whether the notice says stopped rather than completed.
    bool expectStopped = false;
};

class RunEnd : public MonitorTest, public ::testing::WithParamInterface<EndCase> {};

// The latest flagged type decides, in the order daily, weekly, monthly. With no error file it
// succeeds. An error file means failure unless its first line, trimmed of spaces and a period, is
// exactly "Backup stopped by user". That case is a good end whose notice says stopped.
TEST_P(RunEnd, ResultComesFromTheFlaggedTypesInOrder) {
    const EndCase& c = GetParam();
    // With the sound preference on, a good end adds "sound Glass"; a failure beeps instead.
    platform.preferences.values = {{"PlaySound", "true"}, {"Sound", "Glass"}};
    launch();
    // Set after launch so the end starts from the case's value rather than what launch read from
    // disk.
    controller->backupFailed = c.failedBefore;
    // The monthly run's own check file is removed at once, so only the case's listed types are
    // flagged.
    engine.startRun("monthly");
    ::unlink(engine.checkFile("monthly").c_str());
    for (const auto& type : c.checkFiles) write(engine.checkFile(type), "");
    for (const auto& [type, text] : c.errors) write(engine.errorFile(type), text);
    // One tick with the run active lets run polling see the flagged files. That tick's events are
    // dropped so only the end's events are compared.
    platform.advance(2s);
    platform.events.clear();

    ::unlink(engine.pidFile("monthly").c_str());
    // With the pid file gone, this tick ends the run.
    platform.advance(2s);

    EXPECT_EQ(controller->backupFailed, c.expectFailed);
    // Order matters: the idle image comes back first, then the sound or beep, then the notice.
    const std::vector<std::string> failed{"status-image vx.tiff", "beep", "notify Backup failed"};
    const std::vector<std::string> good{
        "status-image vx.tiff", "sound Glass",
        c.expectStopped ? "notify Backup stopped" : "notify Backup completed"};
    EXPECT_EQ(platform.events, c.expectFailed ? failed : good);
    // Each flagged check file is removed at the end, whatever the result.
    for (const auto& type : c.checkFiles) EXPECT_FALSE(exists(engine.checkFile(type))) << type;
}

// In "laterTypeWins", daily's error is ignored because weekly comes later. In "laterFailureWins",
// monthly's error decides over a clean daily. The two noCheckFile cases keep failedBefore even
// though a daily error file exists.
INSTANTIATE_TEST_SUITE_P(
    Cases, RunEnd,
    ::testing::Values(
        EndCase{"good", {"daily"}, {}, true, false},
        EndCase{"failed", {"daily"}, {{"daily", "rsync error (code 23)\n"}}, false, true},
        EndCase{"stoppedByUser",
                {"weekly"},
                {{"weekly", "Backup stopped by user\n"}},
                true,
                false,
                true},
        EndCase{"stoppedIsCaseSensitive", {"weekly"}, {{"weekly", "Stopped By User"}}, false, true},
        // Only the engine's own first line stops a run: the words in a file
        // name of the transfer tool's message, or further down, do not.
        EndCase{"stoppedByUserInAFileName",
                {"daily"},
                {{"daily",
                  "rsync: send_files failed to open \"/Users/a/Backup stopped by user\": "
                  "Permission denied (13)\nrsync error: some files could not be transferred "
                  "(code 23)\n"}},
                false,
                true},
        EndCase{"stoppedByUserOnALaterLine",
                {"daily"},
                {{"daily", "rsync error: error in file IO (code 11)\nBackup stopped by user\n"}},
                false,
                true},
        EndCase{"stopLineWithLineEndsAndBytesAfter",
                {"daily"},
                {{"daily", " Backup stopped by user.\r\n\xff\xfe rsync: \"stopped by user\"\n"}},
                true,
                false,
                true},
        EndCase{"laterTypeWins", {"daily", "weekly"}, {{"daily", "error"}}, true, false},
        EndCase{"laterFailureWins", {"daily", "monthly"}, {{"monthly", "error"}}, false, true},
        EndCase{"unreadableErrorText", {"daily"}, {{"daily", "stopped by user \xff"}}, false, true},
        EndCase{"noCheckFileRepeatsFailure", {}, {{"daily", "error"}}, true, true},
        EndCase{"noCheckFileRepeatsSuccess", {}, {{"daily", "error"}}, false, false}),
    [](const auto& param) { return std::string(param.param.name); });

// The sound plays only when PlaySound is true both at launch and at the end, and the named sound
// exists. An unknown name or no preferences at launch gives silence. A notice is still raised in
// every case.
TEST_F(MonitorTest, FinishingSoundNeedsPlaySoundAtStartUpAndAtTheEnd) {
    struct Case {
        PreferenceDomain atStart, atEnd;
        bool plays;
    };
    const PreferenceDomain on{{{"PlaySound", "true"}, {"Sound", "Glass"}}};
    const PreferenceDomain off{{{"PlaySound", "false"}, {"Sound", "Glass"}}};
    const PreferenceDomain unknown{{{"PlaySound", "true"}, {"Sound", "NoSuchSound"}}};
    for (const Case& c : {Case{on, on, true}, Case{off, on, false}, Case{on, off, false},
                          Case{unknown, unknown, false}, Case{{}, on, false}}) {
        // Events are cleared and launch makes a fresh controller each round, so the counts below
        // belong to this round only.
        platform.events.clear();
        platform.preferences = c.atStart;
        launch();
        engine.startRun("daily");
        platform.advance(2s);
        // The preferences change while the run is active, before its end is seen.
        platform.preferences = c.atEnd;
        engine.finishRun("daily", vxsim::Outcome::Success, someTime());
        platform.advance(2s);
        EXPECT_EQ(eventsStartingWith(platform, "sound ").size(), c.plays ? 1u : 0u);
        EXPECT_EQ(notices().size(), 1u);
    }
}

// The end removes the check files flagged during the run (daily, and monthly written by hand), the
// manual-run marker and the percent file. The open request makes the preference pane open after
// the notice.
TEST_F(MonitorTest, CleanUpRemovesTheRunsMarkersAndAnOpenRequestOpensThePane) {
    launch();
    engine.startRun("daily");
    engine.writeManualRunMarker();
    engine.writeOpenRequest();
    engine.transferFile("x", 1, 2);
    write(engine.checkFile("monthly"), "");  // another type's check file, flagged too
    platform.advance(2s);
    ASSERT_TRUE(exists(paths.percentFile()));
    write(engine.checkFile("weekly"), "");  // appears after the last run test: not flagged

    engine.finishRun("daily", vxsim::Outcome::Success, someTime());
    platform.advance(2s);

    EXPECT_FALSE(exists(paths.checkFile(BackupType::Daily)));
    EXPECT_FALSE(exists(paths.checkFile(BackupType::Monthly)));
    EXPECT_FALSE(exists(paths.manualRunMarker()));
    EXPECT_FALSE(exists(paths.percentFile()));
    EXPECT_FALSE(exists(paths.openRequest()));
    const auto opened = eventsStartingWith(platform, "open ");
    // The open request produces exactly one open, and it targets the preference pane.
    EXPECT_EQ(opened, std::vector<std::string>{"open " + paths.preferencePane()});
    // The pane opens right after the notice.
    EXPECT_EQ(platform.events.back(), "open " + paths.preferencePane());
}

// Two runs leave two delivered notices. Clicking the first removes it alone and then opens the
// pane, in that order.
TEST_F(MonitorTest, ClickingTheNoticeRemovesThatNoticeOnlyAndOpensThePane) {
    launch();
    for (int run = 0; run < 2; ++run) {
        engine.startRun("daily");
        platform.advance(2s);
        engine.finishRun("daily", vxsim::Outcome::Success, someTime());
        platform.advance(2s);
    }
    ASSERT_EQ(platform.delivered.size(), 2u);
    EXPECT_EQ(platform.delegate, controller.get());
    // The controller, as the notification delegate, asks for the notice to be shown.
    EXPECT_TRUE(controller->userNotificationCenterShouldPresentNotification(platform.delivered[0]));
    const UserNotification first = platform.delivered[0];
    EXPECT_EQ(first.title, "Vorlix");
    EXPECT_EQ(first.informativeText, "Open Vorlix for details.");
    EXPECT_TRUE(first.defaultSound);

    platform.events.clear();
    platform.click(first);
    ASSERT_EQ(platform.delivered.size(), 1u);
    // The notice that stays is the second run's, not a copy of the clicked one.
    EXPECT_NE(platform.delivered[0].identifier, first.identifier);
    EXPECT_EQ(platform.events, (std::vector<std::string>{"remove-notification " + first.identifier,
                                                         "open " + paths.preferencePane()}));
}

// A failure notice stays until acted on, carries the "NoticeAction" button and starts with the
// error file's first line. When the desktop cannot act on notices, a good notice has no button.
// Its text then comes from "BackupExplanationFromMenu".
TEST_F(MonitorTest, AFailureNoticeStaysAndEachNoticeSaysWhatTheDesktopLetsTheUserDo) {
    platform.strings.insert(
        {{"NoticeAction", "Open Vorlix"}, {"BackupExplanationFromMenu", "Use the menu."}});
    launch();
    // Runs one daily run through its end and returns the last delivered notice.
    const auto runEnds = [this](vxsim::Outcome outcome) {
        engine.startRun("daily");
        platform.advance(2s);
        engine.finishRun("daily", outcome, someTime());
        platform.advance(2s);
        return platform.delivered.back();
    };
    const UserNotification failed = runEnds(vxsim::Outcome::Failure);
    EXPECT_TRUE(failed.staysUntilActedOn);
    EXPECT_EQ(failed.actionButtonTitle, "Open Vorlix");
    // The error file's first line, then what to do.
    EXPECT_EQ(failed.informativeText,
              "rsync error: some files could not be transferred (code 23)\n"
              "Open Vorlix for details.");

    // From here on the platform reports notices as not actable, which changes the button and the
    // text.
    platform.notificationsActable = false;
    const UserNotification good = runEnds(vxsim::Outcome::Success);
    EXPECT_FALSE(good.staysUntilActedOn);
    EXPECT_EQ(good.actionButtonTitle, "");
    EXPECT_EQ(good.informativeText, "Use the menu.");
}

// Opening the menu finds the run and switches to run polling before any idle tick. Closing the
// menu does not undo that switch. A run stopped before the next tick still gets its "stopped"
// notice.
TEST_F(MonitorTest, ARunTheMenuFindsBeforeAnIdleTickGetsItsNoticeHoweverSoonItEnds) {
    launch();
    platform.advance(1s);
    engine.startRun("daily");
    controller->menuNeedsUpdate(controller->theMenu.get());
    EXPECT_TRUE(controller->backupTimer && controller->backupTimer->isValid());
    EXPECT_FALSE(controller->idleTimer && controller->idleTimer->isValid());
    controller->menuDidClose(controller->theMenu.get());
    // Stopped from the menu before the next tick.
    engine.finishRun("daily", vxsim::Outcome::Stopped, someTime());
    platform.advance(2s);
    EXPECT_EQ(notices(), std::vector<std::string>{"notify Backup stopped"});
    EXPECT_TRUE(controller->idleTimer && controller->idleTimer->isValid());
}

// Between two ticks the daily run fails and a weekly run starts. The tick still sees a pid file,
// so no run ends and no notice is raised. At the final end the weekly type comes later than daily,
// so the notice reports success despite daily's failure.
TEST_F(MonitorTest, ARunThatEndsAndANewOneThatStartsBetweenTwoTicksAreOneRun) {
    launch();
    engine.startRun("daily");
    platform.advance(2s);
    engine.finishRun("daily", vxsim::Outcome::Failure, someTime());
    engine.startRun("weekly");
    platform.advance(2s);
    EXPECT_TRUE(notices().empty());
    EXPECT_EQ(statusItemImage(), "running.tiff");
    engine.finishRun("weekly", vxsim::Outcome::Success, someTime());
    platform.advance(2s);
    // Both check files were flagged; the later type decides.
    EXPECT_EQ(notices(), std::vector<std::string>{"notify Backup completed"});
}

// With no polling timer left, the watchdog acts at five seconds: nothing at 4999ms, then at 5000ms
// it writes the no-timer file with the clock's time. It then restarts run polling.
TEST_F(MonitorTest, WatchdogRestartsRunPollingWhenBothPollingTimersAreDead) {
    // The failed result on disk is what the restarted run polling reports in its notice.
    engine.finishRun("daily", vxsim::Outcome::Failure, someTime());  // a last result on disk
    launch();
    controller->idleTimer->invalidate();
    controller->idleTimer.reset();
    platform.advance(4999ms);
    EXPECT_FALSE(exists(paths.noTimerFile()));

    platform.advance(1ms);
    EXPECT_EQ(contents(paths.noTimerFile()), "2026-03-05 09:07:05");
    // No run is active: the restarted run polling ends "the run" at once,
    // notice included, and hands over to idle polling.
    EXPECT_EQ(notices(), std::vector<std::string>{"notify Backup failed"});
    EXPECT_TRUE(controller->idleTimer && controller->idleTimer->isValid());
    EXPECT_FALSE(controller->backupTimer);
}

// The watchdog waits while a menu is tracked, even past twelve seconds. It acts as soon as
// tracking ends, with no further time passing.
TEST_F(MonitorTest, WatchdogWaitsWhileAMenuIsTrackedAndPollingGoesOn) {
    launch();
    controller->idleTimer->invalidate();
    controller->idleTimer.reset();
    platform.setMenuTracking(true);
    controller->menuNeedsUpdate(controller->theMenu.get());
    platform.advance(12s);
    EXPECT_FALSE(exists(paths.noTimerFile()));
    platform.setMenuTracking(false);
    EXPECT_TRUE(exists(paths.noTimerFile()));
}

// A second menuNeedsUpdate, for the submenu, replaces the update timer instead of adding one.
// Closing any menu removes it.
TEST_F(MonitorTest, AtMostOneMenuUpdateTimerRuns) {
    launch();
    const int polling = platform.validTimerCount();
    controller->menuNeedsUpdate(controller->theMenu.get());
    EXPECT_EQ(platform.validTimerCount(), polling + 1);
    // The submenu opens while the status menu is open: the timer is replaced.
    controller->menuNeedsUpdate(controller->doNotDisturbMenu.get());
    EXPECT_EQ(platform.validTimerCount(), polling + 1);
    controller->menuDidClose(controller->doNotDisturbMenu.get());
    EXPECT_EQ(platform.validTimerCount(), polling);
    EXPECT_FALSE(controller->updateMenuTimer);
}

// Opening the menu checks for a run at once, without waiting for a tick.
TEST_F(MonitorTest, OpeningTheMenuMakesARunTest) {
    launch();
    engine.startRun("daily");
    controller->menuNeedsUpdate(controller->theMenu.get());
    EXPECT_EQ(statusItemImage(), "running.tiff");
}

// Launch deletes a paused marker left from before and reads the weekly failure from disk, which
// gives the caution image. The Do Not Disturb item whose tag equals DoNotDisturbDuration (5) is
// checked, and the others, such as tag 2, are not.
TEST_F(MonitorTest, StartUpRemovesALeftoverPausedMarkerAndShowsTheLastResult) {
    engine.finishRun("weekly", vxsim::Outcome::Failure, someTime());
    write(paths.pausedMarker(), "");
    platform.defaults["DoNotDisturbDuration"] = 5;
    launch();
    EXPECT_FALSE(exists(paths.pausedMarker()));
    EXPECT_EQ(controller->lastBackupType, BackupType::Weekly);
    EXPECT_TRUE(controller->backupFailed);
    EXPECT_EQ(statusLineImage(), "caution_small.tiff");
    EXPECT_EQ(controller->doNotDisturbMenu->itemWithTag(5)->state(), ItemState::On);
    EXPECT_EQ(controller->doNotDisturbMenu->itemWithTag(2)->state(), ItemState::Off);
}

TEST_F(MonitorTest, OnlyTheThreeBackupTypesAreAcceptedFromTheLastBackupTypeFile) {
    engine.finishRun("daily", vxsim::Outcome::Success, someTime());
    // Wrong case, path-like text and empty text are each rejected. That leaves no type and no
    // status-line image.
    for (const char* text : {"../../etc/passwd", "Daily", "daily/../weekly", ""}) {
        write(engine.lastBackupTypeFile(), text);
        launch();
        EXPECT_FALSE(controller->lastBackupType) << text;
        EXPECT_EQ(statusLineImage(), "") << text;
    }
    // Surrounding spaces and a line end are trimmed before the name is matched.
    write(engine.lastBackupTypeFile(), " monthly\n");
    launch();
    EXPECT_EQ(controller->lastBackupType, BackupType::Monthly);
}

// The percent file is a symbolic link to another file. After a tick with progress, the linked file
// keeps its text and the status title stays "SharedPreflightStatus".
TEST_F(MonitorTest, MarkersAreNeverWrittenThroughAPlantedLink) {
    const std::string target = root.path() + "/victim";
    write(target, "precious");
    ASSERT_EQ(::symlink(target.c_str(), paths.percentFile().c_str()), 0);
    launch();
    engine.startRun("daily");
    engine.transferFile("x", 1, 2);
    platform.advance(2s);
    EXPECT_EQ(statusTitle(), "SharedPreflightStatus");
    EXPECT_EQ(contents(target), "precious");
}

}  // namespace
}  // namespace vx::test
