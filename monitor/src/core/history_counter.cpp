#include "history_counter.h"

#include <string_view>

#include "file_manager.h"

namespace vx {

HistoryCounter::HistoryCounter(std::string path) : path_(std::move(path)) {}

std::optional<HistoryCounts> HistoryCounter::counts() {
    const FileManager fm;
    if (!fm.fileExistsAtPath(path_)) return std::nullopt;
    const std::string data = fm.contentsAtPath(path_).value_or("");
    HistoryCounts counts;
    std::string_view rest(data);
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        if (line.find("SUCCESS") != std::string_view::npos) ++counts.successCount;
        if (end == std::string_view::npos) break;
        ++counts.lineCount;
        rest.remove_prefix(end + 1);
    }
    return counts;
}

}  // namespace vx
