// The progress update reads the status and item files and checks the
// "percent" marker only when their stamps say they may have changed. A file
// rewritten at once with the same size keeps its stamp on a file system
// with coarse times: such a file must still be read again.
#include <unistd.h>

#include <filesystem>

#include "file_stamp.h"
#include "monitor_fixture.h"

namespace vx::test {
namespace {

class ProgressFiles : public MonitorTest {
  protected:
    void SetUp() override {
        launch();
        engine.startRun("daily");
        engine.setStatus("PreflightStatus");
        engine.beginItem("Data", 1, 2);
        engine.transferFile("a", 25, 100);
        controller->updateProgress();
        ASSERT_EQ(statusTitle(), "Data [1/2] - Preparing");
        ASSERT_EQ(contents(paths.percentFile()), "75%");
    }
};

// Each change keeps the file's size, and comes right after the tick that read it.
TEST_F(ProgressFiles, SameSizeChangesRightAfterATickAreSeen) {
    write(paths.statusFile(), "FinishingStatus");  // as long as "PreflightStatus"
    controller->updateProgress();
    EXPECT_EQ(statusTitle(), "Data [1/2] - FinishingStatus");

    write(paths.itemFile(), "Mail [2/2]\n");  // as long as "Data [1/2]\n"
    controller->updateProgress();
    EXPECT_EQ(statusTitle(), "Mail [2/2] - FinishingStatus");

    write(paths.percentFile(), "12%");
    controller->updateProgress();
    EXPECT_EQ(contents(paths.percentFile()), "75%");
}

TEST_F(ProgressFiles, RemovedAndReplacedFilesAreSeen) {
    ::unlink(paths.statusFile().c_str());
    ::unlink(paths.itemFile().c_str());
    ::unlink(paths.percentFile().c_str());
    controller->updateProgress();
    EXPECT_EQ(statusTitle(), "[\u2026]");
    EXPECT_EQ(contents(paths.percentFile()), "75%");

    write(paths.statusFile() + ".new", "CopyingStatus");
    ::rename((paths.statusFile() + ".new").c_str(), paths.statusFile().c_str());
    write(paths.itemFile(), "Data [1/1]");
    controller->updateProgress();
    EXPECT_EQ(statusTitle(), "75% - Copying files");
}

// The log is held open from tick to tick while a run lasts; a finished run's
// log is deleted by the engine, and its space comes back only once it is let go.
TEST_F(ProgressFiles, TheFinishedRunsLogIsLetGo) {
    const auto logsHeldOpen = [] {
        int held = 0;
        for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
            std::error_code ec;
            const auto target = std::filesystem::read_symlink(fd.path(), ec).string();
            if (target.find("temp.log") != std::string::npos) ++held;
        }
        return held;
    };
    controller->backupTimerTick();
    EXPECT_EQ(logsHeldOpen(), 1);
    engine.finishRun("daily", vxsim::Outcome::Success, 1772701620);
    controller->backupTimerTick();
    EXPECT_EQ(logsHeldOpen(), 0);
}

// A stamp is trusted only when the file had been still for a while before
// it was read: a change within the same tick of a coarse file clock would
// otherwise go unseen.
TEST(FileStampSettled, NeedsTheFileStillForAWhileBeforeTheRead) {
    struct Case {
        const char* name;
        time_t modified;
        time_t changed;
        time_t readAt;
        bool settled;
    };
    for (const Case& c :
         {Case{"readAtOnce", 100, 100, 100, false}, Case{"readASecondLater", 100, 100, 101, false},
          Case{"readLongAfter", 100, 100, 110, true},
          Case{"changedLaterThanModified", 100, 109, 110, false},
          Case{"modifiedInTheFuture", 200, 100, 110, false}}) {
        FileStamp stamp;
        stamp.modified = {c.modified, 0};
        stamp.changed = {c.changed, 0};
        EXPECT_EQ(settledBefore(stamp, {c.readAt, 0}), c.settled) << c.name;
    }
}

}  // namespace
}  // namespace vx::test
