#include "vorlix_overview.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "backup_type.h"
#include "read_only_file.h"
#include "text.h"

namespace vx {

std::vector<std::string> lastLinesOfFile(const std::string& path, std::size_t count,
                                         std::size_t maxBytes) {
    const ReadOnlyFile file(path);
    struct stat st {};
    if (file.fd() < 0 || ::fstat(file.fd(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    const auto size = static_cast<std::size_t>(st.st_size);
    const std::size_t from = size > maxBytes ? size - maxBytes : 0;
    std::string tail(size - from, '\0');
    std::size_t got = 0;
    while (got < tail.size()) {
        const ssize_t n = ::pread(file.fd(), tail.data() + got, tail.size() - got,
                                  static_cast<off_t>(from + got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // an error, or the log shrank meanwhile
        got += static_cast<std::size_t>(n);
    }
    tail.resize(got);

    std::vector<std::string> lines;
    std::string_view rest = tail;
    // What precedes the first line end began before the bytes read.
    if (from > 0) {
        const std::size_t firstEnd = rest.find('\n');
        rest = firstEnd == std::string_view::npos ? std::string_view() : rest.substr(firstEnd + 1);
    }
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        lines.emplace_back(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    if (lines.size() > count) lines.erase(lines.begin(), lines.end() - static_cast<long>(count));
    return lines;
}

PastRun pastRunFromHistoryLine(std::string_view line) {
    constexpr std::size_t kMaxDateChars = 40;
    PastRun run;
    if (line.find("SUCCESS") != std::string_view::npos)
        run.result = RunResult::Succeeded;
    else if (line.find("STOPPED") != std::string_view::npos)
        run.result = RunResult::Stopped;

    std::size_t typeAt = std::string_view::npos;
    for (std::size_t at = 0; at < line.size();) {
        const std::size_t begin = line.find_first_not_of(" \t", at);
        if (begin == std::string_view::npos) break;
        const std::size_t end = std::min(line.find_first_of(" \t", begin), line.size());
        if (const auto type = backupTypeNamed(line.substr(begin, end - begin))) {
            run.type = std::string(backupTypeName(*type));
            typeAt = begin;
            break;
        }
        at = end;
    }
    run.date = firstShownLine(line.substr(0, typeAt), kMaxDateChars);
    return run;
}

}  // namespace vx
