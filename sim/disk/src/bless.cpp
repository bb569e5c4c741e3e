/*
 * Records a boot folder for the simulated machine. bless_main parses --folder, --bootefi and
 * --verbose, checks that the folder is a directory, then writes the folder path and a line feed
 * into the world's blessed file with write_file_atomic. Verbose mode reports progress and warns
 * when the folder has no boot.efi, but a missing boot.efi never stops the recording.
 */
#include <iostream>

#include "files.h"
#include "sim_error.h"
#include "tools.h"

namespace vxsim {

namespace {

int usage() {
    std::cerr << "Usage: bless --folder <folder> --bootefi [--verbose]\n";
    return 1;
}

}  // namespace

int bless_main(const World& world, const Args& args) {
    std::string folder;
    bool have_folder = false, bootefi = false, verbose = false;
    for (size_t i = 0; i < args.size(); ++i) {
        // Each flag is accepted once. A repeated flag, an unknown argument, or --folder given as
        // the last argument with no value falls through to usage() and returns 1.
        if (args[i] == "--folder" && i + 1 < args.size() && !have_folder) {
            folder = args[++i];
            have_folder = true;
        } else if (args[i] == "--bootefi" && !bootefi) {
            bootefi = true;
        } else if (args[i] == "--verbose" && !verbose) {
            verbose = true;
        } else {
            return usage();
        }
    }
    // Both --folder and --bootefi are required, and an empty folder string counts as missing.
    if (!have_folder || !bootefi || folder.empty()) return usage();

    if (verbose) std::cerr << "Checking folder " << folder << "\n";
    std::error_code ec;
    // The error_code overload makes is_directory return false on errors such as denied access
    // instead of throwing.
    if (!fs::is_directory(folder, ec)) {
        std::cerr << "No such folder to bless: " << folder << "\n";
        // Status 3 keeps a missing folder apart from usage errors, which return 1.
        return 3;
    }
    const fs::path boot_file = fs::path(folder) / "boot.efi";
    if (verbose) {
        std::cout << "Blessing folder " << folder << "\n";
        if (fs::is_regular_file(boot_file, ec))
            std::cout << "Boot file: " << boot_file.string() << "\n";
        else
            std::cerr << "Warning: no boot.efi in " << folder << "\n";
    }
    write_file_atomic(world.blessed_file(), folder + "\n");
    if (verbose) {
        std::cout << "Boot folder recorded\n";
        std::cerr << "Done\n";
    }
    return 0;
}

}  // namespace vxsim
