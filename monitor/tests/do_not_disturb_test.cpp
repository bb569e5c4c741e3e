// Do Not Disturb periods and the daily snooze window, on the virtual clock.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>

#include "monitor_fixture.h"

namespace vx::test {
namespace {

// Adds helpers over MonitorTest that read the controller's Do Not Disturb items and the paused
// marker. The constructor fills the strings, so titles and notices compare as plain text.
class DoNotDisturbTest : public MonitorTest {
  protected:
    DoNotDisturbTest() {
        // Every expected title below is one of these prefixes followed by its text, for example
        // "Resting: " and a countdown of HH:MM:SS, so changing a prefix changes every expectation.
        platform.strings.insert({{"Resting", "Resting: "},
                                 {"Snoozed", "Snoozed until "},
                                 {"NoneScheduled", "No backups scheduled"}});
    }

    MenuItem& doNotDisturbItem() const {
        return *controller->theMenu->itemWithTag(kDoNotDisturbTag);
    }
    MenuItem& duration(int hours) const {
        // The items of the durations submenu are tagged with their number of hours, so duration(5)
        // is the five-hour choice.
        return *controller->doNotDisturbMenu->itemWithTag(hours);
    }
    std::string nextRunTitle() const { return controller->nextScheduledMenuItem->title(); }
    // Tags of the duration items that are on.
    std::vector<int> ticked() const {
        std::vector<int> tags;
        // Only tags 1 to 8 are looked at. A stored 9 therefore ticks nothing, while a stored 8
        // ticks the last item.
        for (int hours = 1; hours <= 8; ++hours)
            if (duration(hours).state() == ItemState::On) tags.push_back(hours);
        return tags;
    }
    // Checks the marker file on disk rather than controller state, which is what the engine itself
    // would see.
    bool paused() const { return exists(paths.pausedMarker()); }
};

TEST_F(DoNotDisturbTest, APeriodCountsDownFromJustBelowItsLengthAndEndsByItsTimer) {
    launch();
    controller->doNotDisturb(nullptr);  // the stored duration: absent, so 2 hours
    EXPECT_EQ(doNotDisturbItem().state(), ItemState::On);
    EXPECT_TRUE(paused());
    // The marker is written empty, so its content cannot hold the countdown. A marker with no
    // timer behind it shows zeros, as a later test checks.
    EXPECT_EQ(contents(paths.pausedMarker()), "");

    platform.advance(1ms);  // nothing shows the full length, not even right away
    // Called directly so the title is refreshed at 1 ms in, without waiting for a tick. With
    // 1:59:59.999 left, whole seconds are rounded down to 01:59:59.
    controller->checkSnoozeSchedule();
    EXPECT_EQ(nextRunTitle(), "Resting: 01:59:59");
    EXPECT_FALSE(controller->nextScheduledMenuItem->isEnabled());
    EXPECT_EQ(controller->nextScheduledMenuItem->submenu(), nullptr);

    platform.advance(2s);  // the idle tick's check
    EXPECT_EQ(nextRunTitle(), "Resting: 01:59:58");
    platform.advance(1h + 59min + 50s);
    // 1:59:52 has gone by in total, which leaves 8 seconds.
    EXPECT_EQ(nextRunTitle(), "Resting: 00:00:08");

    // The period's own timer fires at the two-hour mark. It unticks the item, removes the marker
    // and clears the controller's timer.
    platform.advance(8s);
    EXPECT_EQ(doNotDisturbItem().state(), ItemState::Off);
    EXPECT_FALSE(paused());
    EXPECT_FALSE(controller->doNotDisturbTimer);
}

TEST_F(DoNotDisturbTest, ChoosingADurationRestartsThePeriodAndStoresIt) {
    launch();
    // Choosing a duration starts a period of that length at once; 30 minutes into one hour, 30
    // minutes are left.
    controller->updateDoNotDisturbMenu(&duration(1));
    platform.advance(30min);
    EXPECT_EQ(nextRunTitle(), "Resting: 00:30:00");

    // A second choice made while a period runs starts over from the new length. It does not keep
    // what was left of the first period.
    controller->updateDoNotDisturbMenu(&duration(5));
    EXPECT_EQ(ticked(), std::vector<int>{5});
    EXPECT_EQ(platform.defaults["DoNotDisturbDuration"], 5);
    platform.advance(2s);
    EXPECT_EQ(nextRunTitle(), "Resting: 04:59:58");
    // With exactly three timers, the first period's timer was replaced and not added to.
    EXPECT_EQ(platform.validTimerCount(), 3);  // idle polling, watchdog, one period

    // The item starts the chosen duration from then on.
    controller->doNotDisturb(nullptr);
    // The first click ends the running period. The second click starts a new one from the stored
    // five hours.
    EXPECT_FALSE(paused());
    controller->doNotDisturb(nullptr);
    EXPECT_EQ(controller->doNotDisturbTimer->fireDate() - platform.now(), std::chrono::hours(5));
}

TEST_F(DoNotDisturbTest, TheItemEndsARunningPeriod) {
    launch();
    controller->updateDoNotDisturbMenu(&duration(3));
    controller->doNotDisturb(nullptr);
    EXPECT_EQ(doNotDisturbItem().state(), ItemState::Off);
    EXPECT_FALSE(paused());
    EXPECT_FALSE(controller->doNotDisturbTimer);
    // This goes well past the three-hour mark, and nothing restarts once the item has ended the
    // period.
    platform.advance(4h);
    EXPECT_EQ(doNotDisturbItem().state(), ItemState::Off);
}

// Ways the "paused" marker cannot be written, and the reason the notice gives.
struct UnwritableMarker {
    const char* name;
    // The effective user under which the case can be built and still means what it tests.
    enum { AnyUser, RootOnly, NotRoot } madeBy;
    // Breaks the folder or the marker's name after launch, while the monitor is running.
    void (*make)(const EnginePaths&);
    // Builds the notice's expected informative text from the engine paths.
    std::string (*why)(const EnginePaths&);
};

const UnwritableMarker kUnwritableMarkers[] = {
    {"noWorkFolder", UnwritableMarker::AnyUser,
     [](const EnginePaths& p) { std::filesystem::remove_all(p.workFolder()); },
     [](const EnginePaths& p) { return "folder " + p.workFolder() + " unusable"; }},
    {"nameTakenByAFolder", UnwritableMarker::AnyUser,
     [](const EnginePaths& p) { std::filesystem::create_directory(p.pausedMarker()); },
     [](const EnginePaths& p) { return p.pausedMarker() + " taken"; }},
    // The folder is another user's (root ignores the folder's rights, but
    // the monitor does not write in a folder it cannot trust).
    {"folderOfAnotherUser", UnwritableMarker::RootOnly,
     [](const EnginePaths& p) { ASSERT_EQ(::chown(p.workFolder().c_str(), 65534, 65534), 0); },
     [](const EnginePaths& p) { return "folder " + p.workFolder() + " unusable"; }},
    {"folderNotWritable", UnwritableMarker::NotRoot,
     [](const EnginePaths& p) { ASSERT_EQ(::chmod(p.workFolder().c_str(), 0555), 0); },
     [](const EnginePaths& p) { return p.pausedMarker() + ": Permission denied"; }},
};

class UnwritablePausedMarker : public DoNotDisturbTest,
                               public ::testing::WithParamInterface<UnwritableMarker> {
  protected:
    // Gives the folder back its write rights after a case that made it 0555.
    ~UnwritablePausedMarker() override { ::chmod(paths.workFolder().c_str(), 0755); }
};

// Nothing pauses: the item stays unticked, no countdown shows, and one
// notice a click says why.
TEST_P(UnwritablePausedMarker, TicksNothingAndSaysWhy) {
    const UnwritableMarker& c = GetParam();
    // Root writes through 0555, so the case would not fail.
    if (c.madeBy == UnwritableMarker::NotRoot && ::geteuid() == 0)
        GTEST_SKIP() << "root may write in any folder";
    if (c.madeBy == UnwritableMarker::RootOnly && ::geteuid() != 0)
        GTEST_SKIP() << "only root can give a folder to another user";
    // %1 and %2 are filled with the path and the system's reason. In the last case this gives
    // "<marker>: Permission denied".
    platform.strings.insert({{"PauseFailed", "Backups could not be paused"},
                             {"MarkerFolderUnusable", "folder %1 unusable"},
                             {"MarkerNameTaken", "%1 taken"},
                             {"MarkerWriteFailed", "%1: %2"}});
    launch();
    c.make(paths);
    // Two clicks: each failed click adds exactly one notice, so a repeated failure is still said.
    for (int click = 1; click <= 2; ++click) {
        controller->doNotDisturb(nullptr);
        EXPECT_EQ(doNotDisturbItem().state(), ItemState::Off);
        EXPECT_FALSE(controller->doNotDisturbTimer);
        ASSERT_EQ(notices().size(), static_cast<std::size_t>(click));
        EXPECT_EQ(notices().back(), "notify Backups could not be paused");
        EXPECT_EQ(platform.delivered.back().informativeText, c.why(paths));
        // Lets the idle tick run so it refreshes the title, which must show no countdown.
        platform.advance(2s);
        EXPECT_EQ(nextRunTitle(), "No backups scheduled");  // no countdown
    }
    // A duration chosen while a period runs: the marker is gone, and so is the period.
    std::filesystem::create_directories(paths.workFolder());
    ::chmod(paths.workFolder().c_str(), 0755);
    if (::geteuid() == 0) {
        // Gives the folder back to root after the case that handed it to another user, so the
        // monitor trusts it again.
        ASSERT_EQ(::chown(paths.workFolder().c_str(), 0, 0), 0);
    }
    // Also removes the empty directory that the name-taken case left at the marker's path.
    std::filesystem::remove(paths.pausedMarker());
    controller->doNotDisturb(nullptr);
    ASSERT_EQ(doNotDisturbItem().state(), ItemState::On);
    ::unlink(paths.pausedMarker().c_str());
    c.make(paths);
    // Choosing a duration has to write a new marker. When that fails, the period that was running
    // ends as well, and this gives the third notice.
    controller->updateDoNotDisturbMenu(&duration(4));
    EXPECT_EQ(doNotDisturbItem().state(), ItemState::Off);
    EXPECT_FALSE(controller->doNotDisturbTimer);
    EXPECT_EQ(notices().size(), 3u);
}

INSTANTIATE_TEST_SUITE_P(Cases, UnwritablePausedMarker, ::testing::ValuesIn(kUnwritableMarkers),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(DoNotDisturbTest, ATickedItemAlwaysUnticksAndAVanishedMarkerEndsThePeriod) {
    launch();
    // The marker is gone before the next check: a click still ends the period.
    controller->doNotDisturb(nullptr);
    ::unlink(paths.pausedMarker().c_str());
    // The marker is already gone, yet the ticked item still ends the period and clears its timer.
    controller->doNotDisturb(nullptr);
    EXPECT_EQ(doNotDisturbItem().state(), ItemState::Off);
    EXPECT_FALSE(controller->doNotDisturbTimer);
    EXPECT_FALSE(paused());

    // Something not the user's takes the marker's place: the engine pauses
    // no more, and the next check says so.
    controller->doNotDisturb(nullptr);
    platform.advance(2s);
    ASSERT_EQ(nextRunTitle(), "Resting: 01:59:58");
    ::unlink(paths.pausedMarker().c_str());
    // A directory now stands at the marker's path, and the next tick ends the period without any
    // notice.
    std::filesystem::create_directory(paths.pausedMarker());
    platform.advance(2s);
    EXPECT_EQ(doNotDisturbItem().state(), ItemState::Off);
    EXPECT_FALSE(controller->doNotDisturbTimer);
    EXPECT_EQ(platform.statusItem->toolTip.find("Resting"), std::string::npos);
    EXPECT_TRUE(notices().empty());
}

TEST_F(DoNotDisturbTest, StoredDurationTicksItsItemAndTheItemStartsIt) {
    struct Case {
        std::optional<std::int64_t> stored;
        std::vector<int> ticked;
        std::chrono::hours started;
    };
    // Stored values outside 1 to 8, or zero, all start two hours. Zero ticks the two-hour item
    // like an absent value does, while 9 and -1 tick no item.
    for (const Case& c : {Case{std::nullopt, {2}, 2h}, Case{0, {2}, 2h}, Case{9, {}, 2h},
                          Case{-1, {}, 2h}, Case{8, {8}, 8h}, Case{1, {1}, 1h}}) {
        SCOPED_TRACE(c.stored ? std::to_string(*c.stored) : "absent");
        // Cleared on every pass so an earlier case's stored value does not leak into the next
        // launch.
        platform.defaults.clear();
        if (c.stored) platform.defaults["DoNotDisturbDuration"] = *c.stored;
        launch();
        EXPECT_EQ(ticked(), c.ticked);
        controller->doNotDisturb(nullptr);
        EXPECT_EQ(controller->doNotDisturbTimer->fireDate() - platform.now(), c.started);
        // Ends the period so the next case starts without one.
        controller->doNotDisturb(nullptr);
    }
}

TEST_F(DoNotDisturbTest, AForeignPausedMarkerShowsZerosAndATimerWithoutItsMarkerEndsThePeriod) {
    launch();
    // The test writes the marker itself, so the controller has no timer for it, and the title
    // shows 00:00:00.
    write(paths.pausedMarker(), "");
    platform.advance(2s);
    EXPECT_EQ(nextRunTitle(), "Resting: 00:00:00");

    // A period whose marker is gone when its timer fires ends all the same.
    ::unlink(paths.pausedMarker().c_str());
    controller->setDoNotDisturbTimer(1);
    // Setting the timer directly starts a period and ticks the item.
    EXPECT_EQ(doNotDisturbItem().state(), ItemState::On);
    ::unlink(paths.pausedMarker().c_str());
    // A copy is kept because ending the period drops the controller's own reference to the timer,
    // as the last check shows.
    const auto timer = controller->doNotDisturbTimer;
    timer->fire();
    EXPECT_EQ(doNotDisturbItem().state(), ItemState::Off);
    EXPECT_FALSE(paused());
    EXPECT_FALSE(controller->doNotDisturbTimer);
}

// A period lasts its hours of real time, however the computer sleeps or the
// clock is set; the countdown only goes down.
TEST_F(DoNotDisturbTest, APeriodLastsItsHoursAcrossASleepOrAClockChange) {
    struct Case {
        const char* name;
        std::function<void(FakePlatform&)> step;
        std::chrono::seconds left;  // of the 2 hours, one hour in and after the step
    };
    // Sleep counts as time gone by: 30 minutes asleep leaves 30 of the remaining 60. Moving the
    // clock either way leaves the hour untouched, and a 3-hour sleep ends the period at the next
    // check.
    for (const Case& c : {Case{"sleep", [](FakePlatform& p) { p.sleep(30min); }, 30min},
                          Case{"clockForward", [](FakePlatform& p) { p.setClockBy(30min); }, 1h},
                          Case{"clockBack", [](FakePlatform& p) { p.setClockBy(-30min); }, 1h},
                          Case{"sleepPastTheEnd", [](FakePlatform& p) { p.sleep(3h); }, 0s}}) {
        SCOPED_TRACE(c.name);
        launch();
        controller->doNotDisturb(nullptr);  // 2 hours
        platform.advance(1h);
        c.step(platform);
        controller->checkSnoozeSchedule();
        // At zero the check itself has already ended the period, so there is no countdown left to
        // follow.
        if (c.left == 0s) {
            EXPECT_FALSE(paused());
            EXPECT_EQ(doNotDisturbItem().state(), ItemState::Off);
            continue;
        }
        std::string before = nextRunTitle();
        EXPECT_EQ(before, "Resting: " + std::string(c.left == 1h ? "01:00:00" : "00:30:00"));
        // Checked every 2 seconds until the end: it never goes up.
        for (auto left = c.left; left > 2s; left -= 2s) {
            platform.advance(2s);
            EXPECT_LT(nextRunTitle(), before);
            before = nextRunTitle();
        }
        // The period is still on with 2 seconds left, and the next tick ends it.
        EXPECT_TRUE(paused());
        platform.advance(2s);
        EXPECT_FALSE(paused());
        EXPECT_EQ(doNotDisturbItem().state(), ItemState::Off);
    }
}

TEST(FakeTimer, AOneShotTimerThatFiredKeepsTheDateItFiredAt) {
    FakePlatform platform;
    const TimePoint start = platform.now();
    // A one-shot timer of 60 seconds. Once it has fired at start+1min, it stays invalid and keeps
    // that date even at 2 minutes.
    auto timer = platform.scheduledTimer(60, false, RunLoopMode::Common, [] {});
    platform.advance(2min);
    EXPECT_FALSE(timer->isValid());
    EXPECT_EQ(timer->fireDate(), start + 1min);

    auto byHand = platform.scheduledTimer(60, false, RunLoopMode::Common, [] {});
    platform.advance(10s);
    // Firing the timer by hand before its time moves its fire date to the moment it fired.
    byHand->fire();
    EXPECT_EQ(byHand->fireDate(), platform.now());
}

// Snooze window: the clock at a given hour and minute of the next day.
class SnoozeTest : public DoNotDisturbTest {
  protected:
    // Launches the monitor at h:m (UTC, the fake's time zone); its first
    // idle tick makes the first snooze check.
    void launchAt(int hour, int minute) {
        const auto now = platform.localTime(platform.now());
        const int from = now.hour * 60 + now.minute;
        int to = hour * 60 + minute;
        if (to <= from) to += 24 * 60;
        // Worked example: at 21:30:15 with a target of 22:00, from is 1290 and to is 1320.
        // Advancing 30 min less 15 s gives exactly 22:00:00. A target at or before now falls on
        // the next day, so the same minute means 24 hours ahead.
        platform.advance(std::chrono::minutes(to - from) - std::chrono::seconds(now.second));
        launch();
    }
    bool snoozed() const { return exists(paths.snoozedMarker()); }
};

struct WindowCase {
    const char* name;
    PreferenceDomain preferences;
    int hour, minute;
    bool inside;
    // The expected marker content and title suffix, which stays empty where the window does not
    // hold.
    const char* marker;
};

class SnoozeWindow : public SnoozeTest, public ::testing::WithParamInterface<WindowCase> {};

TEST_P(SnoozeWindow, MarkerAndTitleInsideOnly) {
    const WindowCase& c = GetParam();
    platform.preferences = c.preferences;
    // A leftover marker is planted first. Outside the window the monitor must remove it, and
    // inside it must overwrite it with the end time.
    write(paths.snoozedMarker(), "leftover");
    launchAt(c.hour, c.minute);
    EXPECT_EQ(snoozed(), c.inside);
    if (c.inside) {
        EXPECT_EQ(contents(paths.snoozedMarker()), c.marker);
        EXPECT_EQ(nextRunTitle(), std::string("Snoozed until ") + c.marker);
        EXPECT_FALSE(controller->nextScheduledMenuItem->isEnabled());
    } else {
        EXPECT_EQ(nextRunTitle(), "No backups scheduled");
    }
}

// With these preferences the window runs from 22:00 up to, but not including, 7:00. The cases
// below check it one minute on either side.
const PreferenceDomain kDefaults{{{"Repeating", "true"}, {"SnoozeEnabled", "true"}}};
const PreferenceDomain kOneToFive{
    {{"Repeating", "true"}, {"SnoozeEnabled", "true"}, {"SnoozeBegin", "1"}, {"SnoozeEnd", "5"}}};
// With begin equal to end the window is empty, and no snooze happens even at that hour.
const PreferenceDomain kBeginIsEnd{
    {{"Repeating", "true"}, {"SnoozeEnabled", "true"}, {"SnoozeBegin", "3"}, {"SnoozeEnd", "3"}}};
const PreferenceDomain kNotRepeating{{{"Repeating", "false"}, {"SnoozeEnabled", "true"}}};
// Without "Repeating", snooze stays off even though it is enabled.
const PreferenceDomain kEnabledOnly{{{"SnoozeEnabled", "true"}}};

INSTANTIATE_TEST_SUITE_P(
    Cases, SnoozeWindow,
    ::testing::Values(WindowCase{"defaultsAt2159", kDefaults, 21, 59, false, ""},
                      WindowCase{"defaultsAt2200", kDefaults, 22, 0, true, "7:00"},
                      WindowCase{"defaultsAt0659", kDefaults, 6, 59, true, "7:00"},
                      WindowCase{"defaultsAt0700", kDefaults, 7, 0, false, ""},
                      WindowCase{"oneToFiveAt0059", kOneToFive, 0, 59, false, ""},
                      WindowCase{"oneToFiveAt0100", kOneToFive, 1, 0, true, "5:00"},
                      WindowCase{"oneToFiveAt0459", kOneToFive, 4, 59, true, "5:00"},
                      WindowCase{"oneToFiveAt0500", kOneToFive, 5, 0, false, ""},
                      WindowCase{"beginIsEnd", kBeginIsEnd, 3, 0, false, ""},
                      WindowCase{"notRepeating", kNotRepeating, 23, 0, false, ""},
                      WindowCase{"repeatingAbsent", kEnabledOnly, 23, 0, false, ""}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(SnoozeTest, TheWindowEndsAtItsEndHour) {
    platform.preferences = kDefaults;
    launchAt(6, 59);
    EXPECT_TRUE(snoozed());
    // At 7:00 the window has ended and the marker is removed.
    platform.advance(60s);
    EXPECT_FALSE(snoozed());
}

TEST_F(SnoozeTest, APeriodInsideTheWindowTakesPrecedenceAndKeepsTheSnoozeMarker) {
    platform.preferences = kDefaults;
    launchAt(5, 0);
    // Starting at 5:00, the three-hour period runs until 8:00, well past the window's end at 7:00.
    controller->updateDoNotDisturbMenu(&duration(3));
    platform.advance(2s);
    EXPECT_EQ(nextRunTitle(), "Resting: 02:59:58");
    EXPECT_TRUE(snoozed());

    // 07:00 passes while the period runs: the marker stays until the period ends.
    platform.advance(2h + 59min);
    EXPECT_TRUE(snoozed());
    // By 8:01:02 the period has ended, and the snooze marker goes with it.
    platform.advance(2min);
    EXPECT_FALSE(paused());
    EXPECT_FALSE(snoozed());
}

// The window shows only a marker that was written; a marker that cannot
// be written is said once for as long as the same reason lasts.
TEST_F(SnoozeTest, AMarkerThatCannotBeWrittenIsNotShownAndSaidOnce) {
    platform.strings.insert({{"PauseFailed", "Backups could not be paused"},
                             {"MarkerNameTaken", "%1 taken"},
                             {"MarkerWriteFailed", "%1: %2"}});
    platform.preferences = kDefaults;
    // A directory at the marker's path makes writing it fail from the first check on.
    std::filesystem::create_directories(paths.snoozedMarker());
    launchAt(23, 0);
    EXPECT_EQ(nextRunTitle(), "No backups scheduled");
    // Several ticks pass in 10 seconds, but the same reason is said only once.
    platform.advance(10s);
    ASSERT_EQ(notices(), std::vector<std::string>{"notify Backups could not be paused"});
    EXPECT_EQ(platform.delivered.back().informativeText, paths.snoozedMarker() + " taken");
    EXPECT_EQ(platform.statusItem->toolTip.find("Snoozed"), std::string::npos);

    std::filesystem::remove(paths.snoozedMarker());
    platform.advance(2s);
    // Once the path is free, the next tick writes the marker and the window shows again.
    EXPECT_EQ(nextRunTitle(), "Snoozed until 7:00");

    // A full disk, or a file size limit: the new end time cannot be written.
    platform.preferences.values["SnoozeEnd"] = "6";
    rlimit before{};
    ::getrlimit(RLIMIT_FSIZE, &before);
    // SIGXFSZ is ignored, because otherwise writing past RLIMIT_FSIZE would kill the test process.
    // A soft limit of 0 makes the write fail with EFBIG instead.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit none = before;
    none.rlim_cur = 0;
    ::setrlimit(RLIMIT_FSIZE, &none);
    platform.advance(4s);
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);
    // The reason has changed, so a second notice is given.
    ASSERT_EQ(notices().size(), 2u);
    EXPECT_EQ(platform.delivered.back().informativeText,
              paths.snoozedMarker() + ": " + std::strerror(EFBIG));
    EXPECT_EQ(contents(paths.snoozedMarker()), "7:00");  // whole, as the engine had it
}

TEST_F(SnoozeTest, ShowInMenuBarHidesAndShowsTheStatusItem) {
    launchAt(12, 0);
    EXPECT_TRUE(platform.statusItem->visible);
    platform.preferences.values["ShowInMenuBar"] = "false";
    platform.advance(2s);
    EXPECT_FALSE(platform.statusItem->visible);
    platform.preferences.values["ShowInMenuBar"] = "true";
    platform.advance(2s);
    EXPECT_TRUE(platform.statusItem->visible);
    platform.preferences.values["ShowInMenuBar"] = "false";
    platform.advance(2s);
    // With the key absent, the status item shows again.
    platform.preferences.values.erase("ShowInMenuBar");
    platform.advance(2s);
    EXPECT_TRUE(platform.statusItem->visible);
}

}  // namespace
}  // namespace vx::test
