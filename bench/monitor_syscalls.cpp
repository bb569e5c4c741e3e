// vxmonitor_syscalls: one refresh of the monitor between two markers, so that
// strace shows what it asks of the system:
//
//   vxmonitor_syscalls history HISTORY_LOG   success-rate counts, log unchanged
//   vxmonitor_syscalls idle ROOT TICKS       idle ticks, nothing running
//   vxmonitor_syscalls progress ROOT         progress tick after one more file
//
// The markers are writes to descriptor -1 of "vxbench:begin" and
// "vxbench:end"; everything before them (setting up, the first read, letting
// the files settle) is left out.
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <thread>

#include "bench_data.h"
#include "bench_platform.h"
#include "controller.h"
#include "engine.h"
#include "history_counter.h"

namespace {

void marker(const char* text) {
    [[maybe_unused]] const ssize_t ignored = ::write(-1, text, std::strlen(text));
}

void settle() {
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 2 ? argv[1] : "";
    if (mode == "history") {
        vx::HistoryCounter counter(argv[2]);
        counter.counts();
        marker("vxbench:begin");
        counter.counts();
        marker("vxbench:end");
    } else if (mode == "idle" && argc > 3) {
        vxbench::BenchMonitor m(argv[2]);
        m.controller.idleTimerTick();
        settle();
        m.controller.idleTimerTick();  // what was too fresh to keep is kept from now on
        const int ticks = std::atoi(argv[3]);
        marker("vxbench:begin");
        for (int i = 0; i < ticks; ++i) m.controller.idleTimerTick();
        marker("vxbench:end");
        std::cout << "processes " << m.platform.processesStarted() << "\n";
    } else if (mode == "progress") {
        const std::vector<std::string> records = vxbench::engineFileRecords(1);
        const std::string log = vx::EnginePaths(argv[2]).progressLog();
        vxbench::BenchMonitor m(argv[2]);
        vxbench::appendTo(log, records.front());
        m.progressTick();
        settle();
        m.progressTick();
        vxbench::appendTo(log, records.front());
        marker("vxbench:begin");
        m.progressTick();
        marker("vxbench:end");
    } else {
        std::cerr << "usage: vxmonitor_syscalls history LOG | idle ROOT TICKS | progress ROOT\n";
        return 2;
    }
    return 0;
}
