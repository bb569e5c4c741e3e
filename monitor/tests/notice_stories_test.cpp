// What the monitor tells the user beyond a run's result: a stopped run, a
// failed run's reason, the attention mark on the icon, the warning when no
// good backup has been made for days, and settings it cannot use.
#include <algorithm>
#include <filesystem>

#include "local_time.h"
#include "monitor_fixture.h"

namespace vx::test {
namespace {

class NoticeTest : public MonitorTest {
  protected:
    NoticeTest() {
        platform.strings.insert({{"BackupStopped", "Backup stopped"},
                                 {"NoticeAction", "Open Vorlix"},
                                 {"LastBackup", "Last backup: "},
                                 {"NoGoodBackupForDays", "No good backup for %1 days"},
                                 {"DaysAgo", "%1 days ago"},
                                 {"LastGoodDaysAgo", "last good backup %1 days ago"}});
    }

    // A run of the type from start to end, one tick each.
    UserNotification run(const char* type, vxsim::Outcome outcome, std::string_view errors = {}) {
        engine.startRun(type);
        platform.advance(2s);
        engine.finishRun(type, outcome, someTime(), errors);
        platform.advance(2s);
        return platform.delivered.back();
    }
    // A person opens the menu, sees it and closes it.
    void openAndCloseMenu() {
        controller->menuNeedsUpdate(controller->theMenu.get());
        controller->menuSeen();
        controller->menuDidClose(controller->theMenu.get());
    }
    bool marked() const { return platform.statusItem && platform.statusItem->attention; }
    std::string tip() const { return platform.statusItem ? platform.statusItem->toolTip : ""; }
    std::string statusToolTip() const {
        return controller->theMenu->itemWithTag(kStatusLineTag)->toolTip();
    }
    // The last run of the type ended on that day ("MM/dd/yy HH:mm"), with an error file or not.
    void lastRun(BackupType type, const std::string& stamp, bool failed) const {
        write(paths.lastBackupTypeFile(), std::string(backupTypeName(type)) + "\n");
        write(paths.lastBackupFile(type), stamp + "\n");
        if (failed)
            write(paths.errorFile(type), "rsync error\n");
        else
            std::filesystem::remove(paths.errorFile(type));
    }
    std::vector<std::string> overdueNotices() const {
        std::vector<std::string> found;
        for (const auto& n : notices())
            if (n.find("No good backup") != std::string::npos) found.push_back(n);
        return found;
    }
};

TEST_F(NoticeTest, AStoppedRunSaysSoAndCountsAsNoFailure) {
    platform.preferences.values = {{"PlaySound", "true"}, {"Sound", "Glass"}};
    launch();
    const UserNotification stopped = run("daily", vxsim::Outcome::Stopped);
    EXPECT_EQ(stopped.subtitle, "Backup stopped");
    EXPECT_EQ(stopped.informativeText, "Open Vorlix for details.");
    EXPECT_FALSE(stopped.staysUntilActedOn);
    EXPECT_FALSE(controller->backupFailed);
    EXPECT_EQ(eventsStartingWith(platform, "sound ").size(), 1u);
    EXPECT_TRUE(eventsStartingWith(platform, "beep").empty());
    EXPECT_FALSE(marked());
    EXPECT_NE(tip().find(" \u2013 Backup stopped"), std::string::npos) << tip();
}

TEST_F(NoticeTest, AFailedRunsNoticeAndTooltipsCarryTheFirstLineOfItsErrorFile) {
    launch();
    const UserNotification failed =
        run("weekly", vxsim::Outcome::Failure,
            "\n  \nrsync: write failed on \"/Volumes/Backup/x\": No space left on device (28)\n"
            "rsync error: error in file IO (code 11)\n");
    const std::string reason =
        "rsync: write failed on \"/Volumes/Backup/x\": No space left on device (28)";
    EXPECT_EQ(failed.subtitle, "Backup failed");
    EXPECT_EQ(failed.informativeText, reason + "\nOpen Vorlix for details.");
    EXPECT_EQ(statusToolTip(), reason);
    EXPECT_NE(tip().find("Backup failed\n" + reason), std::string::npos) << tip();

    // Still there once the menu has looked at the files again, and after a restart.
    openAndCloseMenu();
    EXPECT_EQ(statusToolTip(), reason);
    launch();
    EXPECT_EQ(statusToolTip(), reason);

    // A good run takes the reason away.
    run("weekly", vxsim::Outcome::Success);
    EXPECT_EQ(statusToolTip(), "");
    EXPECT_EQ(tip().find(reason), std::string::npos) << tip();
}

TEST_F(NoticeTest, AReasonIsReadWithinTheSmallFileBoundOrTheNoticeHasNone) {
    launch();
    // Past the first 4 KiB nothing is read; a failure without a reason keeps the plain text.
    const UserNotification failed =
        run("daily", vxsim::Outcome::Failure, std::string(5000, '\n') + "late reason\n");
    EXPECT_EQ(failed.subtitle, "Backup failed");
    EXPECT_EQ(failed.informativeText, "Open Vorlix for details.");
    EXPECT_EQ(statusToolTip(), "");
}

TEST_F(NoticeTest, TheIconIsMarkedAfterAFailureUntilAPersonSeesTheMenuOrAGoodRunEnds) {
    launch();
    EXPECT_FALSE(marked());
    run("daily", vxsim::Outcome::Failure);
    EXPECT_TRUE(marked());
    platform.advance(1h);  // idle ticks leave it
    EXPECT_TRUE(marked());
    // A panel that opens the menu by itself refreshes it, unseen.
    controller->menuNeedsUpdate(controller->theMenu.get());
    platform.advance(4s);
    controller->menuDidClose(controller->theMenu.get());
    EXPECT_TRUE(marked());
    openAndCloseMenu();
    EXPECT_FALSE(marked());

    run("daily", vxsim::Outcome::Failure);
    EXPECT_TRUE(marked());
    run("daily", vxsim::Outcome::Stopped);  // a stopped run is not a good one
    EXPECT_TRUE(marked());
    run("daily", vxsim::Outcome::Success);
    EXPECT_FALSE(marked());

    // A failure found at start-up is marked; a stopped run found then is not.
    run("daily", vxsim::Outcome::Failure);
    launch();
    EXPECT_TRUE(marked());
    run("daily", vxsim::Outcome::Stopped);
    launch();
    EXPECT_FALSE(marked());
}

TEST_F(NoticeTest, NoGoodBackupForDaysWarnsOnceADayMarksTheIconAndSaysHowLongAgo) {
    lastRun(BackupType::Daily, "02/24/26 10:00", false);  // 9 days before the clock
    launch();
    EXPECT_EQ(overdueNotices(), std::vector<std::string>{"notify No good backup for 9 days"});
    const UserNotification& warning = platform.delivered.back();
    EXPECT_EQ(warning.actionButtonTitle, "Open Vorlix");
    EXPECT_EQ(warning.informativeText, "Open Vorlix for details.");
    EXPECT_TRUE(marked());
    EXPECT_EQ(controller->overdueDays(), 9);
    EXPECT_NE(tip().find("Last backup: 2026-02-24 10:00 (9 days ago) \u2013 Backup completed\n"
                         "No good backup for 9 days"),
              std::string::npos)
        << tip();

    // Its click opens the pane, as a run's notice does.
    platform.click(UserNotification(warning));
    EXPECT_EQ(platform.events.back(), "open " + paths.preferencePane());

    openAndCloseMenu();
    EXPECT_FALSE(marked());
    EXPECT_EQ(statusTitle(), "2026-02-24 10:00 (9 days ago)");

    // The same day, idle ticks and a restart bring no second warning.
    platform.advance(1h);
    launch();
    EXPECT_EQ(overdueNotices().size(), 1u);
    // The next day does, and marks the icon again.
    platform.setClockBy(24h);
    platform.advance(2s);
    EXPECT_EQ(overdueNotices().back(), "notify No good backup for 10 days");
    EXPECT_TRUE(marked());

    // A good run ends it all.
    run("daily", vxsim::Outcome::Success);
    EXPECT_FALSE(controller->overdueDays());
    EXPECT_FALSE(marked());
    EXPECT_EQ(tip().find("No good backup"), std::string::npos) << tip();
}

TEST_F(NoticeTest, AClockMovedForwardMakesBackupsOverdueAndOneMovedBackDoesNot) {
    lastRun(BackupType::Weekly, "03/05/26 08:00", false);
    launch();
    platform.advance(2s);
    EXPECT_TRUE(overdueNotices().empty());

    platform.setClockBy(std::chrono::hours(24 * 7));  // 7 days: not older than 7 days
    platform.advance(2s);
    EXPECT_TRUE(overdueNotices().empty());
    platform.setClockBy(24h);
    platform.advance(2s);
    EXPECT_EQ(overdueNotices(), std::vector<std::string>{"notify No good backup for 8 days"});

    platform.setClockBy(-std::chrono::hours(24 * 30));  // before the last good run
    platform.advance(2s);
    EXPECT_FALSE(controller->overdueDays());
    EXPECT_EQ(tip().find("No good backup"), std::string::npos) << tip();
}

TEST_F(NoticeTest, TheWarningsDaysComeFromTheSettingAndZeroTurnsItOff) {
    struct Case {
        const char* setting;  // nullptr: absent
        std::size_t warnings;
    };
    lastRun(BackupType::Daily, "03/01/26 02:00", false);  // 4 days before the clock
    for (const Case& c : {Case{nullptr, 0}, Case{"3", 1}, Case{"0", 0}, Case{"4", 0},
                          Case{"three", 0}, Case{"-1", 0}}) {
        SCOPED_TRACE(c.setting ? c.setting : "absent");
        platform.delivered.clear();
        platform.events.clear();
        platform.defaults.clear();
        platform.preferences.values.clear();
        if (c.setting) platform.preferences.values["WarnAfterDaysWithoutBackup"] = c.setting;
        launch();
        platform.advance(4s);
        EXPECT_EQ(overdueNotices().size(), c.warnings);
    }
}

TEST_F(NoticeTest, WhenEveryRunFailsTheDaysCountFromTheLastGoodRunTheMonitorSaw) {
    lastRun(BackupType::Daily, "03/04/26 02:00", false);
    launch();
    // Then ten days of failed runs; the engine keeps only the last one's date.
    platform.setClockBy(std::chrono::hours(24 * 10));
    lastRun(BackupType::Daily, "03/15/26 02:00", true);
    launch();
    EXPECT_EQ(overdueNotices(), std::vector<std::string>{"notify No good backup for 11 days"});
    openAndCloseMenu();
    EXPECT_EQ(statusTitle(), "2026-03-15 02:00 (last good backup 11 days ago)");
    EXPECT_NE(tip().find("Backup failed\nrsync error\nNo good backup for 11 days"),
              std::string::npos)
        << tip();
}

TEST_F(NoticeTest, WithoutAGoodRunEverTheDaysCountFromTheMonitorsFirstStart) {
    launch();  // nothing has run yet: never overdue
    platform.setClockBy(std::chrono::hours(24 * 20));
    platform.advance(2s);
    EXPECT_TRUE(overdueNotices().empty());

    lastRun(BackupType::Monthly, "03/20/26 02:00", true);
    launch();
    EXPECT_EQ(overdueNotices(), std::vector<std::string>{"notify No good backup for 20 days"});
    openAndCloseMenu();
    EXPECT_EQ(statusTitle(), "2026-03-20 02:00");  // no good run to say "ago" of
}

TEST_F(NoticeTest, AGoodDayAheadOfTodayIsNeverRememberedAndSilencesNothing) {
    struct Case {
        const char* name;
        const char* stamp;  // the good run's stamp, written by a wrong clock
        std::optional<std::int64_t> rememberedAhead;  // days ahead of today, remembered before
    };
    const std::int64_t today = dayNumber(2026, 3, 5);
    for (const Case& c : {Case{"yearSeventyReadAs2070", "01/01/70 02:00", std::nullopt},
                          Case{"clockAYearAhead", "03/05/27 02:00", std::nullopt},
                          Case{"rememberedAYearAhead", "03/05/27 02:00", 365}}) {
        SCOPED_TRACE(c.name);
        platform.defaults.clear();
        platform.delivered.clear();
        platform.events.clear();
        platform.setClockBy(-std::chrono::hours(24 * 10));  // first watched ten days ago
        launch();
        platform.setClockBy(std::chrono::hours(24 * 10));
        if (c.rememberedAhead) platform.defaults["LastGoodBackupDay"] = today + *c.rememberedAhead;
        lastRun(BackupType::Daily, c.stamp, false);
        launch();
        EXPECT_EQ(overdueNotices(), std::vector<std::string>{"notify No good backup for 10 days"});
        EXPECT_FALSE(platform.defaults.count("LastGoodBackupDay"));
    }
}

TEST_F(NoticeTest, StampsThatCannotBeReadCountFromTheRememberedGoodDayOrTheFirstDayWatched) {
    lastRun(BackupType::Daily, "03/04/26 02:00", false);
    launch();  // remembers 4 March
    platform.setClockBy(std::chrono::hours(24 * 10));
    // A crash empties the stamp files; one holds debris.
    write(paths.lastBackupFile(BackupType::Daily), "");
    write(paths.lastBackupFile(BackupType::Weekly), std::string(16, '\0'));
    launch();
    EXPECT_EQ(overdueNotices(), std::vector<std::string>{"notify No good backup for 11 days"});

    // Nothing remembered: from the first day the monitor watched.
    platform.defaults.erase("LastGoodBackupDay");
    platform.defaults.erase("OverdueWarningDay");
    platform.defaults["WatchingSinceDay"] = dayNumber(2026, 3, 1);
    launch();
    EXPECT_EQ(overdueNotices().back(), "notify No good backup for 14 days");
}

TEST_F(NoticeTest, AGoodRunWithdrawsTheOverdueWarningWhateverItsStampSays) {
    lastRun(BackupType::Daily, "02/24/26 10:00", false);
    launch();
    ASSERT_EQ(overdueNotices().size(), 1u);
    const std::string warning = platform.delivered.back().identifier;

    // The engine's clock is a month behind; the run ended today all the same.
    engine.startRun("weekly");
    platform.advance(2s);
    engine.finishRun("weekly", vxsim::Outcome::Success, someTime() - 30 * 24 * 3600);
    platform.advance(2s);
    EXPECT_EQ(eventsStartingWith(platform, "remove-notification "),
              std::vector<std::string>{"remove-notification " + warning});
    EXPECT_FALSE(controller->overdueDays());
    EXPECT_EQ(platform.defaults["LastGoodBackupDay"], dayNumber(2026, 3, 5));
    // A failed or stopped run withdraws nothing.
    platform.setClockBy(std::chrono::hours(24 * 8));
    platform.advance(2s);
    ASSERT_EQ(overdueNotices().size(), 2u);
    run("daily", vxsim::Outcome::Failure);
    run("daily", vxsim::Outcome::Stopped);
    EXPECT_EQ(eventsStartingWith(platform, "remove-notification ").size(), 1u);
}

TEST_F(NoticeTest, SettingsThatCannotBeUsedAreLoggedOnceWithWhatIsUsedInstead) {
    platform.strings["Snoozed"] = "Snoozed until ";
    platform.preferences.values = {
        {"PlaySound", "maybe"}, {"Repeating", "true"}, {"SnoozeEnabled", "true"},
        {"SnoozeBegin", "9"},   {"SnoozeEnd", "99"},   {"WarnAfterDaysWithoutBackup", "1000"}};
    platform.defaults["DoNotDisturbDuration"] = 12;
    launch();
    platform.advance(10s);
    std::vector<std::string> expected{
        "setting DoNotDisturbDuration=\"12\" is not within 1 to 8; using 2 hours",
        "setting PlaySound=\"maybe\" is not a boolean; using false",
        "setting SnoozeEnd=\"99\" is not within 0 to 23; using 7",
        "setting WarnAfterDaysWithoutBackup=\"1000\" is not within 0 to 365; using 7"};
    std::vector<std::string> logged = platform.logged;
    std::sort(logged.begin(), logged.end());
    EXPECT_EQ(logged, expected);
    // What is used is what counts: the window runs from 9 to 7, and it is 9:07.
    EXPECT_EQ(controller->nextScheduledMenuItem->title(), "Snoozed until 7:00");

    // A new value is told again; a good one is not told at all.
    platform.preferences.values["SnoozeBegin"] = "nine";
    platform.preferences.values["SnoozeEnd"] = "6";
    platform.advance(10s);
    ASSERT_EQ(platform.logged.size(), expected.size() + 1);
    EXPECT_EQ(platform.logged.back(),
              "setting SnoozeBegin=\"nine\" is not a whole number; using 22");
}

}  // namespace
}  // namespace vx::test
