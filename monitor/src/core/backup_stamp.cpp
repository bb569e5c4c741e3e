/*
 * Parses the last-backup stamp field by field from the front of a string view, with fixed digit
 * counts and single separators, then rejects dates and times that cannot exist. It also formats
 * the date part and cuts the time part out of the raw text.
 */
#include "backup_stamp.h"

#include <cstdio>

namespace vx {
namespace {

// Reads minDigits to maxDigits decimal digits from the front of text.
std::optional<int> takeNumber(std::string_view& text, std::size_t minDigits,
                              std::size_t maxDigits) {
    // At most maxDigits are read, so with the two used here the value stays below 100; on failure
    // text is left untouched.
    std::size_t n = 0;
    int value = 0;
    while (n < text.size() && n < maxDigits && text[n] >= '0' && text[n] <= '9') {
        value = value * 10 + (text[n] - '0');
        ++n;
    }
    if (n < minDigits) return std::nullopt;
    text.remove_prefix(n);
    return value;
}

bool take(std::string_view& text, char c) {
    if (text.empty() || text.front() != c) return false;
    text.remove_prefix(1);
    return true;
}

// month must already be 1 to 12, since it indexes the table directly.
int daysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

}  // namespace

std::optional<BackupStamp> parseBackupStamp(std::string_view text) {
    const auto month = takeNumber(text, 1, 2);
    // A third digit fails the separator: "123/..." takes 12, then finds 3 where the slash must be.
    if (!month || !take(text, '/')) return std::nullopt;
    const auto day = takeNumber(text, 1, 2);
    if (!day || !take(text, '/')) return std::nullopt;
    const auto year = takeNumber(text, 2, 2);
    // One space is required; any further spaces before the hour are skipped.
    if (!year || !take(text, ' ')) return std::nullopt;
    while (take(text, ' ')) {
    }
    const auto hour = takeNumber(text, 1, 2);
    if (!hour || !take(text, ':')) return std::nullopt;
    const auto minute = takeNumber(text, 2, 2);
    // Minutes need exactly two digits, and nothing may follow them.
    if (!minute || !text.empty()) return std::nullopt;

    // Two-digit years are taken as 2000 plus their value: "26" becomes 2026.
    BackupStamp stamp{2000 + *year, *month, *day, *hour, *minute};
    if (stamp.month < 1 || stamp.month > 12) return std::nullopt;
    // This runs after the month check, which keeps daysInMonth's index in range; "02/29/25 10:00"
    // fails here because 2025 is no leap year.
    if (stamp.day < 1 || stamp.day > daysInMonth(stamp.year, stamp.month)) return std::nullopt;
    if (stamp.hour > 23 || stamp.minute > 59) return std::nullopt;
    return stamp;
}

std::string formatStampDate(const BackupStamp& stamp) {
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", stamp.year, stamp.month, stamp.day);
    return text;
}

std::string stampTimePart(std::string_view text) {
    // For "03/05/26 09:07" this gives "09:07".
    const std::size_t space = text.rfind(' ');
    return space == std::string_view::npos ? std::string{} : std::string(text.substr(space + 1));
}

}  // namespace vx
