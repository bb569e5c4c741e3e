// A month of the monitor on the virtual clock: runs of random types and
// outcomes, back to back or hours apart, with the faults a real machine
// produces: files that vanish, truncated, binary or invalid-UTF-8 logs, an item
// file of megabytes, a work folder that is missing or cannot be written, a
// preference domain that is not valid INI. Through all of it: exactly one
// completion notice for each run, one polling timer at a time, and the run's
// markers gone at its end.
//
// VX_MONTH_DAYS sets the length (default 2 days, the full soak is 30).
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <random>

#include "monitor_fixture.h"

namespace vx::test {
namespace {

namespace fs = std::filesystem;

enum class Fault {
    None,
    StatusVanishes,
    ProgressLogTruncated,
    BinaryProgressLog,
    InvalidUtf8,
    HugeItemFile,
    WorkFolderMissing,
    WorkFolderUnwritable,
    BadPreferences,
    Count
};

const char* const kTypes[] = {"daily", "weekly", "monthly"};

class SimulatedMonth : public MonitorTest {
  protected:
    void breakSomething(Fault fault, std::mt19937& random) {
        const std::string work = paths.workFolder();
        switch (fault) {
            case Fault::None:
                break;
            case Fault::StatusVanishes:
                fs::remove(paths.statusFile());
                break;
            case Fault::ProgressLogTruncated:
                fs::resize_file(paths.progressLog(), 7);
                break;
            case Fault::BinaryProgressLog: {
                std::string junk(70000, '\0');
                for (auto& c : junk) c = static_cast<char>(random());
                write(paths.progressLog(), junk);
                break;
            }
            case Fault::InvalidUtf8:
                write(paths.statusFile(), "Copying\xFF\xFEStatus");
                write(paths.itemFile(), "Data \xC3(\x80 [1/2]");
                break;
            case Fault::HugeItemFile:
                write(paths.itemFile(), std::string(3 << 20, 'I'));
                break;
            case Fault::WorkFolderMissing:
                fs::remove_all(work);
                break;
            case Fault::WorkFolderUnwritable:
                // A file in the folder's place: nothing can be created below it, even as root.
                fs::remove_all(work);
                write(work.substr(0, work.size() - 1), "not a folder");
                break;
            case Fault::BadPreferences:
                platform.preferences =
                    parsePreferenceDomain("[General\nPlaySound=maybe\n\xFF=\x01\nPlaySound");
                break;
            case Fault::Count:
                break;
        }
    }

    void repair() {
        const std::string work = paths.workFolder();
        std::error_code ec;
        if (fs::is_regular_file(work.substr(0, work.size() - 1), ec))
            fs::remove(work.substr(0, work.size() - 1), ec);
        fs::create_directories(work, ec);
        platform.preferences = parsePreferenceDomain("PlaySound=true\n");
    }

    void expectOnePollingTimer(int run) {
        const bool idle = controller->idleTimer && controller->idleTimer->isValid();
        const bool polling = controller->backupTimer && controller->backupTimer->isValid();
        ASSERT_NE(idle, polling) << "run " << run;
        ASSERT_LE(platform.validTimerCount(), 3) << "run " << run;
    }
};

TEST_F(SimulatedMonth, OneNoticePerRunAndNothingLeftBehind) {
    const char* env = std::getenv("VX_MONTH_DAYS");
    const int days = env ? std::atoi(env) : 2;
    const auto end = platform.now() + std::chrono::hours(24 * days);
    // A thousand runs in thirty days: one every 43 minutes on average.
    std::mt19937 random(20261217);
    auto seconds = [&](int lo, int hi) {
        return std::chrono::seconds(std::uniform_int_distribution<int>(lo, hi)(random));
    };

    platform.preferences = parsePreferenceDomain("PlaySound=true\n");
    launch();
    int runs = 0;
    while (platform.now() < end) {
        // Gaps and runs of at least 3 s, so that every run is seen and every end too.
        platform.advance(seconds(3, 40 * 60));
        const std::string type = kTypes[random() % 3];
        const auto outcome = static_cast<vxsim::Outcome>(random() % 3);
        const auto fault = static_cast<Fault>(random() % static_cast<int>(Fault::Count));

        engine.startRun(type);
        engine.setStatus("CopyingStatus");
        engine.beginItem("Macintosh HD", 1, 2);
        platform.advance(seconds(3, 60));
        ASSERT_EQ(statusItemImage(), "running.tiff") << "run " << runs;
        expectOnePollingTimer(runs);

        engine.transferFile("first", 99, 100);
        platform.advance(seconds(2, 300));
        breakSomething(fault, random);
        platform.advance(seconds(2, 30));
        repair();
        engine.beginItem("Macintosh HD", 2, 2);
        engine.transferFile("last", 1, 100);
        platform.advance(seconds(2, 300));
        engine.finishRun(type, outcome, Clock::to_time_t(platform.now()));
        platform.advance(seconds(3, 5));
        ++runs;

        ASSERT_EQ(notices().size(), 1u)
            << "run " << runs << " (fault " << static_cast<int>(fault) << ")";
        ASSERT_EQ(statusItemImage(), "vx.tiff");
        expectOnePollingTimer(runs);
        for (BackupType t : {BackupType::Daily, BackupType::Weekly, BackupType::Monthly})
            ASSERT_FALSE(exists(paths.checkFile(t))) << "run " << runs;
        ASSERT_FALSE(exists(paths.percentFile())) << "run " << runs;
        // The fake keeps every effect: start each run with a clean record.
        platform.events.clear();
        platform.delivered.clear();
    }
    RecordProperty("runs", runs);
    std::cout << runs << " runs in " << days << " simulated days\n";
    EXPECT_GE(runs, days * 20);
}

}  // namespace
}  // namespace vx::test
