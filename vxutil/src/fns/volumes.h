// The steps of a run after both volumes are described: the hidden volume check,
// the preparation of the hidden volumes, the Preboot update and the blessing.
#pragma once

#include <optional>
#include <string>

#include "diskutil.h"

namespace fns {

// Where the source's recovery files lie, and the volume that holds them.
struct RecoverySourceInfo {
    std::string folder;
    std::string volume_id;
};

// Creates the Preboot and Recovery volumes that the destination's container lacks.
// True when a creation command was run.
bool check_hidden_volumes(const VolumeInfo& destination);

// Mounts the hidden volume named by the role key and, for a destination, cleans
// it, makes the volume root directory and finishes by role. Returns the recovery
// source info for a source call, and empty fields otherwise.
RecoverySourceInfo prepare_volume(const std::string& role_key,
                                  std::optional<RecoverySourceInfo> recovery_source,
                                  const std::string& volume_uuid, const std::string& volume_path,
                                  const VolumeInfo& volume_info, bool is_source);

// Removes every folder at the top of the mounted volume whose name is a UUID
// other than the volume's own, reporting each removal or failure in a line.
void remove_other_volume_folders(const std::string& mount_point, const std::string& volume_uuid);

// Has the Preboot volume updated for the destination and gives it a CoreServices
// folder with a boot.efi.
void update_preboot_vol(const std::string& volume_path, const std::string& preboot_volume_id,
                        const std::string& volume_root_directory);

// Blesses the folder and reports the bless tool's exit status.
void bless_dest_vol(const std::string& folder);

}  // namespace fns
