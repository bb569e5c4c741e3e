#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "files.h"
#include "output.h"
#include "volumes.h"

namespace fns {

namespace {

constexpr const char* kBootFile = "boot.efi";

// The update, a platform tool that runs as root, writes below the Preboot
// folder (usr/, System/Library/Caches and more) without minding links: a link
// anywhere in the folder could lead its writes elsewhere, and a file system
// mounted in it is not the volume's. Either stops the run before the update.
// The boot file and its temporary name are the run's own: whatever is there is
// replaced or removed later without anything being followed.
void refuse_links_and_mounts(const std::string& volume_root_directory) {
    const std::size_t slash = volume_root_directory.rfind('/');
    const std::string mount_point = volume_root_directory.substr(0, slash);
    const std::string name = volume_root_directory.substr(slash + 1);
    const std::string core_services = name + "/System/Library/CoreServices/";
    const RealFolder volume(mount_point);
    const TreeFinding found =
        volume.ok() ? find_link_or_mount(
                          volume.fd(), name,
                          {core_services + kBootFile, core_services + temporary_name(kBootFile)})
                    : TreeFinding{TreeFinding::Kind::error, "", volume.error()};
    const std::string path = found.path.empty() ? mount_point : mount_point + "/" + found.path;
    refuse_finding(found, path);
}

// Gives the volume root directory a System/Library/CoreServices folder with
// the system's boot.efi. Every level is reached from the volume root directory
// without following a link, and nothing is written through one.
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

    // Only the system's own boot file counts: anything else there (another
    // file, a link, a folder) is replaced.
    const std::string system_boot_file = volume_path + "/System/Library/CoreServices/boot.efi";
    // A link on the system's side could lead the copy to any file the run may
    // read, and put it in the Preboot volume: none is followed.
    std::string below = volume_path;
    for (const char* name : {"System", "Library", "CoreServices", kBootFile}) {
        below += std::string("/") + name;
        struct stat st;
        if (::lstat(below.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
            stop("vxutil: Refusing to copy boot.efi through the link " + debug_quote(below));
    }
    std::string error;
    const Placed placed = place_copy(system_boot_file, core_services.fd(), kBootFile, error);
    if (placed == Placed::failed)
        stop("vxutil: Unable to copy boot.efi to Preboot volume: " + error);
    if (placed == Placed::kept) return;
    // A CoreServices folder made by this run must last as the file in it does.
    if (core_services.created()) {
        if (const int e = flush_folder_to_disk(library.fd()); e != 0)
            stop("vxutil: Unable to copy boot.efi to Preboot volume: " + os_error(e));
    }
    say("vxutil: Copied boot.efi to Preboot volume");

    // The copy, read back.
    const Fd source(
        ::open(system_boot_file.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    const std::string why = source.get() < 0
                                ? os_error(errno)
                                : file_difference(source.get(), core_services.fd(), kBootFile);
    if (!why.empty())
        hold_line(
            "vxutil: Verification failed: " + debug_quote(core_services.path() + "/" + kBootFile) +
            " does not match " + debug_quote(system_boot_file) + ": " + why);
}

}  // namespace

void update_preboot_vol(const std::string& volume_path, const std::string& preboot_volume_id,
                        const std::string& volume_root_directory) {
    refuse_links_and_mounts(volume_root_directory);
    say(clean_relayed(run_diskutil({"apfs", "updatePreboot", volume_path})));

    // The update may leave the Preboot volume unmounted.
    if (!exists(volume_root_directory + "/System")) run_diskutil({"mount", preboot_volume_id});

    // Its folders are closed again before the unmount, which an open one would hold up.
    complete_core_services(volume_path, volume_root_directory);

    run_diskutil({"umount", preboot_volume_id});
}

}  // namespace fns
