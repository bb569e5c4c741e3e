// The monitor's costs per tick, in process, on the logs and histories in
// $VX_BENCH_DATA (made by vxbench-data): an idle tick; the progress tick on
// every near-* log after one more file was reported, unchanged, and read
// afresh, against one 64 KiB read at the log's end; the progress tick on
// every far-* log after 1 MiB more of deletions; the progress tick on a
// hostile log of 1 GiB (sparse), read afresh and after it grew; the
// success-rate counts of every history-* log, unchanged, grown by a line and
// counted afresh.
//
// Every figure is the calling thread's CPU time for the measured call alone
// (whatever a step needs before it, such as appending to a log, is left
// out), so that machines busy with other work still compare fairly.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <thread>

#include "bench_data.h"
#include "bench_platform.h"
#include "controller.h"
#include "engine.h"
#include "history_counter.h"
#include "progress_log.h"

namespace {

namespace fs = std::filesystem;

double threadSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// What reading the clock twice costs: taken off every figure, so that calls
// of a few microseconds are not made to look slower (nor their ratios closer to 1).
double clockOverhead() {
    static const double overhead = [] {
        std::vector<double> samples(20001);
        for (double& sample : samples) {
            const double start = threadSeconds();
            sample = threadSeconds() - start;
        }
        std::nth_element(samples.begin(), samples.begin() + 10000, samples.end());
        return samples[10000];
    }();
    return overhead;
}

// Times fn alone for this iteration.
template <typename F>
void timed(benchmark::State& state, F&& fn) {
    const double start = threadSeconds();
    fn();
    state.SetIterationTime(std::max(0.0, threadSeconds() - start - clockOverhead()));
}

// Files the monitor stops re-reading once they have been still for a while
// (file_stamp.h) are given that while, as they have it during a real run:
// waits until none of those under root changed in the last 2.1 seconds.
void letFilesSettle(const std::string& root) {
    const vx::EnginePaths paths(root);
    timespec latest{};
    for (const std::string& path :
         {paths.statusFile(), paths.itemFile(), paths.percentFile(), root + "/prefs.conf",
          paths.workFolder(),
          fs::path(paths.pidFile(vx::BackupType::Daily)).parent_path().string()}) {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) continue;
        for (const timespec& t : {st.st_mtim, st.st_ctim})
            if (t.tv_sec > latest.tv_sec) latest = t;
    }
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const double left =
        double(latest.tv_sec - now.tv_sec) + double(latest.tv_nsec - now.tv_nsec) * 1e-9 + 2.1;
    if (left > 0) std::this_thread::sleep_for(std::chrono::duration<double>(left));
}

// Nothing running: the engine's folders are there, with no pid or check file.
void idleTick(benchmark::State& state, const std::string& root) {
    vxsim::Engine(root).prepare();
    vxbench::BenchMonitor c(root);
    letFilesSettle(root);
    for (auto _ : state) timed(state, [&] { c.controller.idleTimerTick(); });
    state.counters["processes"] = double(c.platform.processesStarted());
}

// The steady state of a run: between two ticks the engine reported one more file.
void progressTickGrown(benchmark::State& state, const std::string& root) {
    const std::vector<std::string> records = vxbench::engineFileRecords(1000);
    const std::string log = vx::EnginePaths(root).progressLog();
    vxbench::BenchMonitor c(root);
    // The percentage these reports give from the start, so that "percent" holds it already.
    vxbench::appendTo(log, records.back());
    c.progressTick();
    letFilesSettle(root);
    std::size_t next = 0;
    for (auto _ : state) {
        vxbench::appendTo(log, records[next++ % records.size()]);
        timed(state, [&] { c.progressTick(); });
    }
}

void progressTickUnchanged(benchmark::State& state, const std::string& root) {
    vxbench::BenchMonitor c(root);
    c.progressTick();
    letFilesSettle(root);
    for (auto _ : state) timed(state, [&] { c.progressTick(); });
}

void progressReadAfresh(benchmark::State& state, const std::string& root) {
    const std::string log = vx::EnginePaths(root).progressLog();
    for (auto _ : state)
        timed(state, [&] { benchmark::DoNotOptimize(vx::progressPipelineOutput(log)); });
}

// The floor of any in-process reader: open, fstat, one 64 KiB read at the end, close.
void read64KiBAtEnd(benchmark::State& state, const std::string& root) {
    const std::string log = vx::EnginePaths(root).progressLog();
    std::string buffer(65536, '\0');
    for (auto _ : state) {
        timed(state, [&] {
            const int fd = ::open(log.c_str(), O_RDONLY | O_CLOEXEC);
            struct stat st {};
            ::fstat(fd, &st);
            const off_t at = std::max<off_t>(0, st.st_size - off_t(buffer.size()));
            benchmark::DoNotOptimize(::pread(fd, buffer.data(), buffer.size(), at));
            ::close(fd);
        });
    }
}

// A long deletion phase: no report since the item header, 1 MiB more between two ticks.
void progressTickAfter1MiB(benchmark::State& state, const std::string& root) {
    const std::string deletions = vxbench::engineDeletions(1 << 20);
    const std::string log = vx::EnginePaths(root).progressLog();
    vxbench::BenchMonitor c(root);
    c.progressTick();  // the first tick reads back to the header
    letFilesSettle(root);
    for (auto _ : state) {
        vxbench::appendTo(log, deletions);
        timed(state, [&] { c.progressTick(); });
    }
}

// A log nobody should write: the latest report, then 1 GiB of zeros with no
// line end (sparse, so it costs no disk), in a root of its own.
std::string makeSparseLogRoot() {
    const std::string root = vxbench::temporaryFolder("vxbench-sparse");
    const vxsim::Engine engine(root);
    engine.startRun("daily");
    engine.setStatus("CopyingStatus");
    engine.beginItem("Data", 1, 2);
    engine.transferFile("a", 250, 1000);
    engine.beginFile("b");
    const std::string log = vx::EnginePaths(root).progressLog();
    if (::truncate(log.c_str(), off_t(1) << 30) != 0) std::abort();
    return root;
}

// A tick after the endless line grew by a few bytes.
void sparseLogTickGrown(benchmark::State& state, const std::string& root) {
    const std::string log = vx::EnginePaths(root).progressLog();
    vxbench::BenchMonitor c(root);
    c.progressTick();
    letFilesSettle(root);
    for (auto _ : state) {
        vxbench::appendTo(log, std::string(64, '\0'));
        timed(state, [&] { c.progressTick(); });
    }
}

void successRateUnchanged(benchmark::State& state, const std::string& root) {
    vx::HistoryCounter counter(vx::EnginePaths(root).historyLog());
    counter.counts();
    for (auto _ : state) timed(state, [&] { benchmark::DoNotOptimize(counter.counts()); });
}

void successRateGrown(benchmark::State& state, const std::string& root) {
    const std::string history = vx::EnginePaths(root).historyLog();
    vx::HistoryCounter counter(history);
    counter.counts();
    for (auto _ : state) {
        vxbench::appendTo(history, "2026-03-05 09:07:00 daily SUCCESS\n");
        timed(state, [&] { benchmark::DoNotOptimize(counter.counts()); });
    }
}

void successRateAfresh(benchmark::State& state, const std::string& root) {
    const std::string history = vx::EnginePaths(root).historyLog();
    for (auto _ : state) {
        timed(state, [&] { benchmark::DoNotOptimize(vx::HistoryCounter(history).counts()); });
    }
}

using RootBenchmark = void (*)(benchmark::State&, const std::string&);

void registerFor(const std::string& name, RootBenchmark fn, const std::string& root,
                 std::int64_t iterations = 0) {
    auto* b = benchmark::RegisterBenchmark(name.c_str(),
                                           [fn, root](benchmark::State& s) { fn(s, root); });
    b->UseManualTime()->Unit(benchmark::kMicrosecond);
    if (iterations > 0) b->Iterations(iterations);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const char* data = std::getenv("VX_BENCH_DATA");
    if (!data) {
        std::fprintf(stderr,
                     "vxmonitor_bench: VX_BENCH_DATA names the folder vxbench-data filled\n");
        return 2;
    }
    std::fprintf(stderr, "vxmonitor_bench: reading the thread CPU clock twice costs %.3f us\n",
                 clockOverhead() * 1e6);
    registerFor("idle_tick", idleTick, std::string(data) + "/idle");
    const std::string sparseRoot = makeSparseLogRoot();
    registerFor("progress_read_afresh/sparse-1GiB", progressReadAfresh, sparseRoot, 20);
    registerFor("progress_tick_grown/sparse-1GiB", sparseLogTickGrown, sparseRoot);
    std::vector<fs::path> roots{fs::directory_iterator(data), fs::directory_iterator()};
    std::sort(roots.begin(), roots.end());
    for (const fs::path& root : roots) {
        const std::string name = root.filename().string();
        if (name == "idle") continue;
        // rsync's own log is read as the near ones are.
        if (name.starts_with("near-") || name.starts_with("rsync-")) {
            registerFor("progress_tick_grown/" + name, progressTickGrown, root);
            registerFor("progress_tick_unchanged/" + name, progressTickUnchanged, root);
            registerFor("progress_read_afresh/" + name, progressReadAfresh, root);
            registerFor("read_64KiB_at_end/" + name, read64KiBAtEnd, root);
        } else if (name.starts_with("far-")) {
            registerFor("progress_tick_after_1MiB/" + name, progressTickAfter1MiB, root, 10);
            registerFor("progress_read_afresh/" + name, progressReadAfresh, root, 3);
        } else if (name.starts_with("history-")) {
            registerFor("success_rate_unchanged/" + name, successRateUnchanged, root);
            registerFor("success_rate_grown/" + name, successRateGrown, root);
            registerFor("success_rate_afresh/" + name, successRateAfresh, root);
        }
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    vxbench::removeTree(sparseRoot);
    return 0;
}
