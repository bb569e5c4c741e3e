// The steps of a run after both volumes are described: the hidden volume check,
// the preparation of the hidden volumes, the Preboot update and the blessing.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "container.h"
#include "diskutil.h"
#include "files.h"

namespace fns {

// Where the source's recovery files lie, and the volume that holds them.
struct RecoverySourceInfo {
    std::string folder;
    std::string volume_id;
};

// What no step on a hidden volume may harm: neither volume's own folder may
// serve as a hidden volume's mount point, the folders of every system of the
// destination's container and of the systems in play stay on every hidden
// volume, and hidden volumes that the source volume uses too (a clone within
// the startup container) lose nothing.
struct Protected {
    const std::string& source;       // the source argument
    const std::string& destination;  // the destination argument
    // Named by kept_uuids.
    const std::vector<std::string>& kept_uuids;
    // The source volume is one of the destination's container.
    bool shares_container;
};

// The UUIDs whose folders the clean-up keeps besides the destination's own:
// the source's, the "APFS Volume Group" of each listing that has one (a
// system of a volume group has its hidden volumes' folders named by the
// group), and every volume of the destination's container but the destination
// itself (each group's Data volume among them, whose UUID is the group's).
std::vector<std::string> kept_uuids(const std::string& source_uuid, const VolumeInfo& source_info,
                                    const VolumeInfo& destination_info,
                                    const std::vector<ContainerVolume>& container);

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
// Stops the run on what a look through a folder found (a link, a mount, an
// error), naming PATH, where it stands; returns when it found nothing.
void refuse_finding(const TreeFinding& found, const std::string& path);

// Has the Preboot volume updated for the destination and gives it a CoreServices
// folder with a boot.efi.
void update_preboot_vol(const std::string& volume_path, const std::string& preboot_volume_id,
                        const std::string& volume_root_directory);

// Blesses the folder and reports the bless tool's exit status.
void bless_dest_vol(const std::string& folder);

}  // namespace fns
