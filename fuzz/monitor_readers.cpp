// The small readers behind the status line: the leading integer (against the
// C library's strtoll), the percentage (always 0 to 100, no overflow), trimming
// (idempotent), the status title, and the last-backup stamp (a parsed stamp is
// a real date and reads back the same when written out again).
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "backup_stamp.h"
#include "progress.h"
#include "text.h"

namespace {

// A failed property aborts, which the fuzzer reports as a crash.
void check(bool ok) {
    if (!ok) std::abort();
}

// The Gregorian rule, checked apart from the parser's own: 2000 is a leap year, 2100 is not.
bool isLeap(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// Month must be 1 to 12; it is only called after that range has been checked.
int daysIn(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeap(year) ? 29 : days[month - 1];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    // One input is split into four strings; the stamp takes whatever bytes are left.
    const std::string answer = input.ConsumeRandomLengthString(64);
    const std::string statusKey = input.ConsumeRandomLengthString(32);
    const std::string item = input.ConsumeRandomLengthString(64);
    const std::string stamp = input.ConsumeRemainingBytesAsString();

    // strtoll stops at the first NUL, so both readers are given only the text before it.
    const std::string upToNul = answer.substr(0, answer.find('\0'));
    check(vx::leadingInteger(upToNul) == std::strtoll(upToNul.c_str(), nullptr, 10));

    // For any answer the percentage stays within 0 to 100, and its text is the number followed by
    // a percent sign.
    const int percent = vx::percentDone(answer);
    check(percent >= 0 && percent <= 100);
    const std::string text = vx::percentText(percent);
    check(text == std::to_string(percent) + "%");

    const std::string trimmedItem = vx::trimmed(item);
    check(vx::trimmed(trimmedItem) == trimmedItem);
    // A status key that isStatusKey rejects is passed as kUnknownPhase instead.
    const std::string title =
        vx::progressTitle(trimmedItem, percent, text, statusKey,
                          vx::isStatusKey(statusKey) ? statusKey : std::string(vx::kUnknownPhase));
    check(vx::trimmed(title) == title);

    // A parsed stamp must be a real date in 2000 to 2099; written back as MM/DD/YY HH:MM and
    // parsed again, it must give the same fields.
    if (const auto parsed = vx::parseBackupStamp(stamp)) {
        check(parsed->year >= 2000 && parsed->year <= 2099);
        check(parsed->month >= 1 && parsed->month <= 12);
        check(parsed->day >= 1 && parsed->day <= daysIn(parsed->year, parsed->month));
        check(parsed->hour >= 0 && parsed->hour <= 23 && parsed->minute >= 0 &&
              parsed->minute <= 59);
        char written[32];
        std::snprintf(written, sizeof written, "%02d/%02d/%02d %02d:%02d", parsed->month,
                      parsed->day, parsed->year % 100, parsed->hour, parsed->minute);
        const auto again = vx::parseBackupStamp(written);
        check(again && again->year == parsed->year && again->month == parsed->month &&
              again->day == parsed->day && again->hour == parsed->hour &&
              again->minute == parsed->minute);
        // With years from 2000 to 2099, yyyy-MM-dd has exactly ten characters.
        check(vx::formatStampDate(*parsed).size() == 10);
    }
    (void)vx::stampTimePart(stamp);
    return 0;
}
