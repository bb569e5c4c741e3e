// vxutil: makes a cloned APFS system volume bootable.
//
//   vxutil SOURCE DESTINATION
//
// Completes the destination container with its Preboot and Recovery volumes,
// clears both of other systems' folders, fills them from the source and blesses
// the destination. It runs only from the preference pane's Resources folder.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fns/container.h"
#include "fns/diskutil.h"
#include "fns/output.h"
#include "fns/platform.h"
#include "fns/text.h"
#include "fns/uuid_name.h"
#include "fns/volumes.h"

#if defined(VXUTIL_PATH_FROM_AUXV)
#include <sys/auxv.h>
#elif defined(VXUTIL_PATH_FROM_DYLD)
#include <mach-o/dyld.h>

#include <cstdint>
#endif

namespace {

constexpr const char* kVersion = "1.1.1";
constexpr const char* kCopyright = "Copyright © 2026 Corvanta. All rights reserved.";
constexpr const char* kInstallationFolder =
    "/Library/PreferencePanes/Vorlix.prefPane/Contents/Resources";

// The path by which this program was started, links unresolved.
std::string running_program_path([[maybe_unused]] const char* argv0) {
#if defined(VXUTIL_PATH_FROM_AUXV)
    // The path handed to execve.
    errno = 0;
    const auto path = reinterpret_cast<const char*>(::getauxval(AT_EXECFN));
    if (path == nullptr)
        fns::stop("vxutil: Failed to get current path: " + fns::os_error(errno ? errno : ENOENT));
    return fns::decode_lossy(path);
#elif defined(VXUTIL_PATH_FROM_DYLD)
    std::uint32_t size = 0;
    ::_NSGetExecutablePath(nullptr, &size);  // fails, telling the size it needs
    std::string path(size, '\0');
    if (::_NSGetExecutablePath(path.data(), &size) != 0)
        fns::stop("vxutil: Failed to get current path: " + fns::os_error(ENAMETOOLONG));
    return fns::decode_lossy(path.c_str());
#else
    // POSIX offers nothing better than the name the caller gave. Every caller
    // that starts the tool by its path passes that path here; one that gave a
    // bare name (found through PATH) fails the location check.
    if (argv0 == nullptr) fns::stop("vxutil: Failed to get current path: " + fns::os_error(ENOENT));
    return fns::decode_lossy(argv0);
#endif
}

// Signal dispositions come from whoever started us. With SIGCHLD ignored, each
// child would be reaped before we wait for it and read as a success; a reader
// of our output that goes away must not end the run midway through SIGPIPE:
// the write fails instead, and the run goes on (output.h). Children start
// with SIGPIPE at its default again (runner.cpp).
void settle_signals() {
    ::signal(SIGCHLD, SIG_DFL);
    ::signal(SIGPIPE, SIG_IGN);
}

fns::VolumeInfo describe(const std::string& volume) {
    fns::VolumeInfo info;
    fns::build_hashmap(fns::run_diskutil({"info", volume}), info);
    return info;
}

const std::string& personality(const fns::VolumeInfo& info) {
    const std::string* value = fns::find_key(info, "File System Personality");
    if (value == nullptr) fns::fatal("vxutil: Unable to determine file system type");
    return *value;
}

// The volume's UUID, which names its folder on the hidden volumes.
const std::string& volume_uuid(const fns::VolumeInfo& info, const char* which) {
    const std::string* value = fns::find_key(info, "Volume UUID");
    if (value == nullptr)
        fns::fatal(std::string("vxutil: Unable to get ") + which + " volume UUID");
    if (!fns::is_uuid_name(*value))
        fns::fatal(std::string("vxutil: Invalid ") + which + " volume UUID " +
                   fns::debug_quote(*value));
    return *value;
}

// A volume cloned onto itself: the steps on the hidden volumes would clean
// those of the running system.
void refuse_same_volume(const fns::VolumeInfo& source, const fns::VolumeInfo& destination) {
    const std::string* a = fns::find_key(source, "Volume UUID");
    const std::string* b = fns::find_key(destination, "Volume UUID");
    if (a != nullptr && b != nullptr && fns::same_uuid(*a, *b))
        fns::stop("vxutil: Source and destination are the same volume " + fns::debug_quote(*a));
}

// A sealed system (macOS 11 and later) starts up only from its sealed, signed
// snapshot, which a copy made file by file cannot carry: filling the hidden
// volumes for such a copy would report a bootable destination that is none.
[[noreturn]] void stop_sealed(const std::string& what) {
    fns::stop("vxutil: Source volume is " + what +
              ", which a copy made file by file cannot start up: copy its whole volume "
              "group block by block with the system's own replication tool instead");
}

// A "Sealed" value that says the volume is sealed ("Yes", or "Broken" for a
// seal that no longer holds).
bool says_sealed(const std::string& sealed) {
    return sealed.rfind("Yes", 0) == 0 || sealed.rfind("Broken", 0) == 0;
}

void refuse_sealed_source(const fns::VolumeInfo& source) {
    const std::string* snapshot = fns::find_key(source, "APFS Snapshot");
    const std::string* sealed = fns::find_key(source, "Sealed");
    std::string what;
    if ((snapshot != nullptr && *snapshot == "Yes") ||
        fns::find_key(source, "APFS Snapshot UUID") != nullptr)
        what = "a snapshot of a sealed system";
    else if (sealed != nullptr && says_sealed(*sealed))
        what = "a sealed system (\"Sealed: " + *sealed + "\")";
    if (!what.empty()) stop_sealed(what);
}

// The volume has the role among its listed ones ("Data, User").
bool has_role(const fns::ContainerVolume& volume, std::string_view role) {
    std::string_view roles = volume.roles;
    while (!roles.empty()) {
        const std::size_t comma = roles.find(',');
        if (fns::trim_space(roles.substr(0, comma)) == role) return true;
        roles = comma == std::string_view::npos ? std::string_view() : roles.substr(comma + 1);
    }
    return false;
}

// A Data volume holds its system's users' files, not the system: given as the
// source, the system copied is its volume group's System volume, and a sealed
// one stops the run as a sealed source does. The source's role and the seals
// come from its container's listing; the group is the "APFS Volume Group" of
// the info listings. A sealed System volume of the container whose group
// cannot be told apart from the source's counts as the source's.
void refuse_data_of_sealed_system(const fns::VolumeInfo& source) {
    const std::string* container = fns::find_key(source, "APFS Container");
    if (container == nullptr) container = fns::find_key(source, "Part of Whole");
    if (container == nullptr) fns::fatal("vxutil: Unable to get APFS container");
    const std::string& uuid = volume_uuid(source, "source");
    const std::string* device = fns::find_key(source, "Device Identifier");
    const auto volumes = fns::container_volumes(*container);
    const auto is_source = [&](const fns::ContainerVolume& v) {
        return fns::same_uuid(v.uuid, uuid) || (device != nullptr && v.device == *device);
    };
    if (!volumes || std::none_of(volumes->begin(), volumes->end(), is_source))
        fns::stop("vxutil: Unable to read the volumes of APFS container " +
                  fns::debug_quote(*container));
    if (!std::any_of(volumes->begin(), volumes->end(), [&](const fns::ContainerVolume& v) {
            return is_source(v) && has_role(v, "Data");
        }))
        return;
    const std::string* group = fns::find_key(source, "APFS Volume Group");
    for (const fns::ContainerVolume& v : *volumes) {
        if (!has_role(v, "System") || !says_sealed(v.sealed)) continue;
        const fns::VolumeInfo system = describe(v.device);
        const std::string* system_group = fns::find_key(system, "APFS Volume Group");
        if (group == nullptr || system_group == nullptr || fns::same_uuid(*group, *system_group))
            stop_sealed("the Data volume of a sealed system (\"Sealed: " + v.sealed + "\")");
    }
}

// The volumes of the destination's container, whose systems' folders no step
// may remove: without them nothing may be removed at all.
std::vector<fns::ContainerVolume> destination_container(const fns::VolumeInfo& destination) {
    const std::string* container = fns::find_key(destination, "Part of Whole");
    if (container == nullptr) fns::fatal("vxutil: Unable to get APFS container");
    const std::string* uuid = fns::find_key(destination, "Volume UUID");
    auto volumes = fns::container_volumes(*container);
    // A listing of another container than the destination's is none.
    if (volumes && uuid != nullptr &&
        std::any_of(volumes->begin(), volumes->end(),
                    [&](const fns::ContainerVolume& v) { return fns::same_uuid(v.uuid, *uuid); }))
        return *volumes;
    fns::stop("vxutil: Unable to read the volumes of APFS container " +
              fns::debug_quote(*container));
}

// Stops the run unless the volume's own listing and the container's agree on
// what it is: the block of its device must bear its UUID. A volume claiming
// the UUID of another volume of the container would have that volume's
// system's folders taken for its own.
void confirm_listed_as(const fns::VolumeInfo& info, const char* which,
                       const std::vector<fns::ContainerVolume>& container,
                       const std::string& container_id) {
    const std::string* uuid = fns::find_key(info, "Volume UUID");
    const std::string* device = fns::find_key(info, "Device Identifier");
    const std::string uuid_text = uuid == nullptr ? std::string() : *uuid;
    const std::string device_text = device == nullptr ? std::string() : *device;
    const auto entry = std::find_if(
        container.begin(), container.end(),
        [&](const fns::ContainerVolume& v) { return device != nullptr && v.device == *device; });
    if (entry != container.end() && uuid != nullptr && fns::same_uuid(entry->uuid, *uuid)) return;
    fns::stop(std::string("vxutil: ") + which + " volume " + fns::debug_quote(device_text) +
              " with UUID " + fns::debug_quote(uuid_text) +
              " is not listed as such in APFS container " + fns::debug_quote(container_id));
}

// Stops the run unless the destination's Preboot and Recovery volumes, as its
// listing names them, are volumes of its container with those roles: every
// step on them counts on the container's listing to know whose folders they
// hold, and a volume of another container would lose its systems' folders.
void confirm_hidden_volumes(const fns::VolumeInfo& destination,
                            const std::vector<fns::ContainerVolume>& container,
                            const std::string& container_id) {
    const std::pair<const char*, const char*> wanted[] = {{"Booter Disk", "Preboot"},
                                                          {"Recovery Disk", "Recovery"}};
    for (const auto& [key, wanted_role] : wanted) {
        // clang 14 cannot capture a structured binding in a lambda.
        const char* const role = wanted_role;
        const std::string* id = fns::find_key(destination, key);
        if (id == nullptr) continue;  // told later, where the volume is needed
        const auto listed_as = [&](const std::string& device) {
            return std::any_of(container.begin(), container.end(),
                               [&](const fns::ContainerVolume& v) {
                                   return v.device == device && has_role(v, role);
                               });
        };
        // Named otherwise than by its device (a device node, a mount point):
        // the device is the one the disk utility gives for that name.
        bool listed = listed_as(*id);
        if (!listed &&
            std::none_of(container.begin(), container.end(),
                         [&](const fns::ContainerVolume& v) { return v.device == *id; })) {
            const fns::VolumeInfo named = describe(*id);
            const std::string* device = fns::find_key(named, "Device Identifier");
            listed = device != nullptr && listed_as(*device);
        }
        if (!listed)
            fns::stop(std::string("vxutil: The destination's ") + role + " volume " +
                      fns::debug_quote(*id) + " is not a " + role + " volume of APFS container " +
                      fns::debug_quote(container_id));
    }
}

// The source is a volume of the destination's container, by what the listings
// say it is: its hidden volumes are the destination's.
bool shares_container(const fns::VolumeInfo& source,
                      const std::vector<fns::ContainerVolume>& container) {
    const std::string* uuid = fns::find_key(source, "Volume UUID");
    const std::string* device = fns::find_key(source, "Device Identifier");
    return std::any_of(container.begin(), container.end(), [&](const fns::ContainerVolume& v) {
        return (uuid != nullptr && fns::same_uuid(v.uuid, *uuid)) ||
               (device != nullptr && v.device == *device);
    });
}

// The startup disk by what it is, however the argument spells it ("//",
// "/./", a link to it).
void refuse_startup_disk(const std::string& destination) {
    struct stat root, given;
    if (::stat("/", &root) == 0 && ::stat(destination.c_str(), &given) == 0 &&
        given.st_dev == root.st_dev && given.st_ino == root.st_ino)
        fns::fatal("vxutil: Refusing to use the startup disk " + fns::debug_quote(destination) +
                   " as the destination volume");
}

}  // namespace

int main(int argc, char** argv) {
    settle_signals();
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (!fns::is_valid_utf8(arg))
            fns::fatal("vxutil: Argument " + std::to_string(i) +
                       " is not valid UTF-8 text: " + fns::debug_quote(arg));
        args.push_back(arg);
    }

    if (args.size() == 2 && (args[1] == "-v" || args[1] == "--version")) {
        fns::say(std::string("vxutil v") + kVersion);
        fns::stop(kCopyright);
    }
    if (running_program_path(argv[0]).find(kInstallationFolder) == std::string::npos)
        fns::stop("vxutil: Permission denied");
    if (args.size() != 3) fns::stop("vxutil: Wrong number of arguments");
    const std::string& source = args[1];
    const std::string& destination = args[2];

    const fns::VolumeInfo source_info = describe(source);
    refuse_startup_disk(destination);
    fns::VolumeInfo destination_info = describe(destination);

    if (personality(source_info).find("APFS") == std::string::npos)
        fns::stop("vxutil: Source volume must be APFS");
    if (personality(destination_info).find("APFS") == std::string::npos)
        fns::stop("vxutil: Destination volume must be APFS");
    refuse_sealed_source(source_info);
    refuse_data_of_sealed_system(source_info);

    refuse_same_volume(source_info, destination_info);
    if (fns::check_hidden_volumes(destination_info)) {
        destination_info = describe(destination);
        refuse_same_volume(source_info, destination_info);
    }

    const std::string& source_uuid = volume_uuid(source_info, "source");
    const std::string& destination_uuid = volume_uuid(destination_info, "destination");
    const std::vector<fns::ContainerVolume> container = destination_container(destination_info);
    const std::string& container_id = *fns::find_key(destination_info, "Part of Whole");
    confirm_listed_as(destination_info, "Destination", container, container_id);
    const bool shared = shares_container(source_info, container);
    if (shared) confirm_listed_as(source_info, "Source", container, container_id);
    confirm_hidden_volumes(destination_info, container, container_id);
    const std::vector<std::string> kept =
        fns::kept_uuids(source_uuid, source_info, destination_info, container);
    const fns::Protected protect{source, destination, kept, shared};

    fns::prepare_volume("Booter Disk", std::nullopt, destination_uuid, destination,
                        destination_info, false, protect);
    fns::RecoverySourceInfo recovery_source = fns::prepare_volume(
        "Recovery Disk", std::nullopt, source_uuid, source, source_info, true, protect);
    fns::prepare_volume("Recovery Disk", std::move(recovery_source), destination_uuid, destination,
                        destination_info, false, protect);

    fns::say_held_lines();
    fns::bless_dest_vol(destination + "/System/Library/CoreServices");
    fns::finish(0);
}
