/*
 * Provides the shared test fixture: a temporary root that mkdtemp creates and that is deleted with
 * everything below it on destruction, plus an engine and paths rooted there and a fake platform
 * holding the strings notices use. launch builds a new controller, connects the loaded interface
 * and wakes it. The status accessors read through the controller, so they need launch first.
 */
#include "monitor_fixture.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace vx::test {

TempFolder::TempFolder() {
    const char* tmp = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp; mkdtemp rewrites the six X's in place.
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vxmonitor-test-XXXXXX";
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempFolder::~TempFolder() {
    // Errors are swallowed so the destructor never throws.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

MonitorTest::MonitorTest() : engine(root.path()), paths(root.path()) {
    engine.prepare();
    platform.strings = {{"BackupSuccess", "Backup completed"},
                        {"BackupFailure", "Backup failed"},
                        {"BackupExplanation", "Open Vorlix for details."},
                        {"CopyingStatus", "Copying files"},
                        {"PreflightStatus", "Preparing"}};
    platform.strings["BackupStopped"] = "Backup stopped";
}

void MonitorTest::launch() {
    controller = std::make_unique<VXMController>(platform, paths);
    controller->connectInterface(loadInterface(platform));
    controller->awakeFromNib();
}

std::string MonitorTest::statusTitle() const {
    return controller->theMenu->itemWithTag(kStatusLineTag)->title();
}

std::string MonitorTest::statusLineImage() const {
    return controller->theMenu->itemWithTag(kStatusLineTag)->image();
}

std::string MonitorTest::statusItemImage() const {
    // Without a status item this returns a placeholder instead of dereferencing null.
    return platform.statusItem ? platform.statusItem->image : std::string("(no status item)");
}

bool MonitorTest::exists(const std::string& path) const {
    std::error_code ignored;
    // symlink_status counts a dangling link as existing; any error yields false.
    return std::filesystem::exists(std::filesystem::symlink_status(path, ignored));
}

std::string MonitorTest::contents(const std::string& path) const {
    std::ifstream in(path, std::ios::binary);
    // An unopenable file reads as an empty string.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void MonitorTest::write(const std::string& path, const std::string& text) const {
    std::ofstream(path, std::ios::binary) << text;
}

}  // namespace vx::test
