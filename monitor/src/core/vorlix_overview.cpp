/*
 * Reads the ends of the monitor's logs for its own window without reading whole files. tailOf
 * reads a file's last bytes at explicit offsets and splits them into lines, dropping the piece of
 * a line that began earlier. lastLinesOfFile keeps the newest lines of one such read.
 * lastRunsOfHistory rereads with a growing window until it has enough run lines, and parses each
 * with pastRunFromHistoryLine and tests it with isRunLine. Both take the size from the file they
 * opened, and a short read keeps what was got.
 */
#include "vorlix_overview.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "backup_type.h"
#include "read_only_file.h"
#include "text.h"

namespace vx {

namespace {

// The lines found in the last `maxBytes` of an open file, the oldest first;
// `whole` tells whether those bytes reached the file's start.
struct Tail {
    std::vector<std::string> lines;
    bool whole = true;
};

// pread leaves the descriptor's position alone. A final line end adds no empty line, because the
// split stops once nothing is left, but two line ends in a row give an empty line.
Tail tailOf(int fd, std::size_t size, std::size_t maxBytes) {
    const std::size_t from = size > maxBytes ? size - maxBytes : 0;
    std::string bytes(size - from, '\0');
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n =
            ::pread(fd, bytes.data() + got, bytes.size() - got, static_cast<off_t>(from + got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // an error, or the log shrank meanwhile
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);

    Tail tail;
    tail.whole = from == 0;
    std::string_view rest = bytes;
    // What precedes the first line end began before the bytes read.
    if (from > 0) {
        const std::size_t firstEnd = rest.find('\n');
        // Without any line end, the whole read is one line that began before it, and nothing is
        // kept.
        rest = firstEnd == std::string_view::npos ? std::string_view() : rest.substr(firstEnd + 1);
    }
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        tail.lines.emplace_back(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    return tail;
}

// The size of an open regular file; nothing for anything else.
std::optional<std::size_t> regularFileSize(int fd) {
    struct stat st {};
    // The descriptor is checked, so a failed open gives nothing. The size and type are those of
    // the file that was actually opened, not of whatever the path names later.
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return static_cast<std::size_t>(st.st_size);
}

}  // namespace

std::vector<std::string> lastLinesOfFile(const std::string& path, std::size_t count,
                                         std::size_t maxBytes) {
    const ReadOnlyFile file(path);
    const auto size = regularFileSize(file.fd());
    if (!size) return {};
    std::vector<std::string> lines = tailOf(file.fd(), *size, maxBytes).lines;
    // Keeps the newest `count` lines: with 5 lines and a count of 2, the first 3 are erased.
    if (lines.size() > count) lines.erase(lines.begin(), lines.end() - static_cast<long>(count));
    return lines;
}

std::vector<PastRun> lastRunsOfHistory(const std::string& path, std::size_t count,
                                       std::size_t firstBytes, std::size_t maxBytes) {
    const ReadOnlyFile file(path);
    const auto size = regularFileSize(file.fd());
    if (!size || count == 0) return {};
    std::vector<PastRun> runs;
    // The window starts at firstBytes, capped by maxBytes, and doubles each pass. With firstBytes
    // 4096 and maxBytes 65536 it reads 4096, 8192, 16384, 32768 and then 65536. Each pass rebuilds
    // runs from scratch.
    for (std::size_t window = std::min(firstBytes, maxBytes);;
         window = std::min(window * 2, maxBytes)) {
        const Tail tail = tailOf(file.fd(), *size, window);
        runs.clear();
        for (auto line = tail.lines.rbegin(); line != tail.lines.rend() && runs.size() < count;
             ++line) {
            PastRun run = pastRunFromHistoryLine(*line);
            if (isRunLine(run)) runs.push_back(std::move(run));
        }
        // A zero window would never grow (0 times 2 is 0), so it must end the loop too.
        if (runs.size() == count || tail.whole || window == maxBytes || window == 0) return runs;
    }
}

bool isRunLine(const PastRun& run) {
    return !run.type.empty() && std::any_of(run.date.begin(), run.date.end(),
                                            [](char c) { return c >= '0' && c <= '9'; });
}

PastRun pastRunFromHistoryLine(std::string_view line) {
    constexpr std::size_t kMaxDateChars = 40;
    PastRun run;
    // SUCCESS is tested first, so a line holding both words counts as a success. A line holding
    // neither keeps the default, Failed.
    if (line.find("SUCCESS") != std::string_view::npos)
        run.result = RunResult::Succeeded;
    else if (line.find("STOPPED") != std::string_view::npos)
        run.result = RunResult::Stopped;

    std::size_t typeAt = std::string_view::npos;
    // Words are split on spaces and tabs only. The first word backupTypeNamed recognises gives the
    // type under its canonical name and marks where the date ends.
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
    // Without a type, typeAt stays npos and the whole line becomes the date, cleaned and cut at 40
    // characters.
    run.date = firstShownLine(line.substr(0, typeAt), kMaxDateChars);
    return run;
}

}  // namespace vx
