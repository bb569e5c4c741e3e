#include <dirent.h>
#include <sys/stat.h>

#include <vector>

#include "files.h"
#include "output.h"
#include "runner.h"
#include "uuid_name.h"
#include "volumes.h"

namespace fns {

namespace {

// Mounts the hidden volume if needed and returns its mount point.
std::string mount_hidden_volume(const std::string& volume_id) {
    VolumeInfo info;
    build_hashmap(run_diskutil({"info", volume_id}), info);

    const std::string* mounted = find_key(info, "Mounted");
    if (mounted == nullptr) fatal("vxutil: Unable to get mounted state of volume");
    bool mount_failed = false;
    if (*mounted != "Yes") {
        mount_failed = !try_diskutil({"mount", volume_id}).has_value();
        build_hashmap(run_diskutil({"info", volume_id}), info);
    }

    const std::string* mount_point = find_key(info, "Mount Point");
    if (mount_point == nullptr) fatal("vxutil: Unable to get volume mount point");
    // Paths are formed from the mount point from here on: an empty one would put
    // them at the top of the startup disk, and a failed mount leaves no folder of
    // the volume to work in.
    if (mount_failed && *find_key(info, "Mounted") != "Yes")
        stop("vxutil: Unable to mount volume " + volume_id);
    if (mount_point->empty()) stop("vxutil: Volume " + volume_id + " has no mount point");
    return *mount_point;
}

void populate_recovery(std::optional<RecoverySourceInfo> source, const std::string& volume_id,
                       const std::string& volume_root_directory) {
    if (!source) stop("vxutil: No recovery source info");
    static const std::string cp = system_program("/bin/cp");
    // The trailing "/" copies the folder's contents, not the folder itself.
    const RunResult r = run_program(cp, {"-pfR", source->folder + "/", volume_root_directory});
    if (r.spawn_error != 0)
        fatal("vxutil: Failed to populate destination recovery volume: " + os_error(r.spawn_error));
    run_diskutil({"unmount", source->volume_id});
    run_diskutil({"unmount", volume_id});
}

}  // namespace

void remove_other_volume_folders(const std::string& mount_point, const std::string& volume_uuid) {
    DIR* dir = ::opendir(mount_point.c_str());
    if (dir == nullptr) return;
    // The names are taken first and removed afterwards, so that the removals
    // cannot disturb the listing.
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name[0] != '.' && is_uuid_name(name) && name != volume_uuid) names.push_back(name);
    }
    for (const std::string& name : names) {
        struct stat st;
        if (::fstatat(::dirfd(dir), name.c_str(), &st, 0) != 0 || !S_ISDIR(st.st_mode)) continue;
        if (const int e = remove_tree_at(::dirfd(dir), name.c_str()); e != 0) {
            say("vxutil: Unable to delete directory: " + os_error(e));
        } else {
            say("vxutil: Deleted " + debug_quote(join_path(mount_point, name)));
        }
    }
    ::closedir(dir);
}

RecoverySourceInfo prepare_volume(const std::string& role_key,
                                  std::optional<RecoverySourceInfo> recovery_source,
                                  const std::string& volume_uuid, const std::string& volume_path,
                                  const VolumeInfo& volume_info, bool is_source) {
    const std::string* found_id = find_key(volume_info, role_key);
    if (found_id == nullptr) fatal("vxutil: Unable to get volume ID");
    const std::string& volume_id = *found_id;

    const std::string mount_point = mount_hidden_volume(volume_id);
    const std::string volume_root_directory = mount_point + "/" + volume_uuid;
    if (is_source) return {volume_root_directory, volume_id};

    if (role_key == "Recovery Disk") {
        static const std::string chflags = system_program("/usr/bin/chflags");
        const RunResult r = run_program(chflags, {"-R", "nouchg", mount_point});
        if (r.spawn_error != 0)
            fatal("vxutil: Failed to unlock files on destination recovery volume: " +
                  os_error(r.spawn_error));
    }

    remove_other_volume_folders(mount_point, volume_uuid);

    if (!exists(volume_root_directory)) {
        if (const int e = make_folder(volume_root_directory); e != 0)
            stop("vxutil: Unable to create " + role_key + " volume root directory: " + os_error(e));
        say("vxutil: Created " + debug_quote(volume_root_directory));
    }

    if (role_key == "Recovery Disk") {
        populate_recovery(std::move(recovery_source), volume_id, volume_root_directory);
    } else if (role_key == "Booter Disk") {
        update_preboot_vol(volume_path, volume_id, volume_root_directory);
    }
    return {};
}

}  // namespace fns
