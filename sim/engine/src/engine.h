// A stand-in for the backup engine: it leaves the files a real run leaves
// (pid, check, error, logs, status, item, progress log, last-backup files)
// under a root folder, one step at a time, so that the monitor can watch it.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <ctime>
#include <string>
#include <string_view>

namespace vxsim {

enum class Outcome { Success, Failure, Stopped };

bool isBackupType(std::string_view type);  // "daily", "weekly" or "monthly"
bool parseOutcome(std::string_view text, Outcome& outcome);

class Engine {
  public:
    // root "/" would be the real engine's places; tests use a folder.
    explicit Engine(std::string root);

    // The folders the engine keeps, the work folder among them.
    void prepare() const;

    // A run begins: check file, progress log, status, then the pid file,
    // which names the process that runs it (the monitor counts a pid file of
    // a process that is gone as no run).
    void startRun(std::string_view type, pid_t runner = ::getpid()) const;
    void setStatus(std::string_view statusKey) const;
    // A new backup item: its header in the progress log and its label
    // "NAME [INDEX/COUNT]" in the item file.
    void beginItem(std::string_view name, int index, int count) const;
    // One file transferred, as the transfer tool reports it: the file's name,
    // then progress updates that each begin with a carriage return, the last
    // with the transfer count and "to-chk=REMAINING/TOTAL".
    void transferFile(std::string_view fileName, long remaining, long total) const;
    // The same in steps: the name, updates without a line end while the file
    // is being transferred, then the closing report.
    void beginFile(std::string_view fileName) const;
    void partialUpdate(int percent) const;
    void endFile(long remaining, long total) const;
    // The run ends: error file (failure, stopped), history line, last-backup
    // files, logs, and last of all the pid file is removed. The error file
    // holds `errors` (what the transfer tool said) when there are any.
    void finishRun(std::string_view type, Outcome outcome, std::time_t when,
                   std::string_view errors = {}) const;

    // Markers the engine or the pane may leave for the monitor.
    void writeManualRunMarker() const;
    void writeOpenRequest() const;
    void writeAccessRequest() const;

    std::string pidFile(std::string_view type) const;
    std::string checkFile(std::string_view type) const;
    std::string errorFile(std::string_view type) const;
    std::string runLog(std::string_view type) const;
    std::string lastBackupFile(std::string_view type) const;
    std::string lastBackupTypeFile() const;
    std::string historyLog() const;
    std::string workFile(std::string_view name) const;

  private:
    std::string at(std::string_view absolutePath) const;

    std::string root_;
};

}  // namespace vxsim
