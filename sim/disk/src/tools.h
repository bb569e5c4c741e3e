#pragma once

#include <string>
#include <vector>

#include "world.h"

namespace vxsim {

using Args = std::vector<std::string>;

// Each stand-in takes its arguments without the program name and returns the
// exit status; a SimError ends it with a message on stderr.
int diskutil_main(const World& world, const Args& args);
int diskutil_apfs(const World& world, const Args& args);  // args after "apfs"
int apfs_list(const World& world, const Args& args);      // args from "list"
int bless_main(const World& world, const Args& args);
int chflags_main(const Args& args);
int cp_main(const Args& args);

// Makes a fresh world (no VXSIM_WORLD needed).
int world_main(const Args& args);

}  // namespace vxsim
