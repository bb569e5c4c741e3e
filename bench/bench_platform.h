// The tests' fake desktop, doing the one thing at each tick that the real
// one does and the fake leaves out: reading the pane's preference file.
#pragma once

#include <fstream>
#include <string>

#include "bench_data.h"
#include "controller.h"
#include "fake_platform.h"
#include "interface.h"

namespace vxbench {

class BenchPlatform : public vx::test::FakePlatform {
  public:
    explicit BenchPlatform(std::string preferenceFile)
        : preferenceFile_(std::move(preferenceFile)) {}
    vx::PreferenceDomain preferenceDomain() const override {
        return vx::readPreferenceDomain(preferenceFile_);
    }
    // Shell commands and programs the controller started.
    std::size_t processesStarted() const {
        return vx::test::eventsStartingWith(*this, "shell ").size() +
               vx::test::eventsStartingWith(*this, "start ").size();
    }

  private:
    std::string preferenceFile_;
};

// The pane's settings as a user leaves them: sound on, snooze window set.
inline constexpr const char* kPreferences =
    "[General]\nShowInMenuBar=true\nPlaySound=true\nSound=Glass\nRepeating=true\n"
    "SnoozeEnabled=true\nSnoozeBegin=1\nSnoozeEnd=5\n";

// A started monitor on the bench platform, its preference file written under root.
struct BenchMonitor {
    explicit BenchMonitor(const std::string& root)
        : preferences(root + "/prefs.conf"),
          platform(preferences),
          controller(platform, vx::EnginePaths(root)) {
        // Rewritten only when it differs, so that its stamp stays settled between benchmarks.
        if (readWhole(preferences) != kPreferences) std::ofstream(preferences) << kPreferences;
        controller.connectInterface(vx::loadInterface(platform));
        controller.awakeFromNib();
    }
    // The progress part of a run's tick, as the tick calls it: within one
    // look at the work folder.
    void progressTick() {
        const vx::FileManager::Tick tick(controller.fm);
        controller.updateProgress();
    }
    std::string preferences;
    BenchPlatform platform;
    vx::VXMController controller;
};

}  // namespace vxbench
