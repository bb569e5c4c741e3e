#include "files.h"
#include "output.h"
#include "volumes.h"

namespace fns {

void update_preboot_vol(const std::string& volume_path, const std::string& preboot_volume_id,
                        const std::string& volume_root_directory) {
    say(run_diskutil({"apfs", "updatePreboot", volume_path}));

    const std::string system_folder = volume_root_directory + "/System";
    // The update may leave the Preboot volume unmounted.
    if (!exists(system_folder)) run_diskutil({"mount", preboot_volume_id});

    const std::string core_services = system_folder + "/Library/CoreServices";
    if (!exists(core_services)) {
        if (const int e = make_folder(core_services); e != 0)
            stop("vxutil: Unable to create Preboot CoreServices directory: " + os_error(e));
        say("vxutil: Created Preboot CoreServices directory");
    }

    const std::string boot_file = core_services + "/boot.efi";
    if (!exists(boot_file)) {
        std::string error;
        if (!copy_new_file(volume_path + "/System/Library/CoreServices/boot.efi", boot_file, error))
            stop("vxutil: Unable to copy boot.efi to Preboot volume: " + error);
        say("vxutil: Copied boot.efi to Preboot volume");
    }

    run_diskutil({"umount", preboot_volume_id});
}

}  // namespace fns
