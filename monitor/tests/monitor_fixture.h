// A controller on the fake platform, watching a simulated engine that writes
// into a temporary root: tests read like the story of a run.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>

#include "controller.h"
#include "engine.h"
#include "fake_platform.h"

namespace vx::test {

using namespace std::chrono_literals;

// The fake clock's start: 2026-03-05 09:07 UTC.
inline constexpr std::time_t kFifthOfMarch0907 = 1772701620;
inline std::time_t someTime() {
    return kFifthOfMarch0907;
}

class TempFolder {
  public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

class MonitorTest : public ::testing::Test {
  protected:
    MonitorTest();

    // Loads the interface and starts the controller, as the program does.
    void launch();

    std::string statusTitle() const;
    std::string statusLineImage() const;
    std::string statusItemImage() const;
    std::vector<std::string> notices() const { return eventsStartingWith(platform, "notify "); }

    bool exists(const std::string& path) const;
    std::string contents(const std::string& path) const;
    void write(const std::string& path, const std::string& text) const;

    TempFolder root;
    vxsim::Engine engine;
    EnginePaths paths;
    FakePlatform platform;
    std::unique_ptr<VXMController> controller;
};

}  // namespace vx::test
