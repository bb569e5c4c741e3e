/*
 * Simulates diskutil's APFS verbs on the World's stored volume records. addVolume finds the
 * container's existing volumes, picks a free device id, builds and saves a Preboot or Recovery
 * volume, points every sibling's matching entry at it, and may mount it. updatePreboot follows a
 * system volume's Booter Disk to a mounted Preboot volume and writes boot files under a folder
 * named by the system's UUID. When the world's preboot-unmounts option is set, it then unmounts
 * the Preboot. list is passed on to apfs_list.
 */
#include <iostream>
#include <set>

#include "files.h"
#include "sim_error.h"
#include "tools.h"
#include "volume_listing.h"

namespace vxsim {

namespace {

int usage() {
    std::cerr << "Usage: diskutil apfs addVolume <container> APFS <name> -role B|R [-nomount]\n"
                 "       diskutil apfs updatePreboot <volume mount point>\n"
                 "       diskutil apfs list [container]\n";
    return 1;
}

// Collects each non-whole volume that names the container as its APFS Container or as Part of
// Whole. Ids that fail to load are skipped, and an empty result is how add_volume detects an
// unknown container.
std::vector<Volume> volumes_of(const World& world, const std::string& container) {
    std::vector<Volume> found;
    for (const std::string& devid : world.devids()) {
        std::optional<Volume> volume = world.load(devid);
        if (volume && !volume->is_whole() &&
            (volume->info.get("APFS Container") == container ||
             volume->info.get("Part of Whole") == container))
            found.push_back(std::move(*volume));
    }
    return found;
}

// The lowest N for which "<container>sN" is not a volume yet.
std::string next_devid(const World& world, const std::string& container) {
    std::set<std::string> taken;
    for (const std::string& devid : world.devids()) taken.insert(devid);
    // An id is free only if it is neither a known devid nor an entry in the disks folder. For
    // example, with disk1s1 and disk1s2 taken, this returns disk1s3.
    for (int n = 1;; ++n) {
        std::string devid = container + "s" + std::to_string(n);
        if (!taken.count(devid) && !exists_no_follow(world.disks_dir() / devid)) return devid;
    }
}

int add_volume(const World& world, const Args& args) {
    // addVolume <container> <fs> <name> [-role X] [-nomount]
    if (args.size() < 4) return usage();
    std::string container = args[1];
    // A /dev/ prefix is stripped so "/dev/disk1" and "disk1" name the same container. Error text
    // still quotes args[1] as given.
    if (container.rfind("/dev/", 0) == 0) container.erase(0, 5);
    const std::string& fs_type = args[2];
    const std::string& name = args[3];
    std::string role_letter;
    bool mount = true;
    // Options after the name may come in any order. -role takes the next argument, and a trailing
    // -role with nothing after it goes to usage.
    for (size_t i = 4; i < args.size(); ++i) {
        if (args[i] == "-nomount") {
            mount = false;
        } else if (args[i] == "-role" && i + 1 < args.size()) {
            role_letter = args[++i];
        } else {
            return usage();
        }
    }
    if (fs_type != "APFS" && fs_type != "apfs")
        throw SimError("Unsupported file system for an APFS volume: " + fs_type, 1);
    if (name.empty() || name.find('/') != std::string::npos)
        throw SimError("Invalid volume name: " + name, 1);
    std::string role;
    if (role_letter == "B") role = "Preboot";
    if (role_letter == "R") role = "Recovery";
    // Only B and R are accepted. A missing -role leaves role_letter empty and fails here with
    // status 1.
    if (role.empty()) throw SimError("Unsupported or missing -role (B or R): " + role_letter, 1);

    std::vector<Volume> siblings = volumes_of(world, container);
    if (siblings.empty()) throw SimError("Could not find APFS container: " + args[1], 1);

    VolumeDescription description;
    description.devid = next_devid(world, container);
    description.container = container;
    description.name = name;
    description.uuid = random_uuid();
    description.role = role;
    // The physical store and the internal location are copied from the first sibling found.
    description.physical_store = siblings.front().info.get("APFS Physical Store");
    description.internal = siblings.front().info.get("Device Location") == "Internal";
    const char* role_key = role == "Preboot" ? "Booter Disk" : "Recovery Disk";
    // Every volume of the container names both of its hidden volumes.
    for (const Volume& sibling : siblings) {
        if (description.booter_disk.empty())
            description.booter_disk = sibling.info.get("Booter Disk");
        if (description.recovery_disk.empty())
            description.recovery_disk = sibling.info.get("Recovery Disk");
    }
    (role == "Preboot" ? description.booter_disk : description.recovery_disk) = description.devid;

    std::cout << "Adding APFS volume \"" << name << "\" (role " << role << ") to container "
              << container << "\n"
              << "Started APFS operation on " << container << "\n";
    fs::create_directories(world.unmounted_folder(Volume{description.devid, {}}));
    Volume added{description.devid, describe_volume(description)};
    world.save(added);

    // Each sibling's role_key entry now points at the new volume, replacing any earlier Preboot or
    // Recovery id, and is saved back.
    for (Volume& sibling : siblings) {
        sibling.info.set(role_key, added.devid);
        world.save(sibling);
    }
    std::cout << "Created APFS volume " << added.devid << " with UUID " << description.uuid << "\n";
    if (mount) {
        world.mount(added);
        std::cout << "Mounted " << added.devid << " at " << added.info.get("Mount Point") << "\n";
    }
    std::cout << "Finished APFS operation on " << container << "\n";
    return 0;
}

int update_preboot(const World& world, const Args& args) {
    if (args.size() != 2) return usage();
    Volume system = world.require(args[1]);
    // Only a system volume whose File System Personality mentions APFS is accepted; anything else
    // fails with status 1.
    if (!system.is_system() ||
        system.info.get("File System Personality").find("APFS") == std::string::npos)
        throw SimError(args[1] + " is not an APFS system volume", 1);
    std::string preboot_id = system.info.get("Booter Disk");
    if (preboot_id.empty())
        throw SimError("No Preboot volume found in container " + system.info.get("Part of Whole"),
                       1);
    std::optional<Volume> preboot = world.load(preboot_id);
    if (!preboot) throw SimError("Could not find disk: " + preboot_id, 1);
    // The Preboot must already be mounted, because its files are written through world.contents.
    if (!preboot->mounted())
        throw SimError("The Preboot volume " + preboot_id + " must be mounted to be updated", 1);

    const std::string uuid = system.info.get("Volume UUID");
    // Boot files go under a folder named by the system volume's UUID inside the Preboot's
    // contents.
    const fs::path root = world.contents(*preboot) / uuid;
    std::cout << "Started APFS operation\n"
              << "Updating boot support for volume " << system.devid << " \"" << system.name()
              << "\" (" << uuid << ")\n"
              << "Using Preboot volume " << preboot_id << " at " << preboot->info.get("Mount Point")
              << "\n";

    fs::create_directories(root / "System/Library/Caches");
    write_file(root / "System/Library/Caches/boot-caches.plist",
               "<plist><dict><key>volume</key><string>" + uuid + "</string></dict></plist>\n");
    std::cout << "Wrote boot caches to " << uuid << "/System/Library/Caches\n";
    fs::create_directories(root / "usr/standalone/i386");
    write_file(root / "usr/standalone/i386/firmware-support.bin", "vxsim firmware support\n");
    std::cout << "Wrote firmware support files to " << uuid << "/usr/standalone/i386\n";

    // The Preboot is left unmounted only when the world sets this option; otherwise it stays
    // mounted.
    if (world.option("preboot-unmounts")) {
        world.unmount(*preboot);
        std::cout << "Unmounted Preboot volume " << preboot_id << "\n";
    }
    std::cout << "Finished APFS operation\n";
    return 0;
}

}  // namespace

int diskutil_apfs(const World& world, const Args& args) {
    if (args.empty()) return usage();
    if (args[0] == "addVolume") return add_volume(world, args);
    if (args[0] == "updatePreboot") return update_preboot(world, args);
    // list takes at most one container argument; more arguments fall through to usage.
    if (args[0] == "list" && args.size() <= 2) return apfs_list(world, args);
    return usage();
}

}  // namespace vxsim
