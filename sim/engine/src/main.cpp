// vxsim-engine: plays the backup engine's side of a run under a root folder.
//
//   vxsim-engine [--root DIR] start TYPE [--manual] [--open]
//   vxsim-engine [--root DIR] status KEY
//   vxsim-engine [--root DIR] item NAME INDEX COUNT
//   vxsim-engine [--root DIR] file NAME REMAINING TOTAL
//   vxsim-engine [--root DIR] begin-file NAME | partial PERCENT | end-file REMAINING TOTAL
//   vxsim-engine [--root DIR] finish TYPE success|failure|stopped
//   vxsim-engine [--root DIR] run TYPE [--outcome O] [--items N] [--files N] [--step-ms MS]
//   vxsim-engine [--root DIR] need-access | prepare
//
// The root defaults to $VXMONITOR_ROOT, the folder the monitor watches.
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "engine.h"

namespace {

int usage() {
    std::cerr
        << "usage: vxsim-engine [--root DIR] start|status|item|file|begin-file|partial|end-file|"
           "finish|run|need-access|prepare ARGS...\n";
    return 2;
}

bool toNumber(const std::string& text, long& value) {
    try {
        std::size_t used = 0;
        value = std::stol(text, &used);
        return used == text.size();
    } catch (const std::exception&) {
        return false;
    }
}

struct RunPlan {
    std::string type;
    vxsim::Outcome outcome = vxsim::Outcome::Success;
    long items = 2;
    long files = 20;
    long stepMs = 200;
};

void pause(long ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// A whole run with pauses between the steps, for demos.
void play(const vxsim::Engine& engine, const RunPlan& plan) {
    engine.startRun(plan.type);
    for (const char* phase : {"SharedPreflightStatus", "PreflightStatus", "MountLocalStatus"}) {
        engine.setStatus(phase);
        pause(plan.stepMs);
    }
    for (long item = 1; item <= plan.items; ++item) {
        engine.setStatus("CopyingStatus");
        engine.beginItem(item == 1 ? "Macintosh HD" : "Data", int(item), int(plan.items));
        for (long file = 1; file <= plan.files; ++file) {
            engine.beginFile("Users/demo/Documents/file" + std::to_string(file) + ".txt");
            engine.partialUpdate(int(file * 37 % 90 + 5));
            pause(plan.stepMs);
            engine.endFile(plan.files - file, plan.files);
        }
    }
    engine.setStatus("MakeBootableStatus");
    pause(plan.stepMs);
    engine.finishRun(plan.type, plan.outcome, std::time(nullptr));
}

int run(const std::string& root, const std::vector<std::string>& args) {
    const vxsim::Engine engine(root);
    const std::string& command = args[0];
    const auto count = args.size();
    long a = 0;
    long b = 0;
    vxsim::Outcome outcome{};
    if (command == "start" && count >= 2 && vxsim::isBackupType(args[1])) {
        engine.startRun(args[1]);
        for (std::size_t i = 2; i < count; ++i) {
            if (args[i] == "--manual")
                engine.writeManualRunMarker();
            else if (args[i] == "--open")
                engine.writeOpenRequest();
            else
                return usage();
        }
    } else if (command == "status" && count == 2) {
        engine.setStatus(args[1]);
    } else if (command == "item" && count == 4 && toNumber(args[2], a) && toNumber(args[3], b)) {
        engine.beginItem(args[1], int(a), int(b));
    } else if (command == "file" && count == 4 && toNumber(args[2], a) && toNumber(args[3], b)) {
        engine.transferFile(args[1], a, b);
    } else if (command == "begin-file" && count == 2) {
        engine.beginFile(args[1]);
    } else if (command == "partial" && count == 2 && toNumber(args[1], a)) {
        engine.partialUpdate(int(a));
    } else if (command == "end-file" && count == 3 && toNumber(args[1], a) &&
               toNumber(args[2], b)) {
        engine.endFile(a, b);
    } else if (command == "finish" && count == 3 && vxsim::isBackupType(args[1]) &&
               vxsim::parseOutcome(args[2], outcome)) {
        engine.finishRun(args[1], outcome, std::time(nullptr));
    } else if (command == "prepare" && count == 1) {
        engine.prepare();
    } else if (command == "need-access" && count == 1) {
        engine.prepare();
        engine.writeAccessRequest();
    } else if (command == "run" && count >= 2 && vxsim::isBackupType(args[1])) {
        RunPlan plan;
        plan.type = args[1];
        for (std::size_t i = 2; i + 1 < count; i += 2) {
            const std::string& option = args[i];
            const std::string& value = args[i + 1];
            if (option == "--outcome" && vxsim::parseOutcome(value, plan.outcome)) continue;
            if (option == "--items" && toNumber(value, plan.items) && plan.items > 0) continue;
            if (option == "--files" && toNumber(value, plan.files) && plan.files > 0) continue;
            if (option == "--step-ms" && toNumber(value, plan.stepMs) && plan.stepMs >= 0) continue;
            return usage();
        }
        if (count % 2 != 0) return usage();
        play(engine, plan);
    } else {
        return usage();
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string root;
    if (const char* env = std::getenv("VXMONITOR_ROOT")) root = env;
    if (args.size() >= 2 && args[0] == "--root") {
        root = args[1];
        args.erase(args.begin(), args.begin() + 2);
    }
    if (root.empty() || root == "/" || args.empty()) return usage();
    try {
        return run(root, args);
    } catch (const std::exception& e) {
        std::cerr << "vxsim-engine: " << e.what() << "\n";
        return 1;
    }
}
