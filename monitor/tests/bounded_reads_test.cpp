// Engine files of a few hundred MiB (sparse, so they cost no disk) planted
// where a run's files go: each tick still gives its answer, reads little and
// keeps little.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <iostream>

#include "monitor_fixture.h"

namespace vx::test {
namespace {

constexpr off_t kHuge = 300LL << 20;
constexpr std::uint64_t kMiB = 1 << 20;
constexpr const char* kReport = "\r 1 (xfr#7, to-chk=250/1000)";

// head, then zeros up to `size`, then tail.
void writeSparse(const std::string& path, const std::string& head, off_t size,
                 const std::string& tail = "") {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::pwrite(fd, head.data(), head.size(), 0), ssize_t(head.size()));
    EXPECT_EQ(::ftruncate(fd, size), 0);
    EXPECT_EQ(::pwrite(fd, tail.data(), tail.size(), size), ssize_t(tail.size()));
    ::close(fd);
}

// Bytes the process has read through read-like calls; nothing where the
// system does not count them.
std::optional<std::uint64_t> bytesRead() {
    std::ifstream io("/proc/self/io");
    std::string key;
    std::uint64_t value = 0;
    while (io >> key >> value)
        if (key == "rchar:") return value;
    return std::nullopt;
}

std::uint64_t peakMemory() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<std::uint64_t>(usage.ru_maxrss) * 1024;
}

struct HugeFile {
    const char* name;
    std::function<void(const EnginePaths&)> plant;
    const char* title;  // the status line after the tick
};

class BoundedReads : public MonitorTest, public ::testing::WithParamInterface<HugeFile> {};

TEST_P(BoundedReads, OneTickReadsAndKeepsLittle) {
    // Inside the default snooze window: the snooze check writes and reads too.
    platform.preferences = PreferenceDomain{{{"Repeating", "true"}, {"SnoozeEnabled", "true"}}};
    const auto now = platform.localTime(platform.now());
    platform.advance(std::chrono::hours((23 - now.hour + 24) % 24));
    launch();
    engine.startRun("daily");
    engine.setStatus("CopyingStatus");
    engine.beginItem("Data", 1, 2);
    engine.transferFile("a", 250, 1000);
    platform.advance(2s);
    ASSERT_EQ(statusTitle(), "Data [1/2] 75% - Copying files");

    GetParam().plant(paths);
    const auto readBefore = bytesRead();
    const std::uint64_t memoryBefore = peakMemory();
    platform.advance(2s);
    EXPECT_EQ(statusTitle(), GetParam().title);
    EXPECT_EQ(controller->nextScheduledMenuItem->title(), "Snoozed7:00");
    if (const auto readAfter = bytesRead(); readBefore && readAfter) {
        EXPECT_LT(*readAfter - *readBefore, kMiB);
    }
    EXPECT_LT(peakMemory() - memoryBefore, 16 * kMiB);
}

INSTANTIATE_TEST_SUITE_P(
    Files, BoundedReads,
    ::testing::Values(
        // A line too long to be a report is passed over; zeros are not even read.
        HugeFile{"longLineAfterTheReport",
                 [](const EnginePaths& p) {
                     writeSparse(p.progressLog(),
                                 std::string("--- Backup Item Data ---\n") + kReport + "\n\r 2",
                                 kHuge, "\n");
                 },
                 "Data [1/2] 75% - Copying files"},
        HugeFile{"longLineBeforeTheReport",
                 [](const EnginePaths& p) {
                     writeSparse(p.progressLog(), "--- Backup Item Data ---\n", kHuge,
                                 std::string("\n") + kReport + "\n");
                 },
                 "Data [1/2] 75% - Copying files"},
        // The unfinished last line is glued to the report before it.
        HugeFile{"noLineEndAfterTheReport",
                 [](const EnginePaths& p) {
                     writeSparse(p.progressLog(), std::string(kReport) + "\n", kHuge);
                 },
                 "Data [1/2] - Copying files"},
        HugeFile{"status",
                 [](const EnginePaths& p) { writeSparse(p.statusFile(), "CopyingStatus", kHuge); },
                 "Data [1/2] - [\u2026]"},
        HugeFile{"item",
                 [](const EnginePaths& p) {
                     writeSparse(p.itemFile(), std::string(FileManager::kSmallFile, ' '), kHuge,
                                 "Data [2/2]");
                 },
                 "75% - Copying files"},
        HugeFile{"snoozed",
                 [](const EnginePaths& p) { writeSparse(p.snoozedMarker(), "7:00", kHuge); },
                 "Data [1/2] 75% - Copying files"}),
    [](const auto& param) { return std::string(param.param.name); });

// The files read on the interface thread outside the progress ticks: the
// error file at a run's end, the last-backup stamp and type at every refresh
// of an open menu. Each is read within its bound; the time the interface
// takes to answer is measured and logged (its goal is a benchmark's matter).
constexpr off_t k256MiB = 256LL << 20;

struct EngineFileCase {
    const char* name;
    std::function<void(const EnginePaths&)> plant;
    bool failed = true;  // what the run's end decided
};

class HugeEngineFiles : public MonitorTest, public ::testing::WithParamInterface<EngineFileCase> {
  protected:
    // Runs `answer` with bytes read, memory kept and time taken measured.
    void measure(const char* what, const std::function<void()>& answer) {
        const auto readBefore = bytesRead();
        const std::uint64_t memoryBefore = peakMemory();
        const auto start = std::chrono::steady_clock::now();
        answer();
        const auto took = std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::steady_clock::now() - start);
        std::cout << "[ measured ] " << GetParam().name << ", " << what << ": " << took.count()
                  << " us\n";
        RecordProperty(what, std::to_string(took.count()) + " us");
        if (const auto readAfter = bytesRead(); readBefore && readAfter) {
            EXPECT_LT(*readAfter - *readBefore, kMiB) << what;
        }
        EXPECT_LT(peakMemory() - memoryBefore, 16 * kMiB) << what;
    }
};

TEST_P(HugeEngineFiles, ARunsEndAndAnOpenMenuAnswerAtOnce) {
    launch();
    engine.startRun("daily");
    platform.advance(2s);
    engine.finishRun("daily", vxsim::Outcome::Failure, 1772701620, "rsync error (code 23)\n");
    GetParam().plant(paths);
    measure("run's end", [this] { platform.advance(2s); });
    ASSERT_EQ(notices().size(), 1u);
    EXPECT_EQ(controller->backupFailed, GetParam().failed);

    controller->menuNeedsUpdate(controller->theMenu.get());
    // The menu stays open: each refresh reads again.
    measure("menu refreshes", [this] { platform.advance(6s); });
    controller->menuDidClose(controller->theMenu.get());
}

INSTANTIATE_TEST_SUITE_P(
    Files, HugeEngineFiles,
    ::testing::Values(EngineFileCase{"errorFile",
                                     [](const EnginePaths& p) {
                                         writeSparse(p.errorFile(BackupType::Daily),
                                                     "rsync error (code 23)\n", k256MiB);
                                     }},
                      EngineFileCase{"stoppedErrorFile",
                                     [](const EnginePaths& p) {
                                         writeSparse(p.errorFile(BackupType::Daily),
                                                     "Backup stopped by user\n", k256MiB,
                                                     "stopped by user");
                                     },
                                     false},
                      EngineFileCase{"lastBackupStamp",
                                     [](const EnginePaths& p) {
                                         writeSparse(p.lastBackupFile(BackupType::Daily),
                                                     "03/05/26 09:07", k256MiB);
                                     }},
                      EngineFileCase{"lastBackupType",
                                     [](const EnginePaths& p) {
                                         writeSparse(p.lastBackupTypeFile(), "daily", k256MiB);
                                     }}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace vx::test
