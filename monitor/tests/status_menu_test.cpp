// The status menu: what a refresh shows, which commands are enabled, and
// what the commands do.
#include <ctime>
#include <filesystem>

#include "backup_stamp.h"
#include "monitor_fixture.h"

namespace vx::test {
namespace {

// Adds the interface strings that the status menu's refresh reads for the rate title, the empty
// schedule and the upcoming header.
class StatusMenuTest : public MonitorTest {
  protected:
    StatusMenuTest() {
        platform.strings.insert({{"SuccessRate", "Success rate:"},
                                 {"NoneScheduled", "No backups scheduled"},
                                 {"Upcoming", "Upcoming backups"}});
    }

    // The menu opens; its first refresh runs at once.
    void openMenu() { controller->menuNeedsUpdate(controller->theMenu.get()); }

    // Dereferences the item with that tag, so the tag must exist in the status menu.
    MenuItem& item(int tag) const { return *controller->theMenu->itemWithTag(tag); }
    // Returns the first item with that action. It throws when there is none, so a missing item
    // fails the test instead of being dereferenced.
    MenuItem& itemWithAction(Action action) const {
        for (const auto& i : controller->theMenu->items())
            if (i->action() == action) return *i;
        throw std::runtime_error("no item with that action");
    }
    // The Do Not Disturb For item is found by its submenu pointer, since it is the item that holds
    // doNotDisturbMenu.
    MenuItem& doNotDisturbForItem() const {
        for (const auto& i : controller->theMenu->items())
            if (i->submenu() == controller->doNotDisturbMenu.get()) return *i;
        throw std::runtime_error("no Do Not Disturb For item");
    }
    MenuItem& nextRun() const { return *controller->nextScheduledMenuItem; }
    std::string successRate() const { return item(kSuccessRateTag).title(); }

    // The schedule lister lives among the preference pane's tools under the name "cronlist".
    std::string lister() const { return paths.paneTool("cronlist"); }
    // platform.shellOutputs is keyed by this exact string, so a faked answer only reaches a
    // command spelled exactly like this.
    std::string listerCommand() const {
        return lister() + " -s -n10 | /usr/bin/awk '{ print $1, $2 }'";
    }
    // The file must exist for the controller to run the lister; the faked output is registered for
    // the command.
    void installLister(const std::string& output) {
        std::filesystem::create_directories(std::filesystem::path(lister()).parent_path());
        write(lister(), "#!/bin/sh\n");
        platform.shellOutputs[listerCommand()] = output;
    }
    // Titles of the upcoming-runs submenu, "-" for a separator; "none" without one.
    std::string upcoming() const {
        // With one listed run this gives "Upcoming backups|-"; each further run adds its title
        // after the separator.
        const Menu* menu = nextRun().submenu();
        if (!menu) return "none";
        std::string titles;
        for (const auto& i : menu->items()) {
            if (!titles.empty()) titles += "|";
            titles += i->isSeparator() ? "-" : i->title();
        }
        return titles;
    }
};

// Accepts M/D/YY H:MM with one or two digits for month, day and hour. The year maps to 20YY, so 99
// gives 2099 and 00 gives 2000. 02/29/24 is kept and 02/29/25 is refused, along with month 13, a
// four-digit year, hour 24, a missing time, trailing text and empty text.
TEST(BackupStamp, ParsesTheEnginesStampOnly) {
    struct Case {
        const char* text;
        const char* date;  // nullptr: not a stamp
    };
    for (const Case& c :
         {Case{"03/05/26 09:07", "2026-03-05"}, Case{"3/5/26 9:07", "2026-03-05"},
          Case{"12/31/99 23:59", "2099-12-31"}, Case{"01/01/00 00:00", "2000-01-01"},
          Case{"02/29/24 10:00", "2024-02-29"}, Case{"02/29/25 10:00", nullptr},
          Case{"13/01/26 10:00", nullptr}, Case{"03/05/2026 09:07", nullptr},
          Case{"03/05/26 24:00", nullptr}, Case{"03/05/26", nullptr},
          Case{"03/05/26 09:07 x", nullptr}, Case{"", nullptr}}) {
        const auto stamp = parseBackupStamp(c.text);
        EXPECT_EQ(stamp ? formatStampDate(*stamp) : "-", c.date ? c.date : "-") << c.text;
    }
    // The time part is whatever follows the date after the spaces; with no time it is empty.
    EXPECT_EQ(stampTimePart("03/05/26  9:07"), "9:07");
    EXPECT_EQ(stampTimePart("03/05/26"), "");
}

// Without a last backup type, the title shows "[...]" and the rate item keeps its plain title even
// though a history exists. Once a run is active, the progress replaces the placeholder, and a
// second refresh leaves it unchanged.
TEST_F(StatusMenuTest, NoLastBackupTypeShowsThePlaceholderAndLeavesTheRateAlone) {
    write(engine.historyLog(), "x SUCCESS\n");
    launch();
    openMenu();
    EXPECT_EQ(statusTitle(), "[...]");
    EXPECT_EQ(successRate(), "Success rate:");  // the interface file's title

    // While a run is active the status line shows its progress, also
    // before any run has finished.
    engine.startRun("daily");
    openMenu();
    const std::string progress = statusTitle();
    EXPECT_NE(progress, "[...]");
    openMenu();
    EXPECT_EQ(statusTitle(), progress);
}

// A stamp of "03/05/26 09:07" shows as "2026-03-05 09:07", and the failed weekly result shows the
// caution image. Text that is not a stamp falls back to "[...]".
TEST_F(StatusMenuTest, LastBackupDateAndTimeWhileIdleAndTheProgressWhileRunning) {
    engine.finishRun("weekly", vxsim::Outcome::Failure, kFifthOfMarch0907);
    write(engine.lastBackupFile("weekly"), "03/05/26 09:07\n");
    launch();
    openMenu();
    EXPECT_EQ(statusTitle(), "2026-03-05 09:07");
    EXPECT_EQ(statusLineImage(), "caution_small.tiff");

    write(engine.lastBackupFile("weekly"), "not a date");
    openMenu();
    EXPECT_EQ(statusTitle(), "[...]");

    // The first refresh that finds the run hands over to run polling, whose
    // tick shows the progress; the refreshes leave it alone.
    engine.startRun("daily");
    openMenu();
    // Stands in for a run tick's progress; the next refresh must not overwrite it.
    item(kStatusLineTag).setTitle("Macintosh HD 40%");
    openMenu();
    EXPECT_EQ(statusTitle(), "Macintosh HD 40%");
}

struct RateCase {
    const char* name;
    const char* history;  // nullptr: no history log
    const char* title;
};

class SuccessRate : public StatusMenuTest, public ::testing::WithParamInterface<RateCase> {};

// The rate is the SUCCESS lines times 100 over the line ends, truncated, so 2 of 3 gives 66%. A
// missing log gives the plain title. Zero line ends, or more successes than line ends, leave the
// title as it was. Only upper-case SUCCESS counts: "a FAILURE\nb SUCCESS" has one line end and one
// success, which gives 100%.
TEST_P(SuccessRate, CountsLinesWithSuccessAgainstLineEnds) {
    engine.finishRun("daily", vxsim::Outcome::Success, kFifthOfMarch0907);
    if (GetParam().history)
        write(engine.historyLog(), GetParam().history);
    else
        ::unlink(engine.historyLog().c_str());
    launch();
    // A known title shows whether the refresh rewrote the item.
    item(kSuccessRateTag).setTitle("earlier");
    openMenu();
    EXPECT_EQ(successRate(), GetParam().title);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SuccessRate,
    ::testing::Values(RateCase{"twoOfThree", "a SUCCESS\nb FAILURE\nc SUCCESS\n",
                               "Success rate: 66%"},
                      RateCase{"missing", nullptr, "Success rate:"},
                      RateCase{"empty", "", "earlier"},
                      RateCase{"none", "a FAILURE\n", "Success rate: 0%"},
                      RateCase{"unfinishedLastLineCountsOnlyAsSuccess", "a FAILURE\nb SUCCESS",
                               "Success rate: 100%"},
                      RateCase{"moreSuccessesThanLineEnds", "a SUCCESS\nb SUCCESS", "earlier"},
                      RateCase{"caseMatters", "a success\nb SUCCESS\n", "Success rate: 50%"}),
    [](const auto& p) { return std::string(p.param.name); });

// The 150000 lines hold 100000 successes, which truncates to 66%. The refresh itself leaves the
// title alone; the count finishes once the event loop turns.
TEST_F(StatusMenuTest, ALongHistoryIsCountedOverTurnsOfTheEventLoop) {
    engine.finishRun("daily", vxsim::Outcome::Success, kFifthOfMarch0907);
    std::string history;
    for (int i = 0; i < 150000; ++i)
        history += i % 3 ? "2026-03-05 02:00 SUCCESS\n" : "x FAILURE\n";
    write(engine.historyLog(), history);
    launch();
    item(kSuccessRateTag).setTitle("earlier");
    openMenu();
    EXPECT_EQ(successRate(), "earlier");
    platform.advance(0s);
    EXPECT_EQ(successRate(), "Success rate: 66%");
}

struct ListingCase {
    const char* name;
    const char* output;  // nullptr: no schedule lister
    const char* title;
    const char* upcoming;
    bool doNotDisturbEnabled;
};

class ScheduleListing : public StatusMenuTest, public ::testing::WithParamInterface<ListingCase> {};

TEST_P(ScheduleListing, NextRunItemAndItsUpcomingRuns) {
    const ListingCase& c = GetParam();
    // Without output there is no lister file at all, which is the "noLister" case.
    if (c.output) installLister(c.output);
    launch();
    openMenu();
    EXPECT_EQ(nextRun().title(), c.title);
    EXPECT_EQ(upcoming(), c.upcoming);
    EXPECT_EQ(item(kDoNotDisturbTag).isEnabled(), c.doNotDisturbEnabled);
    EXPECT_EQ(doNotDisturbForItem().isEnabled(), c.doNotDisturbEnabled);
    // A single menu open runs the lister command exactly once.
    if (c.output) {
        EXPECT_EQ(eventsStartingWith(platform, "shell "),
                  std::vector<std::string>{"shell " + listerCommand()});
    }
}

// The lines are sorted, and the earliest becomes the next-run title. The rest follow the
// "Upcoming" header and a separator. Stamps sort by their date, so "12/31/25" comes before
// "03/08/26". Undated lines go last. Empty or non-UTF-8 output counts as no schedule and disables
// both Do Not Disturb items.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScheduleListing,
    ::testing::Values(
        ListingCase{"noLister", nullptr, "No backups scheduled", "none", false},
        ListingCase{"printsNothing", "", "No backups scheduled", "none", false},
        ListingCase{"oneLine", "2026-03-06 02:00\n", "2026-03-06 02:00", "Upcoming backups|-",
                    true},
        ListingCase{"tenLines",
                    "d1 02:00\nd2 02:00\nd3 02:00\nd4 02:00\nd5 02:00\nd6 02:00\nd7 02:00\n"
                    "d8 02:00\nd9 02:00\nd10 02:00\n",
                    "d1 02:00",
                    "Upcoming backups|-|d2 02:00|d3 02:00|d4 02:00|d5 02:00|d6 02:00|d7 02:00|"
                    "d8 02:00|d9 02:00|d10 02:00",
                    true},
        // Without a last line end the last run is not listed.
        ListingCase{"noLastLineEnd", "a 1\nb 2\nc 3", "a 1", "Upcoming backups|-|b 2", true},
        ListingCase{"notUtf8", "\xff\n", "No backups scheduled", "none", false},
        // The lister's order is not the dates' order: the runs are shown by date.
        ListingCase{"byDate",
                    "2026-03-08 03:00\n2026-03-06 02:00\n2026-03-07 02:00\n2026-03-06 01:30\n",
                    "2026-03-06 01:30",
                    "Upcoming backups|-|2026-03-06 02:00|2026-03-07 02:00|2026-03-08 03:00", true},
        ListingCase{"stampsByDateAcrossTheYear", "03/08/26 03:00\n12/31/25 23:00\n",
                    "12/31/25 23:00", "Upcoming backups|-|03/08/26 03:00", true},
        ListingCase{"undatedAfterTheDated", "2026-03-07 02:00\nmanual\n2026-03-06 02:00\n",
                    "2026-03-06 02:00", "Upcoming backups|-|2026-03-07 02:00|manual", true}),
    [](const auto& p) { return std::string(p.param.name); });

// With shell answers deferred, the first open shows "No backups scheduled" and Do Not Disturb
// stays disabled. Five seconds of refreshes start no second listing. The answer fills the title
// and the submenu, enables Do Not Disturb and puts the next run in the tooltip.
TEST_F(StatusMenuTest, TheMenuOpensWithTheLastListingAndTakesTheAnswerWhenItComes) {
    installLister("a 1\nb 2\n");
    platform.deferShellCommands = true;
    launch();
    openMenu();
    EXPECT_EQ(nextRun().title(), "No backups scheduled");
    EXPECT_FALSE(item(kDoNotDisturbTag).isEnabled());
    // The refreshes while it runs start no second listing.
    platform.advance(5s);
    EXPECT_EQ(eventsStartingWith(platform, "shell ").size(), 1u);
    platform.answerShellCommands();
    EXPECT_EQ(nextRun().title(), "a 1");
    EXPECT_EQ(upcoming(), "Upcoming backups|-|b 2");
    EXPECT_TRUE(item(kDoNotDisturbTag).isEnabled());
    EXPECT_NE(platform.statusItem->toolTip.find("a 1"), std::string::npos);

    // Until the next answer the menu keeps showing the last listing.
    platform.shellOutputs[listerCommand()] = "c 3\n";
    // Two seconds of open-menu refreshes start a new listing; the old one stays shown until it is
    // answered.
    platform.advance(2s);
    EXPECT_EQ(platform.pendingShellCommands(), 1);
    EXPECT_EQ(nextRun().title(), "a 1");
    platform.answerShellCommands();
    EXPECT_EQ(nextRun().title(), "c 3");
    EXPECT_EQ(upcoming(), "Upcoming backups|-");

    // A pause that began while the lister ran keeps the next-run item.
    platform.advance(2s);
    // The paused marker appears after the listing started, so the answer is checked against it on
    // arrival and dropped.
    write(paths.pausedMarker(), "");
    nextRun().setTitle("held");
    platform.answerShellCommands();
    EXPECT_EQ(nextRun().title(), "held");

    // A controller that goes away gives up the listing it started.
    ::unlink(paths.pausedMarker().c_str());
    platform.advance(2s);
    EXPECT_EQ(platform.pendingShellCommands(), 1);
    // Destroying the controller cancels the pending listing, so no answer reaches a controller
    // that is gone.
    controller.reset();
    EXPECT_EQ(platform.pendingShellCommands(), 0);
}

// Of 100000 lines, only d1 to d10 are used. Later, twelve entries split by carriage returns keep
// "a" as the next run and b to j as upcoming, dropping k and l. The submenu and its items are
// reused, shown by the same pointers.
TEST_F(StatusMenuTest, OnlyTheFirstTenLinesOfAListingCountAndItsItemsChangeInPlace) {
    std::string many;
    for (int day = 1; day <= 100000; ++day) many += "d" + std::to_string(day) + " 02:00\n";
    installLister(many);
    launch();
    openMenu();
    EXPECT_EQ(nextRun().title(), "d1 02:00");
    EXPECT_EQ(upcoming(),
              "Upcoming backups|-|d2 02:00|d3 02:00|d4 02:00|d5 02:00|d6 02:00|d7 02:00|"
              "d8 02:00|d9 02:00|d10 02:00");

    // Line ends other than line feeds count too; what lies past ten lines is
    // left out.
    const Menu* runs = nextRun().submenu();
    const MenuItem* third = runs->items()[3].get();
    platform.shellOutputs[listerCommand()] = "a\rb\rc\rd\re\rf\rg\rh\ri\rj\rk\rl\n";
    openMenu();
    EXPECT_EQ(nextRun().title(), "a");
    EXPECT_EQ(upcoming(), "Upcoming backups|-|b|c|d|e|f|g|h|i|j");
    EXPECT_EQ(nextRun().submenu(), runs);
    EXPECT_EQ(runs->items()[3].get(), third);
}

// Once the lister is gone, no command runs. The remembered next run stays enabled, and only the
// header and separator remain in its submenu.
TEST_F(StatusMenuTest, ARemovedListerLeavesTheRememberedRunWithoutUpcomingRuns) {
    installLister("a 1\nb 2\n");
    launch();
    openMenu();
    ::unlink(lister().c_str());
    platform.events.clear();
    openMenu();
    EXPECT_TRUE(eventsStartingWith(platform, "shell ").empty());
    EXPECT_EQ(nextRun().title(), "a 1");
    EXPECT_EQ(upcoming(), "Upcoming backups|-");
    EXPECT_TRUE(nextRun().isEnabled());
}

// A paused or snoozed marker skips the listing and leaves the next-run title as it was, for each
// marker in turn.
TEST_F(StatusMenuTest, PausedOrSnoozedLeavesTheNextRunItemToTheSnoozeCheck) {
    installLister("a 1\nb 2\n");
    launch();
    for (const std::string& marker : {paths.pausedMarker(), paths.snoozedMarker()}) {
        write(marker, "");
        nextRun().setTitle("held");
        platform.events.clear();
        openMenu();
        EXPECT_TRUE(eventsStartingWith(platform, "shell ").empty()) << marker;
        EXPECT_EQ(nextRun().title(), "held") << marker;
        ::unlink(marker.c_str());
    }
}

// The lister path is quoted as one single-quoted shell word. Its apostrophe is written as '\'' so
// "it's here" stays one argument.
TEST_F(StatusMenuTest, AListerPathWithShellCharactersStaysOneWord) {
    paths = EnginePaths(root.path() + "/it's here");
    installLister("a 1\n");
    launch();
    openMenu();
    EXPECT_EQ(eventsStartingWith(platform, "shell ").at(0),
              "shell '" + root.path() +
                  "/it'\\''s here/Library/PreferencePanes/Vorlix.prefPane/Contents/Resources/"
                  "cronlist' -s -n10 | /usr/bin/awk '{ print $1, $2 }'");
}

// While idle, the option-key alternate item is shown, enabled and marked alternate with the option
// mask. During a run it is hidden and no longer alternate.
TEST_F(StatusMenuTest, OptionAlternateItemOnlyWhileIdle) {
    launch();
    openMenu();
    const MenuItem& alternate = item(kOptionAlternateTag);
    EXPECT_FALSE(alternate.isHidden());
    EXPECT_TRUE(alternate.isEnabled());
    EXPECT_TRUE(alternate.isAlternate());
    EXPECT_EQ(alternate.keyEquivalentModifierMask(), kOptionKeyMask);

    engine.startRun("daily");
    openMenu();
    EXPECT_TRUE(alternate.isHidden());
    EXPECT_FALSE(alternate.isAlternate());
}

// Details needs a progress log or a last type. History needs the history log. Stop needs an active
// run. Do Not Disturb needs a listing and no run, as the "running" case shows with a lister
// installed. Each case uses a fresh folder and its controller is reset at the end.
TEST_F(StatusMenuTest, EnablingRules) {
    struct Case {
        const char* name;
        bool progressLog, historyLog, running, lastType, listed;
        bool details, history, stop, doNotDisturb;
    };
    for (const Case& c : {
             Case{"nothing", false, false, false, false, false, false, false, false, false},
             Case{"idleWithHistory", false, true, false, true, true, true, true, false, true},
             Case{"running", true, false, true, false, true, true, false, true, false},
             Case{"progressLogOnly", true, false, false, false, false, true, false, false, false},
         }) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        paths = EnginePaths(folder.path());
        vxsim::Engine world(folder.path());
        world.prepare();
        if (c.listed) installLister("a 1\n");
        if (c.lastType) world.finishRun("daily", vxsim::Outcome::Success, kFifthOfMarch0907);
        ::unlink(world.historyLog().c_str());
        if (c.historyLog) write(world.historyLog(), "a SUCCESS\n");
        if (c.running) world.startRun("weekly");
        if (c.progressLog) write(paths.progressLog(), "");
        launch();
        openMenu();
        EXPECT_EQ(itemWithAction(Action::ShowDetails).isEnabled(), c.details);
        EXPECT_EQ(itemWithAction(Action::ShowHistory).isEnabled(), c.history);
        EXPECT_EQ(itemWithAction(Action::AbortBackup).isEnabled(), c.stop);
        EXPECT_EQ(item(kDoNotDisturbTag).isEnabled(), c.doNotDisturb);
        EXPECT_EQ(doNotDisturbForItem().isEnabled(), c.doNotDisturb);
        EXPECT_TRUE(itemWithAction(Action::OpenVX).isEnabled());
        EXPECT_TRUE(itemWithAction(Action::Quit).isEnabled());
        for (const auto& duration : controller->doNotDisturbMenu->items())
            EXPECT_TRUE(duration->isEnabled());
        controller.reset();
    }
}

// With no run and no last type, both commands open nothing. During a run, details opens the
// progress log. After the run, details opens the monthly run log and history opens the history
// log, both through the LogViewer default. A missing run log opens nothing.
TEST_F(StatusMenuTest, ShowDetailsDuringAndAfterARunAndShowHistory) {
    launch();
    controller->showDetails(nullptr);
    controller->showHistory(nullptr);
    EXPECT_TRUE(eventsStartingWith(platform, "open ").empty());

    engine.startRun("monthly");
    platform.advance(2s);
    controller->showDetails(nullptr);
    EXPECT_EQ(platform.events.back(), "open " + paths.progressLog());

    engine.finishRun("monthly", vxsim::Outcome::Success, kFifthOfMarch0907);
    platform.advance(2s);
    platform.stringDefaults["LogViewer"] = "/usr/bin/logviewer";
    controller->showDetails(nullptr);
    EXPECT_EQ(platform.events.back(),
              "open " + paths.runLog(BackupType::Monthly) + " with /usr/bin/logviewer");
    controller->showHistory(nullptr);
    EXPECT_EQ(platform.events.back(), "open " + paths.historyLog() + " with /usr/bin/logviewer");

    ::unlink(paths.runLog(BackupType::Monthly).c_str());
    platform.events.clear();
    controller->showDetails(nullptr);
    EXPECT_TRUE(platform.events.empty());
}

// When idle, stop shows no alert. Answer 0 (Continue) only beeps, activates and shows the alert.
// Answer 1 (Stop) starts the abort tool with its flag.
TEST_F(StatusMenuTest, StopAsksFirstAndOnlyStopStartsTheAbortTool) {
    platform.strings.insert({{"StopBackupTitle", "Stop the backup?"},
                             {"BackupInProgress", "A backup is in progress."},
                             {"AreYouSure", "Stop it?"},
                             {"Continue", "Continue"},
                             {"Stop", "Stop"}});
    launch();
    controller->abortBackup(nullptr);
    EXPECT_TRUE(platform.alerts.empty());

    engine.startRun("daily");
    platform.advance(2s);
    platform.alertAnswers = {0, 1};
    platform.events.clear();
    controller->abortBackup(nullptr);  // Continue
    EXPECT_EQ(platform.events,
              (std::vector<std::string>{"beep", "activate", "alert A backup is in progress."}));
    controller->abortBackup(nullptr);  // Stop
    EXPECT_EQ(eventsStartingWith(platform, "start "),
              std::vector<std::string>{"start " + paths.paneTool("abort_backup") + " --Vorlix"});

    ASSERT_EQ(platform.alerts.size(), 2u);
    const Alert& alert = platform.alerts[0];
    EXPECT_EQ(alert.title, "Stop the backup?");
    EXPECT_EQ(alert.informativeText, "Stop it?");
    EXPECT_EQ(alert.buttonTitles, (std::vector<std::string>{"Continue", "Stop"}));
    EXPECT_EQ(alert.alertStyle, AlertStyle::Warning);
}

// The alert asks about one run: it goes away with that run, and its Stop
// starts the abort tool only while a run goes on.
TEST_F(StatusMenuTest, TheStopAlertEndsWithItsRunAndStopNeedsARun) {
    struct Case {
        const char* name;
        std::function<void()> whileOpen;
        bool dismissed;
    };
    const Case cases[] = {
        {"runEndsWhileOpen",
         [this] {
             // The run ends at the current clock time and a tick sees it while the alert is open.
             engine.finishRun("daily", vxsim::Outcome::Success, Clock::to_time_t(platform.now()));
             platform.advance(2s);
         },
         true},
        // Gone between the last tick and the click: no tick has seen it yet.
        {"runEndsJustBeforeTheClick", [this] { ::unlink(engine.pidFile("daily").c_str()); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        launch();
        engine.startRun("daily");
        platform.advance(2s);
        platform.events.clear();
        platform.whileAlertOpen = c.whileOpen;
        platform.alertAnswers = {1};  // Stop, once the alert is still there to answer
        controller->abortBackup(nullptr);
        // Cleared so the next round does not run this case's action.
        platform.whileAlertOpen = nullptr;
        // Only a tick that ends the run dismisses the alert. A run that ended unseen is still
        // caught when Stop is clicked, so no tool starts.
        EXPECT_EQ(!eventsStartingWith(platform, "alert-dismissed").empty(), c.dismissed);
        EXPECT_TRUE(eventsStartingWith(platform, "start ").empty());
    }
    // While the run goes on, Stop starts the tool.
    launch();
    engine.startRun("daily");
    platform.advance(2s);
    // Two ticks pass while the alert is open and the run goes on, so Stop still starts the tool.
    platform.whileAlertOpen = [this] { platform.advance(4s); };
    platform.alertAnswers = {1};
    platform.events.clear();
    controller->abortBackup(nullptr);
    EXPECT_TRUE(eventsStartingWith(platform, "alert-dismissed").empty());
    EXPECT_EQ(eventsStartingWith(platform, "start ").size(), 1u);
}

TEST_F(StatusMenuTest, MenuItemsSendTheirActions) {
    launch();
    controller->performAction(itemWithAction(Action::OpenVX));
    EXPECT_EQ(platform.events.back(), "open " + paths.preferencePane());
    // The alternate item writes the access request file.
    controller->performAction(item(kOptionAlternateTag));
    EXPECT_TRUE(exists(paths.accessRequest()));
    controller->performAction(itemWithAction(Action::Quit));
    EXPECT_EQ(platform.events.back(), "terminate");
}

TEST_F(StatusMenuTest, TheControllerIsTheDelegateOfBothMenusOnly) {
    installLister("a 1\nb 2\n");
    launch();
    openMenu();
    EXPECT_EQ(controller->theMenu->delegate(), controller.get());
    EXPECT_EQ(controller->doNotDisturbMenu->delegate(), controller.get());
    // The upcoming-runs submenu has no delegate, so opening it triggers no refresh.
    EXPECT_EQ(nextRun().submenu()->delegate(), nullptr);
}

}  // namespace
}  // namespace vx::test
