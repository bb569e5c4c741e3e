// The three backup types of the engine. A type read from a file becomes part
// of file paths, so only these three names are ever accepted.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace vx {

enum class BackupType { Daily, Weekly, Monthly };

// In the order every run test and every clean-up goes through them.
inline constexpr std::array<BackupType, 3> kBackupTypes{BackupType::Daily, BackupType::Weekly,
                                                        BackupType::Monthly};

std::string_view backupTypeName(BackupType type);
std::optional<BackupType> backupTypeNamed(std::string_view name);

}  // namespace vx
