// vxmonitor_memory: the monitor's core through simulated days on the virtual
// clock (a 2-second tick all day, a run every two hours with progress, the
// menu opened now and then), printing its memory at the end of every day.
//
//   vxmonitor_memory DAYS
//
// Prints "DAY RSS_KIB HEAP_KIB" lines: resident set from /proc/self/statm,
// heap in use from mallinfo2.
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "bench_data.h"
#include "bench_platform.h"
#include "controller.h"
#include "engine.h"

namespace {

using namespace std::chrono_literals;

long residentKiB() {
    long pages = 0;
    long resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

long heapKiB() {
    return static_cast<long>(mallinfo2().uordblks / 1024);
}

}  // namespace

int main(int argc, char** argv) {
    const int days = argc > 1 ? std::atoi(argv[1]) : 30;
    const std::string root = vxbench::temporaryFolder("vxbench-memory");
    const vxsim::Engine engine(root);
    engine.prepare();
    {
        vxbench::BenchMonitor monitor(root);
        vxbench::BenchPlatform& platform = monitor.platform;
        vx::VXMController& controller = monitor.controller;
        const char* const types[] = {"daily", "weekly", "monthly"};
        int run = 0;
        for (int day = 1; day <= days; ++day) {
            for (int slot = 0; slot < 12; ++slot, ++run) {
                const char* type = types[run % 3];
                engine.startRun(type);
                engine.setStatus("CopyingStatus");
                for (int item = 1; item <= 2; ++item) {
                    engine.beginItem(item == 1 ? "Macintosh HD" : "Data", item, 2);
                    for (long file = 0; file < 30; ++file) {
                        engine.transferFile("Users/demo/file" + std::to_string(file), 29 - file,
                                            30);
                        platform.advance(2s);
                    }
                }
                controller.menuNeedsUpdate(controller.theMenu.get());
                platform.advance(10s);
                controller.menuDidClose(controller.theMenu.get());
                engine.finishRun(type,
                                 run % 7 == 0 ? vxsim::Outcome::Failure : vxsim::Outcome::Success,
                                 vx::Clock::to_time_t(platform.now()));
                platform.advance(2h - 2s * 60 - 10s);
                // The fake keeps every effect it saw; the monitor does not.
                platform.events.clear();
                platform.delivered.clear();
            }
            std::printf("%d %ld %ld\n", day, residentKiB(), heapKiB());
            std::fflush(stdout);
        }
    }
    vxbench::removeTree(root);
    return 0;
}
