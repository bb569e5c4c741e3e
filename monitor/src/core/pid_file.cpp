#include "pid_file.h"

#include <signal.h>

#include <cerrno>
#include <limits>

#include "text.h"

namespace vx {

bool namesGoneProcess(std::string_view pidFileText) {
    const std::string text = trimmed(pidFileText);
    if (text.empty() || text.size() > 10) return false;
    long long pid = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        pid = pid * 10 + (c - '0');
    }
    // 0 and what does not fit a pid_t would signal groups, or nothing at all.
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max()) return false;
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

}  // namespace vx
