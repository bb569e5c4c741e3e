// Every file and tool of the backup engine and the preference pane that the
// monitor touches, resolved under one root so that tests and demos can run
// against a folder of their own.
#pragma once

#include <string>
#include <string_view>

#include "backup_type.h"

namespace vx {

class EnginePaths {
  public:
    // root "/" gives the real paths; any other folder is put in front of them.
    explicit EnginePaths(std::string root = "/");
    // From VXMONITOR_ROOT, "/" when it is unset or empty.
    static EnginePaths fromEnvironment();

    const std::string& root() const { return root_; }

    std::string pidFile(BackupType type) const;
    std::string checkFile(BackupType type) const;
    std::string errorFile(BackupType type) const;
    std::string runLog(BackupType type) const;
    std::string lastBackupFile(BackupType type) const;
    std::string lastBackupTypeFile() const;
    std::string historyLog() const;

    std::string workFolder() const;  // ends with "/"
    std::string workFile(std::string_view name) const;
    std::string progressLog() const { return workFile("temp.log"); }
    std::string statusFile() const { return workFile("status"); }
    std::string itemFile() const { return workFile("item"); }
    std::string percentFile() const { return workFile("percent"); }
    std::string openRequest() const { return workFile("open"); }
    std::string manualRunMarker() const;
    std::string accessRequest() const { return workFile("need_access"); }
    std::string pausedMarker() const { return workFile("paused"); }
    std::string snoozedMarker() const { return workFile("snoozed"); }
    std::string noTimerFile() const { return workFile("no_timer"); }

    std::string preferencePane() const;
    std::string paneTool(std::string_view name) const;  // "cronlist", "abort_backup", "rsync"

  private:
    std::string at(std::string_view absolutePath) const;

    std::string root_;  // without a trailing "/"; empty for "/"
};

}  // namespace vx
