// The steps of a run after both volumes are described: the hidden volume check,
// the preparation of the hidden volumes, the Preboot update and the blessing.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "diskutil.h"
#include "files.h"

namespace fns {

// Where the source's recovery files lie, and the volume that holds them.
struct RecoverySourceInfo {
    std::string folder;
    std::string volume_id;
};

// What no step on a hidden volume may harm: neither volume's own folder may
// serve as a hidden volume's mount point, the folders of the systems in play
// stay on every hidden volume, and a hidden volume that the source volume uses
// too (a clone within the startup container) loses nothing.
struct Protected {
    const std::string& source;       // the source argument
    const std::string& destination;  // the destination argument
    // The source's UUID and the volume groups of both listings: a system of a
    // volume group has its hidden volumes' folders named by the group.
    const std::vector<std::string>& kept_uuids;
    const VolumeInfo& source_info;
};

// The UUIDs whose folders the clean-up keeps besides the volume's own: the
// source's, and the "APFS Volume Group" of each listing that has one.
std::vector<std::string> kept_uuids(const std::string& source_uuid, const VolumeInfo& source_info,
                                    const VolumeInfo& destination_info);

// Creates the Preboot and Recovery volumes that the destination's container lacks.
// True when a creation command was run.
bool check_hidden_volumes(const VolumeInfo& destination);

// Mounts the hidden volume named by the role key and, for a destination, cleans
// it, makes the volume root directory and finishes by role. Returns the recovery
// source info for a source call, and empty fields otherwise.
RecoverySourceInfo prepare_volume(const std::string& role_key,
                                  std::optional<RecoverySourceInfo> recovery_source,
                                  const std::string& volume_uuid, const std::string& volume_path,
                                  const VolumeInfo& volume_info, bool is_source,
                                  const Protected& protect);

// Removes every folder at the top of the mounted volume whose name is a UUID
// other than the volume's own (letter case counts) and the kept ones (in
// either letter case), reporting each removal or failure in a line.
void remove_other_volume_folders(const std::string& mount_point, const std::string& volume_uuid,
                                 const std::string& source_uuid);
void remove_other_volume_folders(const RealFolder& top, const std::string& volume_uuid,
                                 const std::vector<std::string>& kept_uuids);

// Stops the run on a link in the way of a folder that the run writes into.
void refuse_link(const RealFolder& folder);

// Has the Preboot volume updated for the destination and gives it a CoreServices
// folder with a boot.efi.
void update_preboot_vol(const std::string& volume_path, const std::string& preboot_volume_id,
                        const std::string& volume_root_directory);

// Blesses the folder and reports the bless tool's exit status.
void bless_dest_vol(const std::string& folder);

}  // namespace fns
