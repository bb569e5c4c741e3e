/*
 * Dispatches the simulated diskutil command on its first argument. info, mount and unmount each
 * take exactly one disk operand, resolved through World::require, and apfs hands the remaining
 * arguments to diskutil_apfs. An unknown verb or a wrong operand count prints the verb list and
 * returns 1.
 */
#include <iostream>

#include "sim_error.h"
#include "tools.h"

namespace vxsim {

namespace {

constexpr const char* kUsage =
    "Usage: diskutil <verb> <options>\n"
    "Verbs answered here:\n"
    "     info          <disk | /dev/disk | mount point>\n"
    "     mount         <disk>\n"
    "     unmount       <disk>     (also: umount)\n"
    "     apfs addVolume <container> APFS <name> -role B|R [-nomount]\n"
    "     apfs updatePreboot <volume mount point>\n"
    "     apfs list     [container]\n";

int usage() {
    std::cerr << kUsage;
    return 1;
}

int info(const World& world, const Args& args) {
    if (args.size() != 2) return usage();
    // A disk that require cannot resolve never reaches the output; require decides how that is
    // reported.
    const Volume volume = world.require(args[1]);
    std::cout << world.shown_info(volume).format();
    return 0;
}

int mount(const World& world, const Args& args) {
    if (args.size() != 2) return usage();
    Volume volume = world.require(args[1]);
    world.mount(volume);
    std::cout << "Volume " << volume.name() << " on " << volume.devid << " mounted\n";
    return 0;
}

int unmount(const World& world, const Args& args) {
    if (args.size() != 2) return usage();
    Volume volume = world.require(args[1]);
    world.unmount(volume);
    std::cout << "Volume " << volume.name() << " on " << volume.devid << " unmounted\n";
    return 0;
}

}  // namespace

int diskutil_main(const World& world, const Args& args) {
    if (args.empty()) return usage();
    const std::string& verb = args[0];
    if (verb == "info") return info(world, args);
    if (verb == "mount") return mount(world, args);
    // umount is accepted as another spelling of unmount.
    if (verb == "unmount" || verb == "umount") return unmount(world, args);
    // Drops the word "apfs" so diskutil_apfs sees its own verb in args[0]. For example, "apfs list
    // disk1" becomes {"list", "disk1"}.
    if (verb == "apfs") return diskutil_apfs(world, Args(args.begin() + 1, args.end()));
    return usage();
}

}  // namespace vxsim
