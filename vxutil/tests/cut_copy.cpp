// Linked into a test build of the tool: the run is killed inside the boot
// file's copy, once the bytes are written and before they are flushed and put
// in place, as a power cut or the engine's time limit would end it.
#include <csignal>

#include "fns/files.h"

namespace {

const bool cut_set = [] {
    fns::cut_inside_copy = [] { std::raise(SIGKILL); };
    return true;
}();

}  // namespace
