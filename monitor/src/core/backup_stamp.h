// The last-backup file's stamp, "%m/%d/%y %H:%M" ("03/05/26 09:07"), as the
// status line shows it: "2026-03-05 09:07".
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vx {

struct BackupStamp {
    int year = 2000;  // two-digit years are 2000 to 2099
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
};

// Nothing when the text is not a stamp of a real date and time.
std::optional<BackupStamp> parseBackupStamp(std::string_view text);

// "yyyy-MM-dd".
std::string formatStampDate(const BackupStamp& stamp);

// The text after the last space, empty when there is no space.
std::string stampTimePart(std::string_view text);

}  // namespace vx
