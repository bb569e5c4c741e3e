// The status item's tooltip: the status line's text and the next scheduled
// run, refreshed where they change (and only then), without reading files
// on idle ticks.
#include <filesystem>

#include "monitor_fixture.h"

namespace vx::test {
namespace {

// Fixture for the tooltip tests, with helpers that lay down a last backup, fake the run lister and
// run one menu refresh.
class ToolTipTest : public MonitorTest {
  protected:
    ToolTipTest() {
        // Registers the phrases that the expected tooltips are built from, under the keys the
        // monitor looks them up by.
        platform.strings.insert({{"LastBackup", "Last backup: "},
                                 {"NextBackup", "Next backup: "},
                                 {"BackupSuccess", "Backup completed"},
                                 {"BackupFailure", "Backup failed"},
                                 {"BackupInProgress", "A backup is in progress."},
                                 {"NoneScheduled", "No backups scheduled"},
                                 {"Resting", "Resting: "}});
    }

    // Yields an empty string while no status item exists, so a check made before launch compares
    // against "" instead of following a null pointer.
    std::string tip() const { return platform.statusItem ? platform.statusItem->toolTip : ""; }
    // Records daily as the last backup type and the stamp in the daily file; the stamp "03/05/26
    // 09:07" is expected back in the tip as "2026-03-05 09:07".
    void lastDailyBackup(const std::string& stamp) const {
        engine.prepare();
        write(paths.lastBackupTypeFile(), "daily\n");
        write(paths.lastBackupFile(BackupType::Daily), stamp + "\n");
    }
    // The fake shell answers only this exact command string with the given output, so the key must
    // match the monitor's command character for character; the script file only has to exist.
    void installLister(const std::string& output) {
        const std::string lister = paths.paneTool("cronlist");
        std::filesystem::create_directories(std::filesystem::path(lister).parent_path());
        write(lister, "#!/bin/sh\n");
        platform.shellOutputs[lister + " -s -n10 | /usr/bin/awk '{ print $1, $2 }'"] = output;
    }
    // The menu opens (its refresh runs at once) and closes again.
    void openAndCloseMenu() {
        // The refresh run here is what reads the files and starts the listing; closing the menu
        // right away stops the 2 s refreshes an open menu would keep doing.
        controller->menuNeedsUpdate(controller->theMenu.get());
        controller->menuDidClose(controller->theMenu.get());
    }
};

// With failed set, an error file is written; a null lister installs none; atStart is the whole tip
// after launch and listed is the line the menu adds.
struct StartCase {
    const char* name;
    bool failed;
    const char* lister;
    const char* atStart;
    const char* listed;
};

class ToolTipAtStart : public ToolTipTest, public ::testing::WithParamInterface<StartCase> {};

// In the good case only the first listed run shows, "Next backup: 2026-03-06 02:00"; with no
// lister the tip says no backups are scheduled.
TEST_P(ToolTipAtStart, TheLastBackupAndItsResultThenTheRunsOnceListed) {
    const StartCase& c = GetParam();
    lastDailyBackup("03/05/26 09:07");
    if (c.failed) write(paths.errorFile(BackupType::Daily), "rsync error\n");
    if (c.lister) installLister(c.lister);
    launch();
    EXPECT_EQ(tip(), c.atStart);
    // The runs are known once the menu has listed them.
    openAndCloseMenu();
    EXPECT_EQ(tip(), std::string(c.atStart) + "\n" + c.listed);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ToolTipAtStart,
    ::testing::Values(StartCase{"good", false, "2026-03-06 02:00\n2026-03-07 02:00\n",
                                "Vorlix\nLast backup: 2026-03-05 09:07 \u2013 Backup completed",
                                "Next backup: 2026-03-06 02:00"},
                      StartCase{"failedNothingScheduled", true, nullptr,
                                "Vorlix\nLast backup: 2026-03-05 09:07 \u2013 Backup failed\n"
                                "rsync error",
                                "No backups scheduled"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(ToolTipTest, ARunShowsItsProgressAndAtItsEndTheNewResult) {
    lastDailyBackup("03/05/26 09:07");
    installLister("2026-03-06 02:00\n");
    launch();
    openAndCloseMenu();

    // Three of four bytes copied give the 25% the status title must carry, and during the run the
    // title takes the last backup line's place in the tip.
    engine.startRun("weekly");
    engine.setStatus("CopyingStatus");
    engine.beginItem("Macintosh HD", 1, 1);
    engine.transferFile("a", 3, 4);
    platform.advance(2s);
    EXPECT_EQ(statusItemImage(), "running.tiff");
    EXPECT_EQ(tip(), "Vorlix\n" + statusTitle() + "\nNext backup: 2026-03-06 02:00");
    EXPECT_NE(statusTitle().find("25%"), std::string::npos) << statusTitle();

    engine.finishRun("weekly", vxsim::Outcome::Failure, std::time(nullptr));
    platform.advance(2s);
    EXPECT_NE(tip().find("\nLast backup: 20"), std::string::npos) << tip();
    EXPECT_NE(tip().find(" \u2013 Backup failed\n"
                         "rsync error: some files could not be transferred (code 23)\n"
                         "Next backup: 2026-03-06 02:00"),
              std::string::npos)
        << tip();
    // A finished run must make the tip re-read the last backup date rather than keep the
    // 2026-03-05 one.
    EXPECT_EQ(tip().find("2026-03-05 09:07"), std::string::npos) << "still the old date: " << tip();
}

TEST_F(ToolTipTest, TheFirstRunEverShowsItsProgressSteadilyInTheOpenMenuAndTheTip) {
    installLister("2026-03-06 02:00\n");
    launch();
    // Opened and left open: the menu refreshes every 2 s.
    controller->menuNeedsUpdate(controller->theMenu.get());
    engine.startRun("daily");
    engine.setStatus("CopyingStatus");
    engine.beginItem("Macintosh HD", 1, 1);
    engine.transferFile("a", 3, 4);
    platform.advance(2s);
    // The count is taken after the first tick has set the progress tip, so six more identical
    // refreshes must leave it unchanged.
    const int tipsSet = platform.statusItem->toolTipsSet;
    for (int second = 0; second < 6; ++second) {
        platform.advance(1s);
        EXPECT_NE(statusTitle().find("25%"), std::string::npos) << second << ": " << statusTitle();
        EXPECT_EQ(tip(), "Vorlix\n" + statusTitle() + "\nNext backup: 2026-03-06 02:00") << second;
    }
    // The same words are not sent again: a panel redraws a tooltip it is sent.
    EXPECT_EQ(platform.statusItem->toolTipsSet, tipsSet);
}

TEST_F(ToolTipTest, DoNotDisturbShowsItsCountdownThenTheNextRunAgain) {
    installLister("2026-03-06 02:00\n");
    launch();
    openAndCloseMenu();
    EXPECT_EQ(tip(), "Vorlix\nNext backup: 2026-03-06 02:00");

    // A two-hour pause: 2 s later the countdown reads 01:59:5x, and once the two hours pass the
    // next run returns without the menu being opened.
    controller->doNotDisturb(nullptr);
    platform.advance(2s);
    EXPECT_EQ(tip().rfind("Vorlix\nResting: 01:59:5", 0), 0u) << tip();
    platform.advance(2h);
    EXPECT_EQ(tip(), "Vorlix\nNext backup: 2026-03-06 02:00");
}

TEST_F(ToolTipTest, IdleTicksReadNoFileForIt) {
    lastDailyBackup("03/05/26 09:07");
    launch();
    // Written behind the monitor's back: only the menu refresh reads it.
    write(paths.lastBackupFile(BackupType::Daily), "04/05/26 10:00\n");
    // Twenty seconds of idle ticks keep the old date; only the menu refresh after them shows
    // 2026-04-05.
    platform.advance(20s);
    EXPECT_NE(tip().find("2026-03-05 09:07"), std::string::npos) << tip();
    openAndCloseMenu();
    EXPECT_NE(tip().find("2026-04-05 10:00"), std::string::npos) << tip();
}

}  // namespace
}  // namespace vx::test
