#include <sys/stat.h>

#include "files.h"
#include "output.h"
#include "volumes.h"

namespace fns {

namespace {

// Gives the volume root directory a System/Library/CoreServices folder with a
// boot.efi. Every level is reached from the volume root directory without
// following a link, and nothing is written through one.
void complete_core_services(const std::string& volume_path,
                            const std::string& volume_root_directory) {
    const RealFolder library = RealFolder(volume_root_directory).child("System").child("Library");
    refuse_link(library);
    // Parents are never made: without System or Library the creation fails.
    const RealFolder core_services = library.child("CoreServices", true);
    refuse_link(core_services);
    if (!core_services.ok())
        stop("vxutil: Unable to create Preboot CoreServices directory: " +
             os_error(core_services.error()));
    if (core_services.created()) say("vxutil: Created Preboot CoreServices directory");

    // What a run cut inside the copy left goes; the copy then starts afresh.
    remove_partial_copy(core_services.fd(), "boot.efi");
    struct stat st;
    if (::fstatat(core_services.fd(), "boot.efi", &st, 0) == 0) return;
    std::string error;
    if (!copy_new_file(volume_path + "/System/Library/CoreServices/boot.efi", core_services.fd(),
                       "boot.efi", error))
        stop("vxutil: Unable to copy boot.efi to Preboot volume: " + error);
    // A CoreServices folder made by this run must last as the file in it does.
    if (core_services.created()) {
        if (const int e = flush_folder_to_disk(library.fd()); e != 0)
            stop("vxutil: Unable to copy boot.efi to Preboot volume: " + os_error(e));
    }
    say("vxutil: Copied boot.efi to Preboot volume");
}

}  // namespace

void update_preboot_vol(const std::string& volume_path, const std::string& preboot_volume_id,
                        const std::string& volume_root_directory) {
    // The update, a tool that runs as root, writes below these folders: a link
    // planted in their place would lead its writes elsewhere.
    refuse_link(
        RealFolder(volume_root_directory).child("System").child("Library").child("CoreServices"));
    say(run_diskutil({"apfs", "updatePreboot", volume_path}));

    // The update may leave the Preboot volume unmounted.
    if (!exists(volume_root_directory + "/System")) run_diskutil({"mount", preboot_volume_id});

    // Its folders are closed again before the unmount, which an open one would hold up.
    complete_core_services(volume_path, volume_root_directory);

    run_diskutil({"umount", preboot_volume_id});
}

}  // namespace fns
