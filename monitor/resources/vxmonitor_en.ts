<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>Localizable</name>
    <message>
        <source>SuccessRate</source>
        <translation>Success rate:</translation>
    </message>
    <message>
        <source>NoneScheduled</source>
        <translation>No backups scheduled</translation>
    </message>
    <message>
        <source>Upcoming</source>
        <translation>Upcoming backups</translation>
    </message>
    <message>
        <source>DoNotDisturb</source>
        <translation>Do Not Disturb</translation>
    </message>
    <message>
        <source>DoNotDisturbFor</source>
        <translation>Do Not Disturb For</translation>
    </message>
    <message>
        <source>OneHour</source>
        <translation>1 hour</translation>
    </message>
    <message>
        <source>Hours2</source>
        <translation>2 hours</translation>
    </message>
    <message>
        <source>Hours3</source>
        <translation>3 hours</translation>
    </message>
    <message>
        <source>Hours4</source>
        <translation>4 hours</translation>
    </message>
    <message>
        <source>Hours5</source>
        <translation>5 hours</translation>
    </message>
    <message>
        <source>Hours6</source>
        <translation>6 hours</translation>
    </message>
    <message>
        <source>Hours7</source>
        <translation>7 hours</translation>
    </message>
    <message>
        <source>Hours8</source>
        <translation>8 hours</translation>
    </message>
    <message>
        <source>ShowDetails</source>
        <translation>Show Details…</translation>
    </message>
    <message>
        <source>ShowHistory</source>
        <translation>Show History…</translation>
    </message>
    <message>
        <source>OpenVorlix</source>
        <translation>Open Vorlix…</translation>
    </message>
    <message>
        <source>FullDiskAccessAssistant</source>
        <translation>Full Disk Access Assistant…</translation>
    </message>
    <message>
        <source>StopBackup</source>
        <translation>Stop Backup…</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Quit Vorlix Monitor</translation>
    </message>
    <message>
        <source>BackupSuccess</source>
        <translation>Backup completed</translation>
    </message>
    <message>
        <source>BackupFailure</source>
        <translation>Backup failed</translation>
    </message>
    <message>
        <source>BackupStopped</source>
        <translation>Backup stopped</translation>
    </message>
    <message>
        <source>NoGoodBackupForDays</source>
        <translation>No good backup for %1 days</translation>
    </message>
    <message>
        <source>DaysAgo</source>
        <translation>%1 days ago</translation>
    </message>
    <message>
        <source>LastGoodDaysAgo</source>
        <translation>last good backup %1 days ago</translation>
    </message>
    <message>
        <source>BackupExplanation</source>
        <translation>Open Vorlix to see the details.</translation>
    </message>
    <message>
        <source>BackupExplanationFromMenu</source>
        <translation>Choose Open Vorlix in the monitor’s menu to see the details.</translation>
    </message>
    <message>
        <source>NoticeAction</source>
        <translation>Open Vorlix</translation>
    </message>
    <message>
        <source>SharedPreflightStatus</source>
        <translation>Getting ready</translation>
    </message>
    <message>
        <source>PreflightStatus</source>
        <translation>Checking the disks</translation>
    </message>
    <message>
        <source>AutoConnectStatus</source>
        <translation>Connecting the backup disk</translation>
    </message>
    <message>
        <source>RepairingDisksStatus</source>
        <translation>Repairing the disks</translation>
    </message>
    <message>
        <source>ToastStatus</source>
        <translation>Preparing the backup disk</translation>
    </message>
    <message>
        <source>MountLocalStatus</source>
        <translation>Mounting the backup disk</translation>
    </message>
    <message>
        <source>CopyingStatus</source>
        <translation>Copying</translation>
    </message>
    <message>
        <source>SharedCacheStatus</source>
        <translation>Updating the shared cache</translation>
    </message>
    <message>
        <source>VerifyingDestination</source>
        <translation>Verifying the backup</translation>
    </message>
    <message>
        <source>MakeBootableStatus</source>
        <translation>Making the backup bootable</translation>
    </message>
    <message>
        <source>PruneArchivesStatus</source>
        <translation>Pruning old archives</translation>
    </message>
    <message>
        <source>FinishingStatus</source>
        <translation>Finishing</translation>
    </message>
    <message>
        <source>BackupInProgress</source>
        <translation>A backup is in progress.</translation>
    </message>
    <message>
        <source>AreYouSure</source>
        <translation>Do you really want to stop it?</translation>
    </message>
    <message>
        <source>Continue</source>
        <translation>Continue</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>StopBackupTitle</source>
        <translation>Stop the backup?</translation>
    </message>
    <message>
        <source>MoreInfo</source>
        <translation>More Info</translation>
    </message>
    <message>
        <source>Resting</source>
        <translation>Resting: </translation>
    </message>
    <message>
        <source>Snoozed</source>
        <translation>Snoozed until </translation>
    </message>
    <message>
        <source>PauseFailed</source>
        <translation>Backups could not be paused</translation>
    </message>
    <message>
        <source>MarkerFolderUnusable</source>
        <translation>The folder %1 is missing or belongs to another user.</translation>
    </message>
    <message>
        <source>MarkerNameTaken</source>
        <translation>Something that is not this user’s file has the name %1.</translation>
    </message>
    <message>
        <source>MarkerWriteFailed</source>
        <translation>%1 could not be written: %2</translation>
    </message>
    <message>
        <source>LastBackup</source>
        <translation>Last backup: </translation>
    </message>
    <message>
        <source>NextBackup</source>
        <translation>Next backup: </translation>
    </message>
    <message>
        <source>NoTrayTitle</source>
        <translation>The status icon needs a system tray</translation>
    </message>
    <message>
        <source>NoTrayExplanation</source>
        <translation>No system tray has appeared on this desktop, so the status icon cannot be shown. It appears once a tray is there, at the latest the next time you log in.</translation>
    </message>
    <message>
        <source>NoTrayExplanationGnome</source>
        <translation>On GNOME, the system tray comes with the AppIndicator and KStatusNotifierItem Support extension: turn it on in Extensions. The icon appears once the extension runs, at the latest the next time you log in.</translation>
    </message>
</context>
<context>
    <name>PrivacyAssistant</name>
    <message>
        <source>Full Disk Access</source>
        <translation>Full Disk Access</translation>
    </message>
    <message>
        <source>Vorlix needs Full Disk Access</source>
        <translation>Vorlix needs Full Disk Access</translation>
    </message>
    <message>
        <source>Scheduled backups are run by the cron daemon with the rsync tool of Vorlix. Both need Full Disk Access to copy every file. Take the four steps below one after the other; the picture shows what to do next.</source>
        <translation>Scheduled backups are run by the cron daemon with the rsync tool of Vorlix. Both need Full Disk Access to copy every file. Take the four steps below one after the other; the picture shows what to do next.</translation>
    </message>
    <message>
        <source>1. Open Full Disk Access</source>
        <translation>1. Open Full Disk Access</translation>
    </message>
    <message>
        <source>2. Show cron</source>
        <translation>2. Show cron</translation>
    </message>
    <message>
        <source>3. Show rsync</source>
        <translation>3. Show rsync</translation>
    </message>
    <message>
        <source>4. Show System Preferences</source>
        <translation>4. Show System Preferences</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>Done</translation>
    </message>
    <message>
        <source>Step picture</source>
        <translation>Step picture</translation>
    </message>
    <message>
        <source>Four steps: open Full Disk Access, then add cron, rsync and System Preferences to its list.</source>
        <translation>Four steps: open Full Disk Access, then add cron, rsync and System Preferences to its list.</translation>
    </message>
    <message>
        <source>Step 1: the Full Disk Access list is open in Security &amp; Privacy.</source>
        <translation>Step 1: the Full Disk Access list is open in Security &amp; Privacy.</translation>
    </message>
    <message>
        <source>Step 2: drag cron from the file viewer into the Full Disk Access list.</source>
        <translation>Step 2: drag cron from the file viewer into the Full Disk Access list.</translation>
    </message>
    <message>
        <source>Step 3: drag rsync from the file viewer into the Full Disk Access list.</source>
        <translation>Step 3: drag rsync from the file viewer into the Full Disk Access list.</translation>
    </message>
    <message>
        <source>Step 4: drag System Preferences from the file viewer into the Full Disk Access list.</source>
        <translation>Step 4: drag System Preferences from the file viewer into the Full Disk Access list.</translation>
    </message>
    <message>
        <source>Done: cron, rsync and System Preferences are in the Full Disk Access list.</source>
        <translation>Done: cron, rsync and System Preferences are in the Full Disk Access list.</translation>
    </message>
</context>
<context>
    <name>vx::VorlixWindow</name>
    <message>
        <source>Daily</source>
        <translation>Daily</translation>
    </message>
    <message>
        <source>Weekly</source>
        <translation>Weekly</translation>
    </message>
    <message>
        <source>Monthly</source>
        <translation>Monthly</translation>
    </message>
    <message>
        <source>Succeeded</source>
        <translation>Succeeded</translation>
    </message>
    <message>
        <source>Stopped</source>
        <translation>Stopped</translation>
    </message>
    <message>
        <source>Failed</source>
        <translation>Failed</translation>
    </message>
    <message>
        <source>Last backups</source>
        <translation>Last backups</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>Date</translation>
    </message>
    <message>
        <source>Backup</source>
        <translation>Backup</translation>
    </message>
    <message>
        <source>Result</source>
        <translation>Result</translation>
    </message>
    <message>
        <source>Columns</source>
        <translation>Columns</translation>
    </message>
    <message>
        <source>Next backups</source>
        <translation>Next backups</translation>
    </message>
    <message>
        <source>Success rate</source>
        <translation>Success rate</translation>
    </message>
    <message>
        <source>Actions</source>
        <translation>Actions</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Reason: %1</source>
        <translation>Reason: %1</translation>
    </message>
    <message>
        <source>No backup has finished yet.</source>
        <translation>No backup has finished yet.</translation>
    </message>
</context>
</TS>
