/*
 * Maps the three backup types to their lower-case names and back.
 */
#include "backup_type.h"

namespace vx {

std::string_view backupTypeName(BackupType type) {
    switch (type) {
        case BackupType::Daily:
            return "daily";
        case BackupType::Weekly:
            return "weekly";
        case BackupType::Monthly:
            return "monthly";
    }
    // Reached only by a value that matches none of the three cases.
    return "daily";
}

// Matching is exact: "Daily" gives nothing.
std::optional<BackupType> backupTypeNamed(std::string_view name) {
    for (BackupType type : kBackupTypes) {
        if (backupTypeName(type) == name) return type;
    }
    return std::nullopt;
}

}  // namespace vx
