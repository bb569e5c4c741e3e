/*
 * Blesses the folder for EFI booting with the system's bless tool; a tool that cannot start stops
 * the program.
 */
#include "output.h"
#include "runner.h"
#include "volumes.h"

namespace fns {

void bless_dest_vol(const std::string& folder) {
    static const std::string bless = system_program("/usr/sbin/bless");
    const RunResult r =
        run_program(bless, {"--folder", folder, "--bootefi", "--verbose"}, Keep::nothing);
    if (r.spawn_error != 0)
        fatal("vxutil: Failed to execute bless command: " + os_error(r.spawn_error));
    // A failing status is only reported, never fatal.
    say("vxutil: bless status " + r.status.describe());
}

}  // namespace fns
