/*
 * Builds every path as the root followed by the real absolute path. The constructor strips
 * trailing slashes, so root "/" becomes empty and at() gives the real path unchanged. Per-type
 * files put the type's name between a fixed prefix and suffix, and work files are names appended
 * to the work folder.
 */
#include "engine_paths.h"

#include <cstdlib>
#include <utility>

namespace vx {
namespace {

// The engine's scripts are shell scripts; the manual-run marker carries
// their extension.
constexpr std::string_view kEngineScriptExtension = ".sh";

// Example: before "/var/log/vorlix_" and after ".log" give "/var/log/vorlix_", then the type's
// name, then ".log".
std::string withType(std::string_view before, BackupType type, std::string_view after) {
    std::string path(before);
    path += backupTypeName(type);
    path += after;
    return path;
}

}  // namespace

// Trailing slashes go so that at() never doubles one: "/" becomes "" and "/srv/demo/" becomes
// "/srv/demo".
EnginePaths::EnginePaths(std::string root) : root_(std::move(root)) {
    while (!root_.empty() && root_.back() == '/') root_.pop_back();
}

EnginePaths EnginePaths::fromEnvironment() {
    const char* root = std::getenv("VXMONITOR_ROOT");
    // An unset or empty variable falls back to "/", which gives the real paths.
    return EnginePaths(root && *root ? root : "/");
}

std::string EnginePaths::at(std::string_view absolutePath) const {
    return root_ + std::string(absolutePath);
}

std::string EnginePaths::pidFile(BackupType type) const {
    return at(withType("/var/run/com.corvanta.vorlix.", type, ".pid"));
}

std::string EnginePaths::checkFile(BackupType type) const {
    return workFile(withType("", type, ".chk"));
}

std::string EnginePaths::errorFile(BackupType type) const {
    return at(withType("/var/log/.vorlix_", type, ".err"));
}

std::string EnginePaths::runLog(BackupType type) const {
    return at(withType("/var/log/vorlix_", type, ".log"));
}

std::string EnginePaths::lastBackupFile(BackupType type) const {
    return at(withType("/Library/Application Support/Vorlix/.", type, "/.lastbackup"));
}

std::string EnginePaths::lastBackupTypeFile() const {
    return at("/Library/Application Support/Vorlix/.lastbackuptype");
}

std::string EnginePaths::historyLog() const {
    return at("/var/log/vorlix_history.log");
}

std::string EnginePaths::workFolder() const {
    return at("/tmp/com.corvanta.vorlix/");
}

std::string EnginePaths::workFile(std::string_view name) const {
    return workFolder() + std::string(name);
}

std::string EnginePaths::manualRunMarker() const {
    return workFile(std::string("vorlix_manual") + std::string(kEngineScriptExtension));
}

std::string EnginePaths::preferencePane() const {
    return at("/Library/PreferencePanes/Vorlix.prefPane");
}

std::string EnginePaths::paneTool(std::string_view name) const {
    // preferencePane() already carries the root, so the tool's name is appended without a second
    // at().
    return preferencePane() + "/Contents/Resources/" + std::string(name);
}

}  // namespace vx
