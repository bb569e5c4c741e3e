// What the progress update remembers of the files it reads and writes at
// every run-polling tick.
#pragma once

#include "cached_file.h"
#include "progress_log.h"

namespace vx {

struct ProgressFiles {
    ProgressLog log;
    CachedFile status;
    CachedFile item;
    CachedMarker percent;
};

}  // namespace vx
