// The monitor's costs per tick: an idle tick, and the progress tick on a
// 1 GiB log against one 64 KiB read at its end and against the shell pipeline
// that reading the log in process replaces.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "controller.h"
#include "engine.h"
#include "progress_reader.h"

namespace {

// A desktop that does nothing, so that only the controller's own work counts.
class QuietPlatform : public vx::Platform {
  public:
    class QuietTimer : public vx::Timer {
      public:
        bool isValid() const override { return valid; }
        void invalidate() override { valid = false; }
        void fire() override {}
        vx::TimePoint fireDate() const override { return {}; }
        bool valid = true;
    };
    std::shared_ptr<vx::Timer> scheduledTimer(double, bool, vx::RunLoopMode,
                                              std::function<void()>) override {
        return std::make_shared<QuietTimer>();
    }
    vx::TimePoint now() const override { return vx::Clock::now(); }
    vx::LocalTime localTime(vx::TimePoint) const override { return {}; }
    std::unique_ptr<vx::StatusItem> createStatusItem() override { return nullptr; }
    std::shared_ptr<vx::Sound> soundNamed(const std::string&) override { return nullptr; }
    void beep() override {}
    void setUserNotificationCenterDelegate(vx::UserNotificationCenterDelegate*) override {}
    void deliverNotification(vx::UserNotification&) override {}
    void removeDeliveredNotification(const vx::UserNotification&) override {}
    void openFile(const std::string&) override {}
    void openFileWithApplication(const std::string&, const std::string&) override {}
    void openURL(const std::string&) override {}
    void revealInFileViewer(const std::string&) override {}
    std::optional<std::int64_t> defaultsInteger(const std::string&) const override { return {}; }
    void setDefaultsInteger(const std::string&, std::int64_t) override {}
    void synchronizeDefaults() override {}
    vx::PreferenceDomain preferenceDomain() const override { return {}; }
    std::string runShellCommand(const std::string&) override { return {}; }
    void startDetached(const std::string&, const std::vector<std::string>&) override {}
    std::string localizedString(const std::string& key) const override { return key; }
    void terminate() override {}
};

std::string tempFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vxmonitor-bench-XXXXXX";
    if (!::mkdtemp(pattern.data())) std::abort();
    return pattern;
}

// VX_BENCH_LOG_MIB sets the log's size; 1024 (1 GiB) unless told.
std::uint64_t logSize() {
    const char* mib = std::getenv("VX_BENCH_LOG_MIB");
    return (mib ? std::strtoull(mib, nullptr, 10) : 1024ULL) << 20;
}

// A sparse log of the given size whose last 16 KiB hold the latest item's
// header and its progress lines, as during a long copy.
struct BigLog {
    BigLog() : folder(tempFolder()), path(vx::EnginePaths(folder).progressLog()) {
        vxsim::Engine engine(folder);
        engine.startRun("daily");
        engine.setStatus("CopyingStatus");
        engine.beginItem("Macintosh HD", 1, 1);
        std::string tail = "\n--- Backup Item Macintosh HD [1/1] ---\n";
        for (int file = 0; tail.size() < 16384; ++file)
            tail += "Users/demo/file" + std::to_string(file) +
                    ".txt\n\r  1,024 100%  1.00MB/s 0:00:00 (xfr#1, to-chk=" +
                    std::to_string(90000 - file) + "/100000)\n";
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const auto size = static_cast<off_t>(logSize());
        if (fd < 0 || ::ftruncate(fd, size - static_cast<off_t>(tail.size())) != 0 ||
            ::pwrite(fd, tail.data(), tail.size(), size - static_cast<off_t>(tail.size())) !=
                static_cast<ssize_t>(tail.size()))
            std::abort();
        ::close(fd);
    }
    ~BigLog() { std::filesystem::remove_all(folder); }
    std::string folder;
    std::string path;
};

const BigLog& bigLog() {
    static const BigLog log;
    return log;
}

void BM_IdleTick(benchmark::State& state) {
    const std::string root = tempFolder();
    vxsim::Engine(root).prepare();
    QuietPlatform platform;
    vx::VXMController controller(platform, vx::EnginePaths(root));
    controller.connectInterface(vx::loadInterface(platform));
    for (auto _ : state) controller.idleTimerTick();
    std::filesystem::remove_all(root);
}
BENCHMARK(BM_IdleTick);

// A whole run-polling progress update: the log, "percent", the status and item files.
void BM_ProgressTickBigLog(benchmark::State& state) {
    QuietPlatform platform;
    vx::VXMController controller(platform, vx::EnginePaths(bigLog().folder));
    controller.connectInterface(vx::loadInterface(platform));
    for (auto _ : state) controller.updateProgress();
}
BENCHMARK(BM_ProgressTickBigLog);

void BM_ProgressReaderBigLog(benchmark::State& state) {
    const std::string& path = bigLog().path;
    for (auto _ : state) benchmark::DoNotOptimize(vx::progressPipelineOutput(path));
}
BENCHMARK(BM_ProgressReaderBigLog);

// The floor: open, fstat, one 64 KiB read at the end, close.
void BM_Read64KiBAtEndOfBigLog(benchmark::State& state) {
    const std::string& path = bigLog().path;
    std::string buffer(65536, '\0');
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st {};
        ::fstat(fd, &st);
        benchmark::DoNotOptimize(
            ::pread(fd, buffer.data(), buffer.size(), st.st_size - off_t(buffer.size())));
        ::close(fd);
    }
}
BENCHMARK(BM_Read64KiBAtEndOfBigLog);

void BM_ShellPipelineBigLog(benchmark::State& state) {
    const std::string command =
        "LC_ALL=C /usr/bin/tac '" + bigLog().path +
        "' | /usr/bin/sed '/^---.*Backup Item.*---$/q' | /usr/bin/grep -m1 '^\r.*-chk=.*)'"
        " | /usr/bin/awk -F'[()]' '{ print $2 }' | /usr/bin/awk -F'[=/]' '{ print $2, $3 }'";
    for (auto _ : state) {
        FILE* pipe = ::popen(command.c_str(), "r");
        char out[256];
        while (std::fread(out, 1, sizeof out, pipe) > 0) {
        }
        ::pclose(pipe);
    }
}
BENCHMARK(BM_ShellPipelineBigLog)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
