// vxutil_spawn_floor N PROGRAM: starts PROGRAM N times through vxutil's runner
// (pipes read, child waited for) and does nothing else. Built and linked as
// vxutil is, its own CPU time is the least a vxutil run with N children costs
// on this machine before any of its own work.
#include <cstdlib>

#include "fns/runner.h"

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    for (int n = std::atoi(argv[1]); n > 0; --n)
        if (fns::run_program(argv[2], {}).spawn_error != 0) return 1;
    return 0;
}
