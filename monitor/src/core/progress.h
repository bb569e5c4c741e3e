// Turning the progress report and the engine's status into the status line.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vx {

// Percentage done, 0 to 100, from the trimmed "REMAINING TOTAL" answer.
int percentDone(std::string_view answer);
std::string percentText(int percent);

// Whether the engine's status key names a known phase. "CopyingStatus" is the
// only phase that shows a percentage.
bool isStatusKey(std::string_view key);
inline constexpr std::string_view kCopyingStatus = "CopyingStatus";
// Shown when the status is missing or unknown: brackets around one ellipsis.
inline constexpr std::string_view kUnknownPhase = "[\u2026]";

// The status line's title while a run is active.
std::string progressTitle(const std::string& item, int percent, const std::string& percentText,
                          std::string_view statusKey, const std::string& phaseText);

}  // namespace vx
