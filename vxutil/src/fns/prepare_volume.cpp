#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "files.h"
#include "output.h"
#include "runner.h"
#include "uuid_name.h"
#include "volumes.h"

namespace fns {

namespace {

bool has_dot_component(const std::string& path) {
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = path.find('/', start);
        const std::string_view part = std::string_view(path).substr(
            start, slash == std::string::npos ? std::string::npos : slash - start);
        if (part == "." || part == "..") return true;
        if (slash == std::string::npos) return false;
        start = slash + 1;
    }
}

// The hidden volume's folder at its mount point, opened once: every removal,
// creation and copy on the volume starts from it. Stops the run when it must
// not work there.
RealFolder open_mount_point(const std::string& mount_point, const std::string& volume_id,
                            const Protected& protect) {
    const auto refuse = [&](const std::string& why) {
        stop("vxutil: Unusable mount point " + debug_quote(mount_point) + " of volume " +
             debug_quote(volume_id) + ": " + why);
    };
    if (mount_point.front() != '/' || has_dot_component(mount_point))
        refuse("not an absolute path without \".\" or \"..\" components");
    RealFolder folder(mount_point);
    if (folder.is_link()) refuse("a link");
    if (!folder.ok()) refuse("not a folder: " + os_error(folder.error()));
    // The same folder by what it is, whatever the text that names it.
    struct stat st;
    if (::fstat(folder.fd(), &st) != 0) refuse("not a folder: " + os_error(errno));
    auto is = [&](const std::string& path) {
        struct stat other;
        return ::stat(path.c_str(), &other) == 0 && other.st_dev == st.st_dev &&
               other.st_ino == st.st_ino;
    };
    if (is("/")) refuse("the root folder");
    if (is(protect.source)) refuse("the source volume's folder");
    if (is(protect.destination)) refuse("the destination volume's folder");
    return folder;
}

// Stops the run unless the disk utility describes the opened folder's path as
// the root of the volume whose listing is `info`, and the path still leads to
// the folder that was opened: a mount point read wrongly, or a folder of
// another volume given as one, would lead every later step elsewhere.
void confirm_volume_root(const RealFolder& folder, const VolumeInfo& info,
                         const std::string& volume_id) {
    const auto refuse = [&](const std::string& why) {
        stop("vxutil: Unusable mount point " + debug_quote(folder.path()) + " of volume " +
             debug_quote(volume_id) + ": " + why);
    };
    const std::string* device = find_key(info, "Device Identifier");
    if (device == nullptr || device->empty()) refuse("the volume's listing names no device");
    VolumeInfo at_path;
    build_hashmap(run_diskutil({"info", folder.path()}), at_path);
    const std::string* found = find_key(at_path, "Device Identifier");
    if (found == nullptr) refuse("not the root of a volume");
    if (*found != *device) refuse("the root of another volume, " + debug_quote(*found));
    struct stat opened, now;
    if (::fstat(folder.fd(), &opened) != 0 || ::lstat(folder.path().c_str(), &now) != 0 ||
        opened.st_dev != now.st_dev || opened.st_ino != now.st_ino)
        refuse("replaced while it was looked at");
}

// Mounts the hidden volume if needed and opens its folder.
RealFolder mount_hidden_volume(const std::string& volume_id, const Protected& protect) {
    VolumeInfo info;
    build_hashmap(run_diskutil({"info", volume_id}), info);

    const std::string* mounted = find_key(info, "Mounted");
    if (mounted == nullptr) fatal("vxutil: Unable to get mounted state of volume");
    if (*mounted != "Yes") {
        const bool mount_failed = !try_diskutil({"mount", volume_id}).has_value();
        build_hashmap(run_diskutil({"info", volume_id}), info);
        // The mount is judged before its mount point is looked for: an unmounted
        // volume's listing has no "Mount Point" line at all.
        const bool listed_mounted = *find_key(info, "Mounted") == "Yes";
        if (mount_failed && !listed_mounted)
            stop("vxutil: Unable to mount volume " + debug_quote(volume_id));
        if (!listed_mounted)
            stop("vxutil: Volume " + debug_quote(volume_id) + " has no mount point");
    }

    const std::string* mount_point = find_key(info, "Mount Point");
    if (mount_point == nullptr) fatal("vxutil: Unable to get volume mount point");
    // Paths are formed from the mount point from here on: an empty one would put
    // them at the top of the startup disk.
    if (mount_point->empty())
        stop("vxutil: Volume " + debug_quote(volume_id) + " has no mount point");
    RealFolder folder = open_mount_point(*mount_point, volume_id, protect);
    confirm_volume_root(folder, info, volume_id);
    return folder;
}

// Makes sure the volume root directory is a real folder on the volume, and
// gives it back open.
RealFolder make_volume_root(const RealFolder& volume, const std::string& volume_uuid,
                            const std::string& role_key) {
    RealFolder root = volume.child(volume_uuid, true);
    refuse_link(root);
    if (!root.ok())
        stop("vxutil: Unable to create " + role_key +
             " volume root directory: " + os_error(root.error()));
    if (root.created()) say("vxutil: Created " + debug_quote(root.path()));
    return root;
}

// cp follows a link given as its source: the source's recovery folder as a
// link would have the run copy any folder it may read onto the destination.
void refuse_linked_recovery_folder(const std::string& folder) {
    struct stat st;
    if (::lstat(folder.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
        stop("vxutil: Refusing to copy the recovery files through the link " + debug_quote(folder));
}

// Holds back a line when the volume root directory at `mount_point` lacks
// anything of the source's recovery folder, as the copy has left them.
void check_recovery_copy(const std::string& source_folder, const std::string& mount_point,
                         const std::string& volume_uuid) {
    // Opened afresh by name: what the volume holds under it now is what counts.
    const RealFolder copy = RealFolder(mount_point).child(volume_uuid);
    // A link there is no recovery folder, and is not followed.
    const Fd source(::open(source_folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    CopyDifference found;
    if (!copy.ok()) {
        found.why = copy.is_link() ? "it is a link" : os_error(copy.error());
    } else if (source.get() < 0) {
        found.why = "the source's cannot be read: " + os_error(errno);
    } else {
        found = copy_difference(source.get(), copy.fd());
    }
    if (found.why.empty()) return;
    const std::string path = found.path.empty() ? copy.path() : copy.path() + "/" + found.path;
    hold_line("vxutil: Verification failed: " + debug_quote(path) +
              " does not match the source: " + found.why);
}

void populate_recovery(std::optional<RecoverySourceInfo> source, const std::string& volume_id,
                       const std::string& mount_point, const std::string& volume_uuid,
                       RealFolder root) {
    if (!source) stop("vxutil: No recovery source info");
    static const std::string cp = system_program("/bin/cp");
    // cp starts in the volume root directory, opened and checked above: the
    // folder it fills cannot be swapped for a link on the way. The trailing
    // "/" copies the folder's contents, not the folder itself.
    refuse_linked_recovery_folder(source->folder);
    RunResult r;
    {
        // Held only for the copy: it would keep the volume from being unmounted.
        const RealFolder target = std::move(root);
        r = run_program(cp, {"-pfR", source->folder + "/", "."}, Keep::nothing, target.fd());
    }
    if (r.spawn_error != 0)
        fatal("vxutil: Failed to populate destination recovery volume: " + os_error(r.spawn_error));
    // A Recovery volume left empty or half filled is told, as a bless that failed is.
    if (!r.status.success()) {
        say("vxutil: Recovery copy failed: cp status " + r.status.describe());
    } else {
        check_recovery_copy(source->folder, mount_point, volume_uuid);
    }
    run_diskutil({"unmount", source->volume_id});
    run_diskutil({"unmount", volume_id});
}

// Stops the run on a link or a mount anywhere in the destination's own Recovery
// folder: the unlock would cross into a mounted file system, and cp, which
// writes into the folder as root, would write through a link to wherever it
// leads. The folders the platform lays out there hold plain files only, so
// neither is ever of its making.
void refuse_links_and_mounts_in(const RealFolder& volume, const std::string& volume_uuid) {
    const TreeFinding found = find_link_or_mount(volume.fd(), volume_uuid);
    const std::string path = volume.path() + "/" + found.path;
    refuse_finding(found, path);
}

// Clears the immutable flags of the destination's own Recovery folder, which
// the copy overwrites. Nothing else on the volume is unlocked: the other
// folders there belong to other systems, or to none, and stay as they are.
void unlock_recovery_folder(const RealFolder& volume, const std::string& volume_uuid) {
    const RealFolder own = volume.child(volume_uuid);
    refuse_link(own);
    static const std::string chflags = system_program("/usr/bin/chflags");
    // With -R and no -H or -L, chflags follows no link below the folder.
    const RunResult r = run_program(chflags, {"-R", "nouchg", own.path()}, Keep::nothing);
    if (r.spawn_error != 0)
        fatal("vxutil: Failed to unlock files on destination recovery volume: " +
              os_error(r.spawn_error));
}

}  // namespace

void refuse_finding(const TreeFinding& found, const std::string& path) {
    switch (found.kind) {
        case TreeFinding::Kind::none:
            return;
        case TreeFinding::Kind::link:
            stop("vxutil: Refusing to write through the link " + debug_quote(path));
        case TreeFinding::Kind::mount:
            stop("vxutil: Refusing to write into the file system mounted at " + debug_quote(path));
        case TreeFinding::Kind::error:
            stop("vxutil: Unable to look through " + debug_quote(path) + ": " +
                 os_error(found.error));
    }
}

void refuse_link(const RealFolder& folder) {
    if (folder.is_link())
        stop("vxutil: Refusing to write through the link " + debug_quote(folder.path()));
}

std::vector<std::string> kept_uuids(const std::string& source_uuid, const VolumeInfo& source_info,
                                    const VolumeInfo& destination_info,
                                    const std::vector<ContainerVolume>& container) {
    std::vector<std::string> kept{source_uuid};
    for (const VolumeInfo* info : {&source_info, &destination_info}) {
        const std::string* group = find_key(*info, "APFS Volume Group");
        if (group != nullptr && is_uuid_name(*group)) kept.push_back(*group);
    }
    // The destination's own UUID is kept in its own letter case only (the
    // clean-up compares it byte for byte): in another, it names no system.
    const std::string* destination_uuid = find_key(destination_info, "Volume UUID");
    for (const ContainerVolume& volume : container)
        if (destination_uuid == nullptr || !same_uuid(volume.uuid, *destination_uuid))
            kept.push_back(volume.uuid);
    return kept;
}

void remove_other_volume_folders(const std::string& mount_point, const std::string& volume_uuid,
                                 const std::string& source_uuid) {
    const RealFolder top(mount_point);
    if (top.ok()) remove_other_volume_folders(top, volume_uuid, {source_uuid});
}

void remove_other_volume_folders(const RealFolder& top, const std::string& volume_uuid,
                                 const std::vector<std::string>& kept_uuids) {
    // The names are taken first and removed afterwards, so that the removals
    // cannot disturb the listing.
    std::vector<std::string> names;
    read_names(top.fd(), names);
    for (const std::string& name : names) {
        if (!is_uuid_name(name) || name == volume_uuid ||
            std::any_of(kept_uuids.begin(), kept_uuids.end(),
                        [&](const std::string& kept) { return same_uuid(name, kept); }))
            continue;
        struct stat st;
        if (::fstatat(top.fd(), name.c_str(), &st, 0) != 0 || !S_ISDIR(st.st_mode)) continue;
        const std::string path = join_path(top.path(), name);
        if (const int e = remove_tree_at(top.fd(), name.c_str()); e == EXDEV) {
            say("vxutil: Unable to delete directory: another file system is mounted in " +
                debug_quote(path) + ", and is left as it is");
        } else if (e != 0) {
            say("vxutil: Unable to delete directory: " + os_error(e));
        } else {
            say("vxutil: Deleted " + debug_quote(path));
        }
    }
}

RecoverySourceInfo prepare_volume(const std::string& role_key,
                                  std::optional<RecoverySourceInfo> recovery_source,
                                  const std::string& volume_uuid, const std::string& volume_path,
                                  const VolumeInfo& volume_info, bool is_source,
                                  const Protected& protect) {
    const std::string* found_id = find_key(volume_info, role_key);
    if (found_id == nullptr) fatal("vxutil: Unable to get volume ID");
    const std::string& volume_id = *found_id;

    std::string mount_point;
    std::optional<RealFolder> recovery_root;
    {
        // Held only until the next disk utility call, which it could keep
        // from unmounting the volume.
        const RealFolder volume = mount_hidden_volume(volume_id, protect);
        mount_point = volume.path();
        if (is_source) {
            refuse_linked_recovery_folder(mount_point + "/" + volume_uuid);
            return {mount_point + "/" + volume_uuid, volume_id};
        }

        // Hidden volumes that the source's system uses too keep what they hold.
        if (!protect.shares_container)
            remove_other_volume_folders(volume, volume_uuid, protect.kept_uuids);

        RealFolder root = make_volume_root(volume, volume_uuid, role_key);
        if (role_key == "Recovery Disk") {
            refuse_links_and_mounts_in(volume, volume_uuid);
            unlock_recovery_folder(volume, volume_uuid);
            recovery_root.emplace(std::move(root));
        }
    }

    if (role_key == "Recovery Disk") {
        populate_recovery(std::move(recovery_source), volume_id, mount_point, volume_uuid,
                          std::move(*recovery_root));
    } else if (role_key == "Booter Disk") {
        update_preboot_vol(volume_path, volume_id, mount_point + "/" + volume_uuid);
    }
    return {};
}

}  // namespace fns
