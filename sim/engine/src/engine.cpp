/*
 * Writes, one step at a time, the files a backup run leaves, with every absolute system path put
 * below the root by at() so that a test can aim the whole tree at a temporary folder. A run is
 * startRun, then setStatus, beginItem and the file-progress calls, which append to the work
 * folder's temp.log, then finishRun. finishRun copies temp.log into the type's run log and removes
 * the work files and the pid file. writeFile does every write and throws when one fails, and the
 * root is the only state kept between calls.
 */
#include "engine.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace vxsim {
namespace {

constexpr std::string_view kWorkFolder = "/tmp/com.corvanta.vorlix/";
constexpr std::string_view kSupportFolder = "/Library/Application Support/Vorlix/";

// Creates each ancestor and then the path itself, one prefix at a time: for "/a/b" it tries "/a"
// at the slash and "/a/b" at the end. Starting at 1 skips the empty prefix before the leading
// slash.
void makeFolders(const std::string& path) {
    for (std::size_t at = 1; at <= path.size(); ++at) {
        if (at == path.size() || path[at] == '/') {
            const std::string part = path.substr(0, at);
            // A folder that already exists is accepted, so prepare can repeat itself and pass
            // overlapping paths without an exception.
            if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST)
                throw std::runtime_error("cannot create " + part);
        }
    }
}

void writeFile(const std::string& path, std::string_view text, bool append = false) {
    std::ofstream out(path, append ? std::ios::binary | std::ios::app : std::ios::binary);
    out << text;
    if (!out) throw std::runtime_error("cannot write " + path);
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads as an empty string, so finishRun appends nothing when
    // temp.log is absent.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string formatTime(const char* format, std::time_t when) {
    std::tm local{};
    ::localtime_r(&when, &local);
    char text[64];
    // strftime returns the count of characters written, or 0 when the text would not fit in 64,
    // which gives an empty string.
    return std::string(text, std::strftime(text, sizeof text, format, &local));
}

// Byte counts as the transfer tool prints them: 1,234,567.
std::string withThousands(long value) {
    const std::string digits = std::to_string(value);
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes before each digit that starts a group of three counted from the end, but
        // never right after the sign: 1234567 gives "1,234,567" and -123 gives "-123", not
        // "-,123".
        if (i > 0 && (digits.size() - i) % 3 == 0 && digits[i - 1] != '-') grouped += ',';
        grouped += digits[i];
    }
    return grouped;
}

std::string progressUpdate(long bytes, int percent, const char* rate, const char* eta) {
    char text[128];
    std::snprintf(text, sizeof text, "\r%15s %3d%% %11s %9s", withThousands(bytes).c_str(), percent,
                  rate, eta);
    return text;
}

}  // namespace

bool isBackupType(std::string_view type) {
    return type == "daily" || type == "weekly" || type == "monthly";
}

bool parseOutcome(std::string_view text, Outcome& outcome) {
    if (text == "success")
        outcome = Outcome::Success;
    else if (text == "failure")
        outcome = Outcome::Failure;
    else if (text == "stopped")
        outcome = Outcome::Stopped;
    else
        return false;
    return true;
}

// Trailing slashes are dropped because at() appends paths that begin with a slash; a root of "/"
// becomes empty and leaves the absolute paths as they are.
Engine::Engine(std::string root) : root_(std::move(root)) {
    while (!root_.empty() && root_.back() == '/') root_.pop_back();
}

std::string Engine::at(std::string_view absolutePath) const {
    return root_ + std::string(absolutePath);
}

std::string Engine::pidFile(std::string_view type) const {
    return at("/var/run/com.corvanta.vorlix." + std::string(type) + ".pid");
}
// The check file lives in the work folder, not beside the pid file, and finishRun leaves it in
// place.
std::string Engine::checkFile(std::string_view type) const {
    return workFile(std::string(type) + ".chk");
}
std::string Engine::errorFile(std::string_view type) const {
    return at("/var/log/.vorlix_" + std::string(type) + ".err");
}
std::string Engine::runLog(std::string_view type) const {
    return at("/var/log/vorlix_" + std::string(type) + ".log");
}
std::string Engine::lastBackupFile(std::string_view type) const {
    return at(std::string(kSupportFolder) + "." + std::string(type) + "/.lastbackup");
}
std::string Engine::lastBackupTypeFile() const {
    return at(std::string(kSupportFolder) + ".lastbackuptype");
}
std::string Engine::historyLog() const {
    return at("/var/log/vorlix_history.log");
}
std::string Engine::workFile(std::string_view name) const {
    return at(std::string(kWorkFolder) + std::string(name));
}

void Engine::prepare() const {
    makeFolders(at(kWorkFolder));
    makeFolders(at("/var/run"));
    makeFolders(at("/var/log"));
    for (const char* type : {"daily", "weekly", "monthly"})
        makeFolders(at(std::string(kSupportFolder) + "." + type));
    makeFolders(at("/Library/PreferencePanes/Vorlix.prefPane/Contents/Resources"));
}

void Engine::startRun(std::string_view type, pid_t runner) const {
    prepare();
    writeFile(checkFile(type), "");
    // Truncating temp.log here means the run log later receives only this run's progress.
    writeFile(workFile("temp.log"), "building file list ... done\n");
    setStatus("SharedPreflightStatus");
    // The pid file comes last, so the check file, progress log and status already exist once it
    // appears.
    writeFile(pidFile(type), std::to_string(runner) + "\n");
}

void Engine::setStatus(std::string_view statusKey) const {
    writeFile(workFile("status"), std::string(statusKey) + "\n");
}

void Engine::beginItem(std::string_view name, int index, int count) const {
    const std::string label =
        std::string(name) + " [" + std::to_string(index) + "/" + std::to_string(count) + "]";
    // The header is appended, while the item file is overwritten and holds only the current label,
    // e.g. "Data [2/3]".
    writeFile(workFile("temp.log"), "--- Backup Item " + label + " ---\n", true);
    writeFile(workFile("item"), label + "\n");
}

void Engine::transferFile(std::string_view fileName, long remaining, long total) const {
    beginFile(fileName);
    // A single update at 50 %: 32768 × 50 = 1638400 bytes, printed as 1,638,400.
    partialUpdate(50);
    endFile(remaining, total);
}

void Engine::beginFile(std::string_view fileName) const {
    writeFile(workFile("temp.log"), std::string(fileName) + "\n", true);
}

void Engine::partialUpdate(int percent) const {
    writeFile(workFile("temp.log"),
              progressUpdate(32768L * percent, percent, "1.21MB/s", "0:00:04"), true);
}

void Engine::endFile(long remaining, long total) const {
    std::string line = progressUpdate(3276800L, 100, "2.42MB/s", "0:00:00");
    // The transfer count is total minus remaining: remaining 3 of 10 appends "(xfr#7,
    // to-chk=3/10)" plus the line end that partial updates lack.
    line += " (xfr#" + std::to_string(total - remaining) + ", to-chk=" + std::to_string(remaining) +
            "/" + std::to_string(total) + ")\n";
    writeFile(workFile("temp.log"), line, true);
}

void Engine::finishRun(std::string_view type, Outcome outcome, std::time_t when,
                       std::string_view errors) const {
    const char* result = "SUCCESS";
    switch (outcome) {
        case Outcome::Success:
            ::unlink(errorFile(type).c_str());
            break;
        case Outcome::Failure:
            result = "FAILURE";
            writeFile(errorFile(type),
                      errors.empty()
                          ? "rsync error: some files could not be transferred (code 23)\n"
                          : errors);
            break;
        case Outcome::Stopped:
            result = "STOPPED";
            writeFile(errorFile(type), "Backup stopped by user\n" + std::string(errors));
            break;
    }
    setStatus("FinishingStatus");
    writeFile(historyLog(),
              formatTime("%Y-%m-%d %H:%M:%S ", when) + std::string(type) + " " + result + "\n",
              true);
    writeFile(lastBackupFile(type), formatTime("%m/%d/%y %H:%M", when) + "\n");
    writeFile(lastBackupTypeFile(), std::string(type) + "\n");
    // temp.log holds the run's only copy of its progress, so it is appended to the run log before
    // the work files are unlinked.
    writeFile(runLog(type), readFile(workFile("temp.log")), true);
    // The pid file is unlinked after every result file is written and the work files are gone.
    for (const char* name : {"temp.log", "status", "item"}) ::unlink(workFile(name).c_str());
    ::unlink(pidFile(type).c_str());
}

void Engine::writeManualRunMarker() const {
    writeFile(workFile("vorlix_manual.sh"), "");
}
void Engine::writeOpenRequest() const {
    writeFile(workFile("open"), "");
}
void Engine::writeAccessRequest() const {
    writeFile(workFile("need_access"), "");
}

}  // namespace vxsim
