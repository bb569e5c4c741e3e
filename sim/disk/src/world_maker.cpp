// Makes a fresh simulated machine: a source container disk1 whose system
// volume was cloned onto the system volume of the destination container
// disk3, with the leftovers of other systems that a clean-up must remove and
// the things it must keep. README.md lists the layout.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <iostream>

#include "files.h"
#include "sim_error.h"
#include "tools.h"
#include "volume_listing.h"

namespace vxsim {

namespace {

// The source system volume's UUID when not sealed. It also names the source's folders on its
// Preboot and Recovery volumes in that case.
constexpr const char* kSourceUuid = "5A1F3C2E-8B47-4D6A-9E21-3C7B0F4D8A19";
// The destination system's UUID. It names the destination's own folder on its Preboot, and main
// prints it as destination_uuid.
constexpr const char* kDestUuid = "B7D2E9A4-61C3-4F58-8A0D-2E94C17F5B36";
// Must stay the lower-case spelling of kDestUuid, because it is written out separately.
constexpr const char* kDestUuidLower = "b7d2e9a4-61c3-4f58-8a0d-2e94c17f5b36";
// These two name folders left on the destination's Preboot by other systems (see
// fill_dest_preboot).
constexpr const char* kStalePrebootA = "0E4A7C19-D2B8-4E63-9F15-A7C30B6E8D42";
constexpr const char* kStalePrebootB = "7F3B91D0-4C2A-4B87-B6E5-19D8F0A2C734";
// The name of a plain file, not a folder, at the top of the destination's Preboot.
constexpr const char* kUuidNamedFile = "9D4C2B7E-1A35-4F68-B0C9-3E7A5D1F8264";
// A folder on the destination's Recovery, holding a recovery image and a boot file.
constexpr const char* kStaleRecovery = "2C8E4F6A-9B13-4D70-8E52-F1A6B3C9D087";
// Volume groups: a system volume and its Data volume, whose UUID names the group.
constexpr const char* kSourceGroup = "6E8A0C2E-4F1B-4D3C-B5E7-9A1C3E5F7B24";
// With --sealed, this is the UUID of the destination's Data volume disk3s5. It also names the
// group folders that fill_dest_group_folders writes.
constexpr const char* kDestGroup = "D4F6A8C0-E2B4-4C6D-8E0F-1A3B5C7D9E35";
// The sealed source system's snapshot, which "info /" describes.
constexpr const char* kSourceSnapshot = "9A7C5E3B-1D2F-4A6B-8C0E-3F5A7B9D1C46";
// A second system in the destination's container, in a volume group with its
// Data volume.
constexpr const char* kOtherSystem = "A3C5E7F9-0B2D-4E6F-8A1C-3E5B7D9F1A57";
// With --second-system, this is the UUID of the other system's Data volume disk3s6 and names its
// Preboot folder.
constexpr const char* kOtherGroup = "C8E0A2B4-D6F8-4A1C-9E3B-5D7F9A1C3E68";
// The lower-case spelling of kOtherGroup, which names the other system's Recovery folder.
constexpr const char* kOtherGroupLower = "c8e0a2b4-d6f8-4a1c-9e3b-5d7f9a1c3e68";

// Recovery files carry this modification time, so that a copy that keeps
// times can be told from one that does not (2024-03-18 09:41:07 UTC).
constexpr time_t kRecoveryTime = 1710754867;

// The maker's choices. By default, the destination has an unmounted Preboot and Recovery, both
// system volumes are APFS, the source is not sealed and the destination's container holds one
// system.
struct Options {
    fs::path folder;
    bool preboot = true;
    bool recovery = true;
    bool mounted = false;
    bool preboot_unmounts = false;
    bool source_not_apfs = false;
    bool dest_not_apfs = false;
    bool sealed = false;
    bool second_system = false;
    // Applied after every volume is written and mounted. Each pair must name an existing volume
    // and a key it has.
    std::vector<std::pair<std::string, std::string>> dropped;  // devid, key
};

// Throws with status 2 and the usage text after the reason; it never returns.
[[noreturn]] void usage_error(const std::string& why) {
    throw SimError(why +
                       "\nusage: vxsim-world <folder> [--no-preboot] [--no-recovery] [--mounted]\n"
                       "         [--not-apfs source|destination] [--drop-key <devid>:<key>]...\n"
                       "         [--preboot-unmounts] [--sealed] [--second-system]",
                   2);
}

// Reads the arguments once from left to right. Options and the single folder may come in any
// order, and a second non-option argument is an error.
Options parse(const Args& args) {
    Options opt;
    bool have_folder = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Advances i past the value it returns, so the loop does not read the value again as an
        // argument. If the option is the last argument, the error names the option, for example
        // "--not-apfs needs a value".
        auto value = [&]() -> std::string {
            if (i + 1 >= args.size()) usage_error(a + " needs a value");
            return args[++i];
        };
        if (a == "--no-preboot") {
            opt.preboot = false;
        } else if (a == "--no-recovery") {
            opt.recovery = false;
        } else if (a == "--mounted") {
            opt.mounted = true;
        } else if (a == "--preboot-unmounts") {
            opt.preboot_unmounts = true;
        } else if (a == "--sealed") {
            opt.sealed = true;
        } else if (a == "--second-system") {
            opt.second_system = true;
        } else if (a == "--not-apfs") {
            std::string which = value();
            if (which == "source")
                opt.source_not_apfs = true;
            else if (which == "destination")
                opt.dest_not_apfs = true;
            else
                usage_error("--not-apfs takes source or destination, not " + which);
        } else if (a == "--drop-key") {
            std::string arg = value();
            size_t colon = arg.find(':');
            // find() takes the first colon, so "disk3s1:a:b" drops key "a:b". Either side being
            // empty is refused, as in ":Role" or "disk3s1:".
            if (colon == std::string::npos || colon == 0 || colon + 1 == arg.size())
                usage_error("--drop-key takes <devid>:<key>, not " + arg);
            opt.dropped.emplace_back(arg.substr(0, colon), arg.substr(colon + 1));
        } else if (!a.empty() && a[0] == '-') {
            usage_error("unknown option " + a);
        } else if (!have_folder) {
            opt.folder = a;
            have_folder = true;
        } else {
            usage_error("one folder only");
        }
    }
    if (!have_folder) usage_error("no folder given");
    return opt;
}

// Bytes that look like a boot file and tell which volume they came from.
std::string boot_file(const std::string& label) {
    // The length-taking constructor keeps the zero byte inside the head. After the label come all
    // 256 byte values, so the content is binary.
    std::string bytes("VXEFI\x00\x01\x02", 8);
    bytes += label;
    for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
    return bytes;
}

// Creates any missing parent folders, so callers can write deep paths into a fresh volume folder.
void put(const fs::path& path, const std::string& data, unsigned mode = 0644) {
    fs::create_directories(path.parent_path());
    write_file(path, data, mode);
}

// Sets both the access and the modification time. Flag 0 makes utimensat follow a symlink, and put
// always writes a regular file here.
void put_dated(const fs::path& path, const std::string& data, unsigned mode) {
    put(path, data, mode);
    struct timespec times[2] = {{kRecoveryTime, 0}, {kRecoveryTime, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// The label is written into boot.efi and the text files, so a copied file shows which system it
// came from.
void fill_system_volume(const fs::path& root, const std::string& label) {
    put(root / "System/Library/CoreServices/boot.efi", boot_file(label));
    put(root / "System/Library/CoreServices/SystemVersion.plist",
        "<plist><dict><key>ProductVersion</key><string>13.6</string></dict></plist>\n");
    put(root / "System/Library/Kernels/kernel", "kernel image of " + label + "\n");
    put(root / "Users/Shared/README.txt", "shared files of " + label + "\n");
}

// folder is the source's UUID, or its group UUID when sealed. The boot file goes under
// System/Library/CoreServices inside that folder.
void fill_source_preboot(const fs::path& root, const std::string& folder) {
    const fs::path own = root / folder;
    put(own / "System/Library/CoreServices/boot.efi", boot_file("Macintosh HD (Preboot)"));
    put(own / "System/Library/Caches/boot-caches.plist", "<plist/>\n");
}

void fill_source_recovery(const fs::path& root, const std::string& folder) {
    const fs::path own = root / folder;
    // BaseSystem.chunklist gets mode 0600 while its neighbours get 0644, so a copy can be checked
    // for keeping modes as well as times.
    put_dated(own / "BaseSystem.dmg", "recovery system image\n" + std::string(512, 'R'), 0644);
    put_dated(own / "BaseSystem.chunklist", "chunk list of the recovery image\n", 0600);
    put_dated(own / "boot.efi", boot_file("Recovery"), 0644);
    put_dated(own / "PlatformSupport.plist", "<plist><array/></plist>\n", 0644);
}

void fill_dest_preboot(const fs::path& root) {
    // Left by other systems: both must go, without following the link.
    const fs::path a = root / kStalePrebootA;
    put(a / "System/Library/CoreServices/boot.efi", boot_file("old system A"));
    put(a / "usr/standalone/i386/firmware-support.bin", "old firmware support\n");
    // The link sits in A/usr/standalone. Its three ".." steps lead back to this volume's root, so
    // it points at the kept restore folder below.
    fs::create_directory_symlink("../../../restore", a / "usr/standalone/restore-link");
    put(root / kStalePrebootB / "System/Library/Caches/boot-caches.plist", "<plist/>\n");
    // The destination's own folder, still without System/Library/CoreServices.
    put(root / kDestUuid / "boot-volume.plist", "<plist><string>Backup</string></plist>\n");
    // Kept by a clean-up: a file with a UUID name, a hidden entry, other names.
    put(root / kUuidNamedFile, "a file, not a folder\n");
    // A hidden folder, which must survive alongside the restore folder.
    put(root / ".fseventsd/fseventsd-uuid", "event log id\n");
    put(root / "restore/RestoreVersion.plist", "<plist><string>restore</string></plist>\n");
}

void fill_dest_recovery(const fs::path& root) {
    put(root / kStaleRecovery / "BaseSystem.dmg", "stale recovery image\n");
    put(root / kStaleRecovery / "boot.efi", boot_file("stale recovery"));
    // The destination's UUID in the wrong letter case names another folder.
    put(root / kDestUuidLower / "BaseSystem.dmg", "recovery image in a lower-case folder\n");
}

// The destination system's own files that the platform laid out on its hidden
// volumes, in the folders named by its volume group.
void fill_dest_group_folders(const fs::path& preboot, const fs::path& recovery) {
    // An empty path skips that volume. Callers pass {} for the hidden volume they are not filling
    // at that moment.
    if (!preboot.empty()) {
        put(preboot / kDestGroup / "System/Library/CoreServices/boot.efi",
            boot_file("Backup (Preboot)"));
        put(preboot / kDestGroup / "System/Library/Caches/boot-caches.plist", "<plist/>\n");
    }
    if (!recovery.empty())
        put(recovery / kDestGroup / "BaseSystem.dmg", "recovery image of Backup\n");
}

// The files of the second system of the destination's container: its Preboot
// folder and, in lower case as some releases name it, its Recovery folder.
void fill_other_system_folders(const fs::path& preboot, const fs::path& recovery) {
    if (!preboot.empty()) {
        put(preboot / kOtherGroup / "System/Library/CoreServices/boot.efi",
            boot_file("Other HD (Preboot)"));
        put(preboot / kOtherGroup / "System/Library/Caches/boot-caches.plist", "<plist/>\n");
    }
    if (!recovery.empty()) {
        put(recovery / kOtherGroupLower / "BaseSystem.dmg", "recovery image of Other HD\n");
        put(recovery / kOtherGroupLower / "boot.efi", boot_file("Other HD (Recovery)"));
    }
}

// Rewrites the listing to look like a Journaled HFS+ volume and erases every APFS, seal and
// encryption key. It changes only the listing in memory and saves nothing.
void make_not_apfs(Listing& info) {
    info.set("Partition Type", "HFS Volume");
    info.set("File System Personality", "Journaled HFS+");
    info.set("Type (Bundle)", "hfs");
    info.set("Name (User Visible)", "Journaled HFS+");
    info.erase("APFS Volume Group");
    info.erase("This disk is an APFS Volume.  APFS Information");
    info.erase("APFS Container");
    info.erase("APFS Physical Store");
    info.erase("Fusion Drive");
    info.erase("FileVault");
    info.erase("Sealed");
    info.erase("Encrypted");
    info.erase("Locked");
}

void add_container(const World& world, const std::string& devid, const std::string& uuid,
                   const std::string& physical_store, bool internal) {
    // A whole disk gets a listing but no folder, since it has no file system.
    world.save(Volume{devid, describe_container(devid, uuid, physical_store, internal)});
}

// Writes the listing and an empty folder of an unmounted volume.
Volume add_volume(const World& world, const VolumeDescription& description) {
    // The listing is saved before the caller fills the folder. The returned Volume is the
    // unmounted one, which mount() later changes.
    Volume volume{description.devid, describe_volume(description)};
    fs::create_directories(world.unmounted_folder(volume));
    world.save(volume);
    return volume;
}

void prepare_folder(const fs::path& folder) {
    std::error_code ec;
    // symlink_status lets a dangling link count as existing, so it is refused as "not a folder".
    // The error codes are only there to keep these checks from throwing.
    if (fs::exists(fs::symlink_status(folder, ec))) {
        if (!fs::is_directory(folder, ec)) throw SimError(folder.string() + " is not a folder", 2);
        if (!fs::is_empty(folder, ec))
            throw SimError(folder.string() + " is not empty: a world is made in a new folder", 2);
    }
    fs::create_directories(folder);
}

}  // namespace

int world_main(const Args& args) {
    Options opt = parse(args);
    prepare_folder(opt.folder);
    // The folder exists by now, and the world root is kept in its absolute form.
    const World world(World::normalize(opt.folder));
    for (const fs::path& dir : {world.info_dir(), world.volumes_dir(), world.disks_dir()})
        fs::create_directories(dir);
    fs::create_directories(world.root() / "options");
    // An empty file whose presence turns on the option.
    if (opt.preboot_unmounts) put(world.root() / "options/preboot-unmounts", "");
    // Starts an empty log, so the first tool call gets line one.
    write_file(world.calls_log(), "");

    // An empty id means that volume is not made. The destination's listing then has no Booter Disk
    // or Recovery Disk line (see the addVolume tests).
    const std::string dest_preboot_id = opt.preboot ? "disk3s2" : "";
    const std::string dest_recovery_id = opt.recovery ? "disk3s3" : "";
    VolumeDescription source{"disk1s1", "disk1",   "Macintosh HD", kSourceUuid, "", kSourceGroup,
                             "disk1s2", "disk1s3", "disk0s2",      true,        "", ""};
    // The hidden volumes start as copies of the system, so they share its container, physical
    // store and Booter/Recovery references. Only their id, name, role and UUID change.
    VolumeDescription source_preboot = source;
    source_preboot.devid = "disk1s2";
    source_preboot.name = source_preboot.role = "Preboot";
    source_preboot.uuid = "E3A9C6F1-2B84-4D17-A5E0-9C1F7B3D6E28";
    // Hidden volumes belong to no volume group.
    source_preboot.group_uuid = "";
    VolumeDescription source_recovery = source_preboot;
    source_recovery.devid = "disk1s3";
    source_recovery.name = source_recovery.role = "Recovery";
    source_recovery.uuid = "4B6D8F0A-1C3E-4A5B-8D7F-0E2A4C6B8D91";

    VolumeDescription dest{"disk3s1",       "disk3",          "Backup",  kDestUuid, "", kDestGroup,
                           dest_preboot_id, dest_recovery_id, "disk2s2", false,     "", ""};
    VolumeDescription dest_preboot = dest;
    dest_preboot.devid = "disk3s2";
    dest_preboot.name = dest_preboot.role = "Preboot";
    dest_preboot.uuid = "8C2E4A6B-0D1F-4E3A-9B5C-7D9F1A3C5E02";
    dest_preboot.group_uuid = "";
    VolumeDescription dest_recovery = dest_preboot;
    dest_recovery.devid = "disk3s3";
    dest_recovery.name = dest_recovery.role = "Recovery";
    dest_recovery.uuid = "1F3A5C7E-9B2D-4F6A-8C0E-2A4B6D8F0C13";

    // Container UUIDs, used by "apfs list". The last argument is true only for the source's
    // container.
    add_container(world, "disk1", "0C4E6A8B-2D1F-4B3C-9E5A-7C9B1D3F5A60", "disk0s2", true);
    add_container(world, "disk3", "3E5A7C9B-1D2F-4C4E-8A6B-0D2F4A6C8E71", "disk2s2", false);

    // Sealed: the source system is mounted as its snapshot, and the folders of
    // its hidden volumes are named by its volume group, the Data volume's UUID.
    VolumeDescription source_system = source;
    if (opt.sealed) {
        // The system volume itself is sealed as its snapshot is.
        source_system.sealed = "Yes";
        // From here on, source describes the mounted snapshot disk1s1s1. source_system was copied
        // before this change, so it keeps disk1s1 and is added later as the plain system volume.
        source.devid = "disk1s1s1";
        source.uuid = source.snapshot_uuid = kSourceSnapshot;
    }
    // Sealed or not, the source's Preboot and Recovery folders must match the name the system uses
    // for them.
    const std::string source_folder = opt.sealed ? kSourceGroup : kSourceUuid;

    Volume source_volume = add_volume(world, source);
    Volume source_preboot_volume = add_volume(world, source_preboot);
    Volume source_recovery_volume = add_volume(world, source_recovery);
    Volume dest_volume = add_volume(world, dest);
    fill_system_volume(world.unmounted_folder(source_volume), "Macintosh HD");
    fill_source_preboot(world.unmounted_folder(source_preboot_volume), source_folder);
    fill_source_recovery(world.unmounted_folder(source_recovery_volume), source_folder);
    fill_system_volume(world.unmounted_folder(dest_volume), "Backup");
    // These edits come after add_volume saved the listing. They reach mount(), which gets the
    // edited object.
    if (opt.source_not_apfs) make_not_apfs(source_volume.info);
    if (opt.dest_not_apfs) make_not_apfs(dest_volume.info);

    // The order of mounting decides who gets "Preboot" and who "Preboot 1".
    world.mount(source_volume);
    // The source's Preboot is mounted before any destination volume, so it takes
    // "Volumes/Preboot". The destination's Preboot later gets "Preboot 1".
    world.mount(source_preboot_volume);
    world.mount(dest_volume);
    if (opt.sealed) {
        // The plain system volume disk1s1 stays unmounted; only its snapshot is mounted.
        add_volume(world, source_system);
        VolumeDescription data = source_system;
        data.devid = "disk1s5";
        data.name = "Macintosh HD - Data";
        data.role = "Data";
        data.uuid = kSourceGroup;
        // The copy from source_system carried Sealed "Yes", and the Data volume is not sealed.
        data.sealed = "";
        Volume data_volume = add_volume(world, data);
        // The file goes into disks/disk1s5 before the mount, so the mount moves it to the mount
        // point.
        put(world.unmounted_folder(data_volume) / "Users/Shared/README.txt", "shared files\n");
        world.mount(data_volume);
        // The destination's Data volume is left unmounted and empty; it keeps the destination's
        // group.
        data = dest;
        data.devid = "disk3s5";
        data.name = "Backup - Data";
        data.role = "Data";
        data.uuid = kDestGroup;
        add_volume(world, data);
    }
    if (opt.second_system) {
        // Another system of the destination's container, as the running system
        // is of the startup container: unmounted, with its Data volume.
        VolumeDescription other = dest;
        other.devid = "disk3s4";
        other.name = "Other HD";
        other.uuid = kOtherSystem;
        // The Data copy below keeps this group and takes the group UUID as its own volume UUID,
        // the same pairing the sealed source uses.
        other.group_uuid = kOtherGroup;
        add_volume(world, other);
        other.devid = "disk3s6";
        other.name = "Other HD - Data";
        other.role = "Data";
        other.uuid = kOtherGroup;
        add_volume(world, other);
    }
    // The stale folders, the group folders and the other system's folders are all written while
    // the volume is unmounted. Only --mounted moves them to Volumes.
    if (opt.preboot) {
        Volume volume = add_volume(world, dest_preboot);
        fill_dest_preboot(world.unmounted_folder(volume));
        if (opt.sealed) fill_dest_group_folders(world.unmounted_folder(volume), {});
        if (opt.second_system) fill_other_system_folders(world.unmounted_folder(volume), {});
        if (opt.mounted) world.mount(volume);
    }
    if (opt.recovery) {
        Volume volume = add_volume(world, dest_recovery);
        fill_dest_recovery(world.unmounted_folder(volume));
        if (opt.sealed) fill_dest_group_folders({}, world.unmounted_folder(volume));
        if (opt.second_system) fill_other_system_folders({}, world.unmounted_folder(volume));
        if (opt.mounted) world.mount(volume);
    }

    // Runs last, so it also catches keys that mount() wrote, such as "Mount Point". erase()
    // returning false means the key was missing, which stops the maker with status 2.
    for (const auto& [devid, key] : opt.dropped) {
        std::optional<Volume> volume = world.load(devid);
        if (!volume) throw SimError("--drop-key: no volume " + devid, 2);
        if (!volume->info.erase(key)) throw SimError("--drop-key: " + devid + " has no " + key, 2);
        world.save(*volume);
    }

    // One key=value line each, for the caller to read. The source and destination are always
    // mounted by now, so both mount points are filled. source_uuid comes from the listing, so with
    // --sealed it is the snapshot's UUID.
    std::cout << "world=" << world.root().string() << "\n"
              << "source=" << source_volume.info.get("Mount Point") << "\n"
              << "destination=" << dest_volume.info.get("Mount Point") << "\n"
              << "source_uuid=" << source_volume.info.get("Volume UUID") << "\n"
              << "destination_uuid=" << kDestUuid << "\n"
              << "source_device=" << source_volume.devid << "\n"
              << "destination_device=" << dest_volume.devid << "\n";
    return 0;
}

}  // namespace vxsim
