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

}  // namespace
}  // namespace vx::test
