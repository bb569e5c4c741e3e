// The string table's keys. The controller looks its texts up by key while it
// runs, where lupdate cannot see them; listed here they stay in the
// translation sources (monitor/resources/vxmonitor_*.ts).
#include <QtGlobal>

namespace vx {

extern const char* const kStringTableKeys[];
const char* const kStringTableKeys[] = {
    // Phases of a run, as the engine's status file names them.
    QT_TRANSLATE_NOOP("Localizable", "SharedPreflightStatus"),
    QT_TRANSLATE_NOOP("Localizable", "PreflightStatus"),
    QT_TRANSLATE_NOOP("Localizable", "AutoConnectStatus"),
    QT_TRANSLATE_NOOP("Localizable", "RepairingDisksStatus"),
    QT_TRANSLATE_NOOP("Localizable", "ToastStatus"),
    QT_TRANSLATE_NOOP("Localizable", "MountLocalStatus"),
    QT_TRANSLATE_NOOP("Localizable", "CopyingStatus"),
    QT_TRANSLATE_NOOP("Localizable", "SharedCacheStatus"),
    QT_TRANSLATE_NOOP("Localizable", "VerifyingDestination"),
    QT_TRANSLATE_NOOP("Localizable", "MakeBootableStatus"),
    QT_TRANSLATE_NOOP("Localizable", "PruneArchivesStatus"),
    QT_TRANSLATE_NOOP("Localizable", "FinishingStatus"),
    // The completion notice.
    QT_TRANSLATE_NOOP("Localizable", "BackupFailure"),
    QT_TRANSLATE_NOOP("Localizable", "BackupSuccess"),
    QT_TRANSLATE_NOOP("Localizable", "BackupStopped"),
    // No good backup for some days; "%1" is the number of days, always 2 or more.
    QT_TRANSLATE_NOOP("Localizable", "NoGoodBackupForDays"),
    QT_TRANSLATE_NOOP("Localizable", "DaysAgo"),
    QT_TRANSLATE_NOOP("Localizable", "LastGoodDaysAgo"),
    QT_TRANSLATE_NOOP("Localizable", "BackupExplanation"),
    QT_TRANSLATE_NOOP("Localizable", "BackupExplanationFromMenu"),
    QT_TRANSLATE_NOOP("Localizable", "NoticeAction"),
    // The notice when no system tray has come to show the status icon.
    QT_TRANSLATE_NOOP("Localizable", "NoTrayTitle"),
    QT_TRANSLATE_NOOP("Localizable", "NoTrayExplanation"),
    QT_TRANSLATE_NOOP("Localizable", "NoTrayExplanationGnome"),
    // The status menu and the stop alert.
    QT_TRANSLATE_NOOP("Localizable", "SuccessRate"),
    QT_TRANSLATE_NOOP("Localizable", "Upcoming"),
    QT_TRANSLATE_NOOP("Localizable", "NoneScheduled"),
    QT_TRANSLATE_NOOP("Localizable", "BackupInProgress"),
    QT_TRANSLATE_NOOP("Localizable", "AreYouSure"),
    QT_TRANSLATE_NOOP("Localizable", "Continue"),
    QT_TRANSLATE_NOOP("Localizable", "Stop"),
    QT_TRANSLATE_NOOP("Localizable", "StopBackupTitle"),
    // The privacy assistant's link to the help page.
    QT_TRANSLATE_NOOP("Localizable", "MoreInfo"),
    // Do Not Disturb and the snooze window; the countdown or the end time follows.
    QT_TRANSLATE_NOOP("Localizable", "Resting"),
    QT_TRANSLATE_NOOP("Localizable", "Snoozed"),
    // The notice when the marker that pauses backups could not be written,
    // and why: "%1" is the folder or the marker, "%2" the system's reason.
    QT_TRANSLATE_NOOP("Localizable", "PauseFailed"),
    QT_TRANSLATE_NOOP("Localizable", "MarkerFolderUnusable"),
    QT_TRANSLATE_NOOP("Localizable", "MarkerNameTaken"),
    QT_TRANSLATE_NOOP("Localizable", "MarkerWriteFailed"),
    // The tray icon's tooltip; the date follows directly.
    QT_TRANSLATE_NOOP("Localizable", "LastBackup"),
    QT_TRANSLATE_NOOP("Localizable", "NextBackup"),
    // Titles of the menu's own items.
    QT_TRANSLATE_NOOP("Localizable", "DoNotDisturb"),
    QT_TRANSLATE_NOOP("Localizable", "DoNotDisturbFor"),
    QT_TRANSLATE_NOOP("Localizable", "OneHour"),
    QT_TRANSLATE_NOOP("Localizable", "Hours2"),
    QT_TRANSLATE_NOOP("Localizable", "Hours3"),
    QT_TRANSLATE_NOOP("Localizable", "Hours4"),
    QT_TRANSLATE_NOOP("Localizable", "Hours5"),
    QT_TRANSLATE_NOOP("Localizable", "Hours6"),
    QT_TRANSLATE_NOOP("Localizable", "Hours7"),
    QT_TRANSLATE_NOOP("Localizable", "Hours8"),
    QT_TRANSLATE_NOOP("Localizable", "ShowDetails"),
    QT_TRANSLATE_NOOP("Localizable", "ShowHistory"),
    QT_TRANSLATE_NOOP("Localizable", "OpenVorlix"),
    QT_TRANSLATE_NOOP("Localizable", "FullDiskAccessAssistant"),
    QT_TRANSLATE_NOOP("Localizable", "StopBackup"),
    QT_TRANSLATE_NOOP("Localizable", "Quit"),
};

}  // namespace vx
