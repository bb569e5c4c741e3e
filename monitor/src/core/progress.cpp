/*
 * Turns the progress answer into a clamped percentage and its text, checks status keys against a
 * fixed list of phases, and builds the status title.
 */
#include "progress.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "text.h"

namespace vx {
namespace {

__extension__ typedef __int128 Wide;

}  // namespace

// The first token is taken as the remaining count and the last token as the total. For "250 1000"
// the result is 100 - 25000/1000 = 75. For a single number such as "40", both tokens are 40, which
// gives 0.
int percentDone(std::string_view answer) {
    if (answer.empty()) return 0;
    const std::size_t lastSpace = answer.rfind(' ');
    const std::int64_t remaining = leadingInteger(answer.substr(0, answer.find(' ')));
    const std::int64_t total =
        leadingInteger(lastSpace == std::string_view::npos ? answer : answer.substr(lastSpace + 1));
    // A zero total would divide by zero, so it is reported as 0 percent.
    if (total == 0) return 0;
    // 128 bits: remaining × 100 and the quotient stay exact for any 64-bit input.
    const Wide done = 100 - (Wide(remaining) * 100) / total;
    // Clamping covers a remaining count above the total, and negative values.
    return static_cast<int>(std::clamp<Wide>(done, 0, 100));
}

std::string percentText(int percent) {
    return std::to_string(percent) + "%";
}

bool isStatusKey(std::string_view key) {
    static constexpr std::array<std::string_view, 12> kStatusKeys{
        "SharedPreflightStatus", "PreflightStatus",     "AutoConnectStatus",
        "RepairingDisksStatus",  "ToastStatus",         "MountLocalStatus",
        "CopyingStatus",         "SharedCacheStatus",   "VerifyingDestination",
        "MakeBootableStatus",    "PruneArchivesStatus", "FinishingStatus"};
    return std::find(kStatusKeys.begin(), kStatusKeys.end(), key) != kStatusKeys.end();
}

std::string progressTitle(const std::string& item, int percent, const std::string& percentText,
                          std::string_view statusKey, const std::string& phaseText) {
    // The percentage appears only during copying, and only once it is above zero.
    if (percent > 0 && statusKey == kCopyingStatus)
        return trimmed(item + " " + percentText + " - " + phaseText);
    if (!item.empty()) return item + " - " + phaseText;
    return phaseText;
}

}  // namespace vx
