// Engine files of a few hundred MiB (sparse, so they cost no disk) planted
// where a run's files go: each tick still gives its answer, reads little and
// keeps little.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <fstream>
#include <functional>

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

}  // namespace
}  // namespace vx::test
