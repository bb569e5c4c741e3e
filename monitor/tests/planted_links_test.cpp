// The work folder lies in /tmp, where anyone can plant a symbolic link under a
// marker's name. The monitor must never write through one.
#include <unistd.h>

#include <filesystem>

#include "monitor_fixture.h"

namespace vx::test {
namespace {

namespace fs = std::filesystem;

class PlantedLinks : public MonitorTest {
  protected:
    // Plants a link to a canary file outside the work folder under the marker's name.
    void plant(const std::string& marker) {
        const std::string canary = root.path() + "/canary-" + fs::path(marker).filename().string();
        write(canary, "precious");
        fs::create_directories(fs::path(marker).parent_path());
        fs::create_symlink(canary, marker);
        canaries.push_back(canary);
    }
    void expectCanariesUntouched() {
        for (const auto& canary : canaries) EXPECT_EQ(contents(canary), "precious") << canary;
    }
    std::vector<std::string> canaries;
};

TEST_F(PlantedLinks, ThePercentMarkerIsNotWrittenThroughALink) {
    launch();
    engine.startRun("daily");
    engine.setStatus("CopyingStatus");
    engine.beginItem("Macintosh HD", 1, 1);
    plant(paths.percentFile());
    engine.transferFile("a", 25, 100);
    platform.advance(6s);
    EXPECT_EQ(statusTitle(), "75% - Copying files");  // the tick went on
    expectCanariesUntouched();
    EXPECT_TRUE(fs::is_symlink(paths.percentFile()));
    engine.finishRun("daily", vxsim::Outcome::Success, Clock::to_time_t(platform.now()));
    platform.advance(3s);
    expectCanariesUntouched();  // the clean-up removes the link, not its target
}

TEST_F(PlantedLinks, TheOtherMarkersAreNotWrittenThroughALink) {
    // Inside the default snooze window (22:00 to 07:00), so that the snooze
    // check writes its marker too.
    platform.preferences = PreferenceDomain{{{"Repeating", "true"}, {"SnoozeEnabled", "true"}}};
    const auto now = platform.localTime(platform.now());
    platform.advance(std::chrono::hours((23 - now.hour + 24) % 24));
    engine.prepare();
    plant(paths.snoozedMarker());  // the first idle tick's snooze check writes it
    launch();

    // Each other link is planted right before the step that writes its marker
    // (the start-up removes a leftover "paused", the idle tick takes the request).
    plant(paths.pausedMarker());
    controller->doNotDisturb(nullptr);
    plant(paths.accessRequest());
    controller->showPrivacyAssistant(nullptr);
    controller->checkSnoozeSchedule();
    // With both polling timers stopped, the watchdog writes "no_timer".
    plant(paths.noTimerFile());
    controller->idleTimer->invalidate();
    platform.advance(5s);
    ASSERT_TRUE(controller->backupTimer || controller->idleTimer);

    expectCanariesUntouched();
}

}  // namespace
}  // namespace vx::test
