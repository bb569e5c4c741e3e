// Real copies with the transfer tool, rsync: each entry directly inside a
// source folder is one backup item, copied by a run of rsync of its own whose
// standard output goes straight into the progress log, after the item's
// header.
#pragma once

#include <signal.h>

#include <functional>
#include <string>
#include <string_view>

#include "engine.h"

namespace vxsim {

inline constexpr const char* kTransferTool = "/usr/bin/rsync";

struct CopyPlan {
    std::string source;   // the folder whose entries are copied
    std::string target;   // the folder they are copied into; rsync makes its last level
    long bwlimitKiB = 0;  // rsync's --bwlimit in KiB/s; 0: none
};

// An absolute path without empty, "." or ".." components (a trailing "/"
// allowed): what rsync is given is never taken for an option or a remote
// path, and names what it seems to.
bool isPlainAbsolutePath(std::string_view path);

// The signals that stop a run: SIGTERM, SIGINT and SIGHUP. The engine holds
// them back from the start of a run, so that they are waited for rather than
// fatal.
sigset_t stopSignals();

// Waits up to `ms` milliseconds and tells whether the run is to be stopped.
using StopWait = std::function<bool(long ms)>;
bool neverStop(long ms);

struct CopyResult {
    Outcome outcome = Outcome::Success;
    std::string errors;  // what rsync wrote to its standard error, for the error file
};

// Copies the entries of the source in name order, each announced by
// Engine::beginItem; the first that fails ends the copy. A source that cannot
// be listed (missing, not a folder, a link) is the one item: rsync, asked to
// copy it, says why it cannot, or copies the link as a link. While rsync
// runs, stopWait is asked every few milliseconds; when it answers true, rsync
// is ended and the copy counts as stopped.
CopyResult copyFolder(const Engine& engine, const CopyPlan& plan,
                      const StopWait& stopWait = neverStop);

}  // namespace vxsim
