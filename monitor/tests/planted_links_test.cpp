// The work folder lies in /tmp, commonly a root-owned folder with the sticky
// bit (1777), where any user can take a file's name: with a symbolic link, a
// FIFO, a device or a file of their own. The monitor never writes through a
// link, leaves whatever is not its own or root's file alone, takes the file
// for missing, says so once, and every tick still returns.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <future>
#include <thread>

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
    expectCanariesUntouched();
    EXPECT_TRUE(fs::is_symlink(paths.percentFile()));  // the clean-up leaves it too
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

enum class Planted { Nothing, Fifo, Device, Link, ForeignFile };

// What one story shows of the files in the work folder.
struct Observed {
    std::string titleDuringRun;
    std::string nextRunBeforePause;
    std::string nextRunWhilePaused;
    int assistantShown = 0;
    std::vector<std::string> notices;
    bool paneOpened = false;
};

// A file of the work folder, what a run (or the monitor) leaves in it, and
// what shows that the monitor took it for missing.
struct WorkFile {
    const char* label;
    std::string (*path)(const EnginePaths&);
    bool leftByEngine;  // rather than written by the monitor
    const char* text;
    void (*takenAsMissing)(const Observed&);
};

const Observed kUntouched{"Data [1/2] 75% - Copying files", "Snoozed7:00", "Resting02:00:00", 1,
                          {"notify Backup failed"},         true};

const WorkFile kWorkFiles[] = {
    {"percent", [](const EnginePaths& p) { return p.percentFile(); }, false, "10%",
     [](const Observed& o) { EXPECT_EQ(o.titleDuringRun, kUntouched.titleDuringRun); }},
    // Nothing pauses, and one notice says so.
    {"paused", [](const EnginePaths& p) { return p.pausedMarker(); }, false, "",
     [](const Observed& o) {
         EXPECT_EQ(o.nextRunWhilePaused, "Snoozed7:00");
         EXPECT_EQ(std::count(o.notices.begin(), o.notices.end(), "notify PauseFailed"), 1);
     }},
    {"snoozed", [](const EnginePaths& p) { return p.snoozedMarker(); }, false, "9:00",
     [](const Observed& o) {
         EXPECT_NE(o.nextRunBeforePause.rfind("Snoozed", 0), 0u) << o.nextRunBeforePause;
         EXPECT_EQ(std::count(o.notices.begin(), o.notices.end(), "notify PauseFailed"), 1);
     }},
    {"need_access", [](const EnginePaths& p) { return p.accessRequest(); }, false, "",
     [](const Observed& o) { EXPECT_EQ(o.assistantShown, 0); }},
    {"no_timer", [](const EnginePaths& p) { return p.noTimerFile(); }, false, "2026-01-01 00:00:00",
     [](const Observed&) {}},
    {"check_file", [](const EnginePaths& p) { return p.checkFile(BackupType::Daily); }, true, "",
     // The run's result then is not looked up: the error file is not read.
     [](const Observed& o) {
         EXPECT_EQ(o.notices, std::vector<std::string>{"notify Backup completed"});
     }},
    {"progress_log", [](const EnginePaths& p) { return p.progressLog(); }, true,
     "--- Backup Item Data ---\n\r 1 (xfr#7, to-chk=250/1000)\n",
     [](const Observed& o) { EXPECT_EQ(o.titleDuringRun.find('%'), std::string::npos); }},
    {"status", [](const EnginePaths& p) { return p.statusFile(); }, true, "CopyingStatus",
     [](const Observed& o) {
         EXPECT_EQ(o.titleDuringRun.find("Copying files"), std::string::npos) << o.titleDuringRun;
     }},
    {"item", [](const EnginePaths& p) { return p.itemFile(); }, true, "Data [1/2]",
     [](const Observed& o) {
         EXPECT_EQ(o.titleDuringRun.find("Data"), std::string::npos) << o.titleDuringRun;
     }},
    {"open", [](const EnginePaths& p) { return p.openRequest(); }, true, "",
     [](const Observed& o) { EXPECT_FALSE(o.paneOpened); }},
    {"manual_run", [](const EnginePaths& p) { return p.manualRunMarker(); }, true, "",
     [](const Observed&) {}},
};

// What lstat tells of an entry, as far as "left alone" goes.
struct Identity {
    mode_t type = 0;
    ino_t inode = 0;
    uid_t owner = 0;
    bool operator==(const Identity&) const = default;
};

std::optional<Identity> identityOf(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
    return Identity{st.st_mode & S_IFMT, st.st_ino, st.st_uid};
}

constexpr uid_t kNobody = 65534;

class PlantedNames : public MonitorTest,
                     public ::testing::WithParamInterface<std::tuple<WorkFile, Planted>> {
  protected:
    PlantedNames() {
        // Inside the default snooze window (22:00 to 07:00), so that the
        // snooze check writes and reads its marker.
        platform.preferences = PreferenceDomain{{{"Repeating", "true"}, {"SnoozeEnabled", "true"}}};
        const auto now = platform.localTime(platform.now());
        platform.advance(std::chrono::hours((23 - now.hour + 24) % 24));
        // As the engine's folder in /tmp commonly is: anyone may add entries,
        // only their owner (or the folder's) may remove or replace them.
        ::chmod(workFolder().c_str(), 01777);
    }

    std::string workFolder() const {
        return paths.workFolder().substr(0, paths.workFolder().size() - 1);
    }

    // Puts `kind` under the file's name, as another local user could.
    void plant(Planted kind, const std::string& path, const std::string& text) {
        switch (kind) {
            case Planted::Nothing:
                return;
            case Planted::Fifo:
                ASSERT_EQ(::mkfifo(path.c_str(), 0666), 0);
                return;
            case Planted::Device:
                // The null device's numbers: harmless if it were ever opened.
                if (::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
                    GTEST_SKIP() << "creating a device is not permitted here";
                return;
            case Planted::Link:
                write(root.path() + "/canary", text);
                ASSERT_EQ(::symlink((root.path() + "/canary").c_str(), path.c_str()), 0);
                return;
            case Planted::ForeignFile:
                write(path, text);
                if (::chown(path.c_str(), kNobody, kNobody) != 0)
                    GTEST_SKIP() << "giving a file to another user is not permitted here";
                return;
        }
    }

    // The engine's files of a run, but for the planted name.
    void leave(const std::string& path, const std::string& text) const {
        if (path != planted_) write(path, text);
    }

    // A run with progress, Do Not Disturb, the snooze window, the assistant,
    // the end of the run and the watchdog: every file of the work folder is
    // read, written or removed at least once.
    Observed story() {
        Observed seen;
        controller = std::make_unique<VXMController>(platform, paths);
        controller->fm.setLog([this](const std::string& line) { log_.push_back(line); });
        controller->connectInterface(loadInterface(platform));
        controller->awakeFromNib();
        platform.advance(2s);
        seen.nextRunBeforePause = controller->nextScheduledMenuItem->title();

        controller->showPrivacyAssistant(nullptr);
        platform.advance(2s);
        seen.assistantShown = platform.assistant->timesShown;

        // A run that fails.
        for (const WorkFile& file : kWorkFiles)
            if (file.leftByEngine) leave(file.path(paths), file.text);
        write(engine.errorFile("daily"), "rsync error: some files could not be transferred");
        write(engine.pidFile("daily"), std::to_string(::getpid()));
        platform.advance(4s);
        seen.titleDuringRun = statusTitle();

        controller->doNotDisturb(nullptr);
        controller->checkSnoozeSchedule();
        seen.nextRunWhilePaused = controller->nextScheduledMenuItem->title();

        ::unlink(engine.pidFile("daily").c_str());
        platform.advance(2s);
        seen.notices = notices();
        seen.paneOpened = !eventsStartingWith(platform, "open " + paths.preferencePane()).empty();

        controller->idleTimer->invalidate();
        platform.advance(6s);  // the watchdog
        platform.advance(4s);  // and two more idle ticks
        return seen;
    }

    // The story on another thread, so that one that hangs on the planted
    // name fails instead of stopping every test after it.
    Observed storyWithDeadline() {
        std::packaged_task<Observed()> task([this] { return story(); });
        std::future<Observed> result = task.get_future();
        std::thread runner(std::move(task));
        if (result.wait_for(20s) != std::future_status::ready) {
            ADD_FAILURE() << "the monitor hung on " << planted_;
            // Both ends of the FIFO held open let every blocked open return,
            // and the rest of the story go on.
            const int fd = ::open(planted_.c_str(), O_RDWR | O_NONBLOCK);
            const bool finished = result.wait_for(30s) == std::future_status::ready;
            if (fd >= 0) ::close(fd);
            if (!finished) std::abort();
        }
        runner.join();
        return result.get();
    }

    std::string planted_;
    std::vector<std::string> log_;
};

TEST_P(PlantedNames, AreLeftAloneAndTakenAsMissing) {
    const auto& [file, kind] = GetParam();
    planted_ = file.path(paths);
    plant(kind, planted_, file.text);
    if (IsSkipped()) return;
    const auto before = identityOf(planted_);

    const Observed seen = storyWithDeadline();

    EXPECT_EQ(identityOf(planted_), before);
    if (kind == Planted::Link) {
        EXPECT_EQ(contents(root.path() + "/canary"), file.text);
    }
    if (kind == Planted::ForeignFile) {
        EXPECT_EQ(contents(planted_), file.text);
    }
    file.takenAsMissing(seen);
    // Said once, however many ticks met it.
    ASSERT_EQ(log_.size(), 1u) << ::testing::PrintToString(log_);
    EXPECT_NE(log_[0].find("\"" + planted_ + "\""), std::string::npos) << log_[0];
}

std::string caseName(const ::testing::TestParamInfo<std::tuple<WorkFile, Planted>>& param) {
    static const char* const kKinds[] = {"Nothing", "Fifo", "Device", "Link", "ForeignFile"};
    return std::string(std::get<0>(param.param).label) + "_" +
           kKinds[static_cast<int>(std::get<1>(param.param))];
}

INSTANTIATE_TEST_SUITE_P(WorkFolder, PlantedNames,
                         ::testing::Combine(::testing::ValuesIn(kWorkFiles),
                                            ::testing::Values(Planted::Fifo, Planted::Device,
                                                              Planted::Link, Planted::ForeignFile)),
                         caseName);

// The same story with nothing planted: what each case above expects to be
// missing is there, and nothing is logged.
TEST_F(PlantedNames, NothingPlantedShowsEveryFile) {
    const Observed seen = storyWithDeadline();
    EXPECT_EQ(seen.titleDuringRun, kUntouched.titleDuringRun);
    EXPECT_EQ(seen.nextRunBeforePause, kUntouched.nextRunBeforePause);
    EXPECT_EQ(seen.nextRunWhilePaused, kUntouched.nextRunWhilePaused);
    EXPECT_EQ(seen.assistantShown, kUntouched.assistantShown);
    EXPECT_EQ(seen.notices, kUntouched.notices);
    EXPECT_TRUE(seen.paneOpened);
    EXPECT_TRUE(log_.empty()) << ::testing::PrintToString(log_);
}

}  // namespace
}  // namespace vx::test
