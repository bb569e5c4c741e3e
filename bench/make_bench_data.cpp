// vxbench-data: writes the logs and histories the benchmarks read.
//
//   vxbench-data DIR log LABEL BYTES   near-LABEL and far-LABEL progress logs
//   vxbench-data DIR rsync LABEL FILES     rsync-LABEL, written by rsync
//   vxbench-data DIR history LABEL LINES   history-LABEL
//
// Each goes into an engine root of its own under DIR (see bench_data.h).
#include <cstdlib>
#include <iostream>
#include <string>

#include "bench_data.h"

int main(int argc, char** argv) {
    if (argc != 5) {
        std::cerr << "usage: vxbench-data DIR log|rsync|history LABEL BYTES|FILES|LINES\n";
        return 2;
    }
    const std::string dir = argv[1];
    const std::string what = argv[2];
    const std::string label = argv[3];
    const std::uint64_t amount = std::strtoull(argv[4], nullptr, 10);
    try {
        if (what == "log") {
            vxbench::makeNearLog(dir + "/near-" + label, amount);
            vxbench::makeFarLog(dir + "/far-" + label, amount);
        } else if (what == "rsync") {
            vxbench::makeRsyncLog(dir + "/rsync-" + label, amount);
        } else if (what == "history") {
            vxbench::makeHistory(dir + "/history-" + label, amount);
        } else {
            std::cerr << "vxbench-data: log, rsync or history, not " << what << "\n";
            return 2;
        }
    } catch (const std::exception& e) {
        std::cerr << "vxbench-data: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
