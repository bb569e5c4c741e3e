/*
 * Decides from argv whether the monitor runs or exits. Help and the version go to `out`; errors
 * and the usage go to `err`. Only argv[1] names the option, and any count above two makes even a
 * known option an error.
 */
#include "command_line.h"

#include <cstring>

#ifndef VX_VERSION
// Used when the build defines no version; the string is joined into the --version line at compile
// time.
#define VX_VERSION "unknown"
#endif

namespace vx {
namespace {

constexpr const char* kUsage = "Usage: VXMonitor [--help | --version]\n";

constexpr const char* kHelp =
    "Shows the state of Vorlix backups in the desktop's system tray: whether a\n"
    "backup runs, how the last one ended, and the next scheduled runs.\n"
    "\n"
    "  -h, --help     show this help and exit\n"
    "      --version  show the version and exit\n"
    "\n"
    "Without an argument the monitor starts; a second start for the same user\n"
    "asks the running monitor to show its menu. See VXMonitor(1).\n";

}  // namespace

CommandLineResult parseCommandLine(int argc, const char* const argv[], std::FILE* out,
                                   std::FILE* err) {
    if (argc <= 1) return {};
    const char* arg = argv[1];
    if (argc == 2 && (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0)) {
        std::fputs(kUsage, out);
        std::fputs(kHelp, out);
        std::fflush(out);
        return {CommandLineAction::Exit, 0};
    }
    if (argc == 2 && std::strcmp(arg, "--version") == 0) {
        std::fputs("VXMonitor " VX_VERSION "\n", out);
        std::fflush(out);
        return {CommandLineAction::Exit, 0};
    }
    // A known option gets here only when more arguments follow it, and the message then names
    // argv[2]. For example, "--help x" prints unexpected argument "x", while "--foo" prints
    // unknown option "--foo".
    const bool known = std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0 ||
                       std::strcmp(arg, "--version") == 0;
    std::fprintf(err, "VXMonitor: %s \"%s\"\n", known ? "unexpected argument" : "unknown option",
                 known ? argv[2] : arg);
    std::fputs(kUsage, err);
    // Status 2 for anything the monitor does not take, unlike the 0 of help and version.
    return {CommandLineAction::Exit, 2};
}

}  // namespace vx
