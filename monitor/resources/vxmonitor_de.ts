<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>Localizable</name>
    <message>
        <source>SuccessRate</source>
        <translation>Erfolgsquote:</translation>
    </message>
    <message>
        <source>NoneScheduled</source>
        <translation>Keine Sicherungen geplant</translation>
    </message>
    <message>
        <source>Upcoming</source>
        <translation>Anstehende Sicherungen</translation>
    </message>
    <message>
        <source>DoNotDisturb</source>
        <translation>Nicht stören</translation>
    </message>
    <message>
        <source>DoNotDisturbFor</source>
        <translation>Nicht stören für</translation>
    </message>
    <message>
        <source>OneHour</source>
        <translation>1 Stunde</translation>
    </message>
    <message>
        <source>Hours2</source>
        <translation>2 Stunden</translation>
    </message>
    <message>
        <source>Hours3</source>
        <translation>3 Stunden</translation>
    </message>
    <message>
        <source>Hours4</source>
        <translation>4 Stunden</translation>
    </message>
    <message>
        <source>Hours5</source>
        <translation>5 Stunden</translation>
    </message>
    <message>
        <source>Hours6</source>
        <translation>6 Stunden</translation>
    </message>
    <message>
        <source>Hours7</source>
        <translation>7 Stunden</translation>
    </message>
    <message>
        <source>Hours8</source>
        <translation>8 Stunden</translation>
    </message>
    <message>
        <source>ShowDetails</source>
        <translation>Details anzeigen …</translation>
    </message>
    <message>
        <source>ShowHistory</source>
        <translation>Verlauf anzeigen …</translation>
    </message>
    <message>
        <source>OpenVorlix</source>
        <translation>Vorlix öffnen …</translation>
    </message>
    <message>
        <source>FullDiskAccessAssistant</source>
        <translation>Assistent für den vollen Festplattenzugriff …</translation>
    </message>
    <message>
        <source>StopBackup</source>
        <translation>Sicherung stoppen …</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Vorlix Monitor beenden</translation>
    </message>
    <message>
        <source>BackupSuccess</source>
        <translation>Sicherung abgeschlossen</translation>
    </message>
    <message>
        <source>BackupFailure</source>
        <translation>Sicherung fehlgeschlagen</translation>
    </message>
    <message>
        <source>BackupStopped</source>
        <translation>Sicherung abgebrochen</translation>
    </message>
    <message>
        <source>NoGoodBackupForDays</source>
        <translation>Seit %1 Tagen keine erfolgreiche Sicherung</translation>
    </message>
    <message>
        <source>DaysAgo</source>
        <translation>vor %1 Tagen</translation>
    </message>
    <message>
        <source>LastGoodDaysAgo</source>
        <translation>letzte erfolgreiche Sicherung vor %1 Tagen</translation>
    </message>
    <message>
        <source>BackupExplanation</source>
        <translation>Vorlix öffnen, um die Einzelheiten zu sehen.</translation>
    </message>
    <message>
        <source>BackupExplanationFromMenu</source>
        <translation>Für die Einzelheiten im Menü des Monitors „Vorlix öffnen“ wählen.</translation>
    </message>
    <message>
        <source>NoticeAction</source>
        <translation>Vorlix öffnen</translation>
    </message>
    <message>
        <source>SharedPreflightStatus</source>
        <translation>Vorbereitung</translation>
    </message>
    <message>
        <source>PreflightStatus</source>
        <translation>Festplatten werden geprüft</translation>
    </message>
    <message>
        <source>AutoConnectStatus</source>
        <translation>Sicherungsfestplatte wird verbunden</translation>
    </message>
    <message>
        <source>RepairingDisksStatus</source>
        <translation>Festplatten werden repariert</translation>
    </message>
    <message>
        <source>ToastStatus</source>
        <translation>Sicherungsfestplatte wird vorbereitet</translation>
    </message>
    <message>
        <source>MountLocalStatus</source>
        <translation>Sicherungsfestplatte wird aktiviert</translation>
    </message>
    <message>
        <source>CopyingStatus</source>
        <translation>Kopieren</translation>
    </message>
    <message>
        <source>SharedCacheStatus</source>
        <translation>Gemeinsamer Cache wird aktualisiert</translation>
    </message>
    <message>
        <source>VerifyingDestination</source>
        <translation>Sicherung wird überprüft</translation>
    </message>
    <message>
        <source>MakeBootableStatus</source>
        <translation>Sicherung wird startfähig gemacht</translation>
    </message>
    <message>
        <source>PruneArchivesStatus</source>
        <translation>Alte Archive werden bereinigt</translation>
    </message>
    <message>
        <source>FinishingStatus</source>
        <translation>Abschluss</translation>
    </message>
    <message>
        <source>BackupInProgress</source>
        <translation>Eine Sicherung läuft gerade.</translation>
    </message>
    <message>
        <source>AreYouSure</source>
        <translation>Möchten Sie sie wirklich stoppen?</translation>
    </message>
    <message>
        <source>Continue</source>
        <translation>Fortfahren</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Stoppen</translation>
    </message>
    <message>
        <source>StopBackupTitle</source>
        <translation>Sicherung stoppen?</translation>
    </message>
    <message>
        <source>MoreInfo</source>
        <translation>Weitere Informationen</translation>
    </message>
    <message>
        <source>Resting</source>
        <translation>Pause: </translation>
    </message>
    <message>
        <source>Snoozed</source>
        <translation>Ausgesetzt bis </translation>
    </message>
    <message>
        <source>PauseFailed</source>
        <translation>Die Sicherungen konnten nicht angehalten werden</translation>
    </message>
    <message>
        <source>MarkerFolderUnusable</source>
        <translation>Der Ordner %1 fehlt oder gehört einem anderen Benutzer.</translation>
    </message>
    <message>
        <source>MarkerNameTaken</source>
        <translation>Den Namen %1 trägt etwas, das keine Datei dieses Benutzers ist.</translation>
    </message>
    <message>
        <source>MarkerWriteFailed</source>
        <translation>%1 konnte nicht geschrieben werden: %2</translation>
    </message>
    <message>
        <source>LastBackup</source>
        <translation>Letzte Sicherung: </translation>
    </message>
    <message>
        <source>NextBackup</source>
        <translation>Nächste Sicherung: </translation>
    </message>
    <message>
        <source>NoTrayTitle</source>
        <translation>Das Statussymbol braucht einen Infobereich</translation>
    </message>
    <message>
        <source>NoTrayExplanation</source>
        <translation>Auf dieser Arbeitsfläche ist kein Infobereich (System-Tray) erschienen, daher kann das Statussymbol nicht gezeigt werden. Es erscheint, sobald einer da ist, spätestens bei der nächsten Anmeldung.</translation>
    </message>
    <message>
        <source>NoTrayExplanationGnome</source>
        <translation>Unter GNOME bringt die Erweiterung „AppIndicator and KStatusNotifierItem Support“ den Infobereich mit: sie unter „Erweiterungen“ einschalten. Das Symbol erscheint, sobald sie läuft, spätestens bei der nächsten Anmeldung.</translation>
    </message>
</context>
<context>
    <name>PrivacyAssistant</name>
    <message>
        <source>Full Disk Access</source>
        <translation>Festplattenvollzugriff</translation>
    </message>
    <message>
        <source>Vorlix needs Full Disk Access</source>
        <translation>Vorlix braucht Festplattenvollzugriff</translation>
    </message>
    <message>
        <source>Scheduled backups are run by the cron daemon with the rsync tool of Vorlix. Both need Full Disk Access to copy every file. Take the four steps below one after the other; the picture shows what to do next.</source>
        <translation>Geplante Sicherungen führt der cron-Dienst mit dem rsync-Werkzeug von Vorlix aus. Beide brauchen Festplattenvollzugriff, um jede Datei kopieren zu können. Gehen Sie die vier Schritte unten nacheinander durch; das Bild zeigt, was als Nächstes zu tun ist.</translation>
    </message>
    <message>
        <source>1. Open Full Disk Access</source>
        <translation>1. Festplattenvollzugriff öffnen</translation>
    </message>
    <message>
        <source>2. Show cron</source>
        <translation>2. cron zeigen</translation>
    </message>
    <message>
        <source>3. Show rsync</source>
        <translation>3. rsync zeigen</translation>
    </message>
    <message>
        <source>4. Show System Preferences</source>
        <translation>4. Systemeinstellungen zeigen</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>Fertig</translation>
    </message>
    <message>
        <source>Step picture</source>
        <translation>Bild zum Schritt</translation>
    </message>
    <message>
        <source>Four steps: open Full Disk Access, then add cron, rsync and System Preferences to its list.</source>
        <translation>Vier Schritte: Festplattenvollzugriff öffnen, dann cron, rsync und Systemeinstellungen zu seiner Liste hinzufügen.</translation>
    </message>
    <message>
        <source>Step 1: the Full Disk Access list is open in Security &amp; Privacy.</source>
        <translation>Schritt 1: Die Liste „Festplattenvollzugriff“ ist unter „Sicherheit“ geöffnet.</translation>
    </message>
    <message>
        <source>Step 2: drag cron from the file viewer into the Full Disk Access list.</source>
        <translation>Schritt 2: cron aus der Dateiansicht in die Liste „Festplattenvollzugriff“ ziehen.</translation>
    </message>
    <message>
        <source>Step 3: drag rsync from the file viewer into the Full Disk Access list.</source>
        <translation>Schritt 3: rsync aus der Dateiansicht in die Liste „Festplattenvollzugriff“ ziehen.</translation>
    </message>
    <message>
        <source>Step 4: drag System Preferences from the file viewer into the Full Disk Access list.</source>
        <translation>Schritt 4: Systemeinstellungen aus der Dateiansicht in die Liste „Festplattenvollzugriff“ ziehen.</translation>
    </message>
    <message>
        <source>Done: cron, rsync and System Preferences are in the Full Disk Access list.</source>
        <translation>Fertig: cron, rsync und Systemeinstellungen stehen in der Liste „Festplattenvollzugriff“.</translation>
    </message>
</context>
<context>
    <name>vx::VorlixWindow</name>
    <message>
        <source>Daily</source>
        <translation>Täglich</translation>
    </message>
    <message>
        <source>Weekly</source>
        <translation>Wöchentlich</translation>
    </message>
    <message>
        <source>Monthly</source>
        <translation>Monatlich</translation>
    </message>
    <message>
        <source>Succeeded</source>
        <translation>Erfolgreich</translation>
    </message>
    <message>
        <source>Stopped</source>
        <translation>Gestoppt</translation>
    </message>
    <message>
        <source>Failed</source>
        <translation>Fehlgeschlagen</translation>
    </message>
    <message>
        <source>Last backups</source>
        <translation>Letzte Sicherungen</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>Datum</translation>
    </message>
    <message>
        <source>Backup</source>
        <translation>Sicherung</translation>
    </message>
    <message>
        <source>Result</source>
        <translation>Ergebnis</translation>
    </message>
    <message>
        <source>Columns</source>
        <translation>Spalten</translation>
    </message>
    <message>
        <source>Next backups</source>
        <translation>Nächste Sicherungen</translation>
    </message>
    <message>
        <source>Success rate</source>
        <translation>Erfolgsquote</translation>
    </message>
    <message>
        <source>Actions</source>
        <translation>Aktionen</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Reason: %1</source>
        <translation>Grund: %1</translation>
    </message>
    <message>
        <source>No backup has finished yet.</source>
        <translation>Bisher ist keine Sicherung beendet.</translation>
    </message>
</context>
</TS>
