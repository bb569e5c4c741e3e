// vxsim-engine: plays the backup engine's side of a run under a root folder.
//
//   vxsim-engine [--root DIR] start TYPE [--manual] [--open]
//   vxsim-engine [--root DIR] status KEY
//   vxsim-engine [--root DIR] item NAME INDEX COUNT
//   vxsim-engine [--root DIR] file NAME REMAINING TOTAL
//   vxsim-engine [--root DIR] begin-file NAME | partial PERCENT | end-file REMAINING TOTAL
//   vxsim-engine [--root DIR] finish TYPE success|failure|stopped
//   vxsim-engine [--root DIR] run TYPE [--outcome O] [--items N] [--files N] [--step-ms MS]
//   vxsim-engine [--root DIR] run TYPE --copy SOURCE TARGET [--bwlimit KIB] [--step-ms MS]
//   vxsim-engine [--root DIR] need-access | prepare
//   vxsim-engine sample-folder DIR      a folder of made-up files to copy
//
// The root defaults to $VXMONITOR_ROOT, the folder the monitor watches.
//
// A run with --copy copies the entries of the folder SOURCE into the folder
// TARGET with rsync, each entry a backup item of its own; rsync's progress
// goes into the progress log and its failure makes the run a failed one.
// --bwlimit (KiB/s, passed to rsync) makes a copy last long enough to watch.
//
// SIGTERM, SIGINT or SIGHUP during a run ends it as stopped by the user, the
// way the pane's abort tool stops the real engine.
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <iostream>
#include <string>
#include <vector>

#include "engine.h"
#include "sample_folder.h"
#include "transfer.h"

namespace {

int usage() {
    std::cerr
        << "usage: vxsim-engine [--root DIR] start|status|item|file|begin-file|partial|end-file|"
           "finish|run|need-access|prepare ARGS...\n"
           "       vxsim-engine sample-folder DIR\n";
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
    bool copy = false;
    vxsim::CopyPlan copyPlan;
};

// Waits `ms` milliseconds or until a stop signal comes; true when one came.
bool stopWithin(long ms) {
    const sigset_t set = vxsim::stopSignals();
    const timespec timeout{ms / 1000, (ms % 1000) * 1000000};
    return ::sigtimedwait(&set, nullptr, &timeout) > 0;
}

// A whole run with pauses between the steps, for demos: simulated transfers,
// or a real copy with rsync.
vxsim::CopyResult play(const vxsim::Engine& engine, const RunPlan& plan) {
    engine.startRun(plan.type);
    const vxsim::CopyResult stopped{vxsim::Outcome::Stopped, {}};
    for (const char* phase : {"SharedPreflightStatus", "PreflightStatus", "MountLocalStatus"}) {
        engine.setStatus(phase);
        if (stopWithin(plan.stepMs)) return stopped;
    }
    engine.setStatus("CopyingStatus");
    if (plan.copy) {
        vxsim::CopyResult copied = vxsim::copyFolder(engine, plan.copyPlan, stopWithin);
        if (copied.outcome != vxsim::Outcome::Success) return copied;
    } else {
        for (long item = 1; item <= plan.items; ++item) {
            engine.beginItem(item == 1 ? "Macintosh HD" : "Data", int(item), int(plan.items));
            for (long file = 1; file <= plan.files; ++file) {
                engine.beginFile("Users/demo/Documents/file" + std::to_string(file) + ".txt");
                engine.partialUpdate(int(file * 37 % 90 + 5));
                if (stopWithin(plan.stepMs)) return stopped;
                engine.endFile(plan.files - file, plan.files);
            }
        }
    }
    engine.setStatus("MakeBootableStatus");
    if (stopWithin(plan.stepMs)) return stopped;
    return {plan.outcome, {}};
}

// The options of "run" after its type; false when they make no sense.
bool parseRunOptions(const std::vector<std::string>& args, RunPlan& plan) {
    bool simulated = false;
    for (std::size_t i = 2; i < args.size();) {
        const std::string& option = args[i];
        const std::size_t values = option == "--copy" ? 2 : 1;
        if (i + values >= args.size()) return false;
        const std::string& value = args[i + 1];
        bool valid = false;
        if (option == "--copy") {
            plan.copy = true;
            plan.copyPlan.source = value;
            plan.copyPlan.target = args[i + 2];
            valid = vxsim::isPlainAbsolutePath(plan.copyPlan.source) &&
                    vxsim::isPlainAbsolutePath(plan.copyPlan.target);
        } else if (option == "--bwlimit") {
            valid = toNumber(value, plan.copyPlan.bwlimitKiB) && plan.copyPlan.bwlimitKiB > 0;
        } else if (option == "--step-ms") {
            valid = toNumber(value, plan.stepMs) && plan.stepMs >= 0;
        } else {
            simulated = true;
            valid = (option == "--outcome" && vxsim::parseOutcome(value, plan.outcome)) ||
                    (option == "--items" && toNumber(value, plan.items) && plan.items > 0) ||
                    (option == "--files" && toNumber(value, plan.files) && plan.files > 0);
        }
        if (!valid) return false;
        i += 1 + values;
    }
    // A real copy's items and outcome are rsync's; a limit needs a copy.
    return plan.copy ? !simulated : plan.copyPlan.bwlimitKiB == 0;
}

int run(const std::string& root, const std::vector<std::string>& args) {
    const vxsim::Engine engine(root);
    const std::string& command = args[0];
    const auto count = args.size();
    long a = 0;
    long b = 0;
    vxsim::Outcome outcome{};
    if (command == "start" && count >= 2 && vxsim::isBackupType(args[1])) {
        // One step of a run that a script plays: the script runs it.
        engine.startRun(args[1], ::getppid());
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
        if (!parseRunOptions(args, plan)) return usage();
        const sigset_t stops = vxsim::stopSignals();
        ::sigprocmask(SIG_BLOCK, &stops, nullptr);
        const vxsim::CopyResult result = play(engine, plan);
        engine.finishRun(plan.type, result.outcome, std::time(nullptr), result.errors);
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
    try {
        if (args.size() == 2 && args[0] == "sample-folder") {
            vxsim::writeSampleFiles(args[1], vxsim::demoFiles());
            return 0;
        }
        if (root.empty() || root == "/" || args.empty()) return usage();
        return run(root, args);
    } catch (const std::exception& e) {
        std::cerr << "vxsim-engine: " << e.what() << "\n";
        return 1;
    }
}
