// Compiled into each program with its own VXUTIL_SYSTEM_ROOT: empty for the
// shipped tool, the folder of the stand-ins in test builds.
#include "fns/runner.h"

namespace fns {

std::string system_program(const char* platform_path) {
    return std::string(VXUTIL_SYSTEM_ROOT) + platform_path;
}

}  // namespace fns
