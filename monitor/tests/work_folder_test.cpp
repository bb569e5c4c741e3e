// The work folder lies in /tmp, where another user may create it before the
// engine does, or put a link in its place. The monitor then treats it as
// missing: nothing there is read, written or removed.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "monitor_fixture.h"

namespace vx::test {
namespace {

namespace fs = std::filesystem;

class PlantedWorkFolder : public MonitorTest {
  protected:
    PlantedWorkFolder() {
        // Inside the default snooze window, so that the snooze check writes.
        platform.preferences = PreferenceDomain{{{"Repeating", "true"}, {"SnoozeEnabled", "true"}}};
        const auto now = platform.localTime(platform.now());
        platform.advance(std::chrono::hours((23 - now.hour + 24) % 24));
    }

    // What a run and the markers leave in a folder.
    void fill(const std::string& folder) const {
        for (const auto& [name, text] : std::map<std::string, std::string>{
                 {"temp.log", "--- Backup Item Data ---\n\r 1 (xfr#7, to-chk=250/1000)\n"},
                 {"status", "CopyingStatus\n"},
                 {"item", "Data [1/2]\n"},
                 {"daily.chk", ""},
                 {"open", ""},
                 {"need_access", ""},
                 {"paused", ""},
                 {"snoozed", "3:00"},
                 {"percent", "10%"}})
            write(folder + "/" + name, text);
    }

    static std::map<std::string, std::string> snapshot(const std::string& folder) {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::directory_iterator(folder)) {
            std::ifstream in(entry.path(), std::ios::binary);
            files[entry.path().filename().string()] =
                std::string(std::istreambuf_iterator<char>(in), {});
        }
        return files;
    }

    // The monitor, running as `user`, goes through a run, Do Not Disturb,
    // the assistant and the watchdog.
    void story(uid_t user) {
        write(engine.pidFile("daily"), std::to_string(::getpid()));
        controller = std::make_unique<VXMController>(platform, paths);
        controller->fm.guardFolder(paths.workFolder(), user);
        controller->connectInterface(loadInterface(platform));
        controller->awakeFromNib();
        platform.advance(2s);
        EXPECT_EQ(statusItemImage(), kRunningImage);
        titleDuringRun = statusTitle();

        controller->doNotDisturb(nullptr);
        controller->showPrivacyAssistant(nullptr);
        ::unlink(engine.pidFile("daily").c_str());
        platform.advance(2s);
        EXPECT_EQ(eventsStartingWith(platform, "notify Backup").size(), 1u);
        controller->idleTimer->invalidate();
        platform.advance(6s);  // the watchdog
    }

    void expectNothingUsed() const {
        EXPECT_EQ(titleDuringRun.find('%'), std::string::npos) << titleDuringRun;
        EXPECT_EQ(platform.assistant->timesShown, 0);
        EXPECT_TRUE(eventsStartingWith(platform, "open ").empty());
        // Nothing could pause the engine there, and the user is told.
        EXPECT_FALSE(eventsStartingWith(platform, "notify PauseFailed").empty());
    }

    std::string titleDuringRun;
};

TEST_F(PlantedWorkFolder, ALinkInItsPlace) {
    const std::string elsewhere = root.path() + "/elsewhere";
    fs::create_directory(elsewhere);
    fill(elsewhere);
    const std::string workFolder = paths.workFolder().substr(0, paths.workFolder().size() - 1);
    fs::remove_all(workFolder);
    fs::create_directory_symlink(elsewhere, workFolder);
    const auto before = snapshot(elsewhere);

    story(::geteuid());
    expectNothingUsed();
    EXPECT_EQ(snapshot(elsewhere), before);
}

TEST_F(PlantedWorkFolder, OwnedByAnotherUser) {
    const std::string workFolder = paths.workFolder();
    fill(workFolder);
    const auto before = snapshot(workFolder);
    // As root the folder is given away; otherwise the monitor runs as
    // someone else than the folder's owner.
    uid_t monitorUser = ::geteuid() + 1;
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(workFolder.c_str(), 4242, 4242), 0);
        monitorUser = 0;
    }
    story(monitorUser);
    expectNothingUsed();
    EXPECT_EQ(snapshot(workFolder), before);
}

TEST_F(PlantedWorkFolder, OursOrRootsIsUsed) {
    fill(paths.workFolder());
    story(::geteuid());  // the same story, in a folder the monitor trusts
    EXPECT_EQ(titleDuringRun, "Data [1/2] 75% - Copying files");
    EXPECT_EQ(platform.assistant->timesShown, 1);
    EXPECT_FALSE(exists(paths.workFile("open")));
    EXPECT_TRUE(exists(paths.noTimerFile()));
    EXPECT_TRUE(eventsStartingWith(platform, "notify PauseFailed").empty());
}

}  // namespace
}  // namespace vx::test
