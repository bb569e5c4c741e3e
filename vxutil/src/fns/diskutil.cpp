#include "diskutil.h"

#include <string_view>

#include "output.h"
#include "runner.h"
#include "text.h"

namespace fns {

std::optional<std::string> try_diskutil(std::vector<std::string> args) {
    static const std::string diskutil = system_program("/usr/sbin/diskutil");
    const RunResult r = run_program(diskutil, args);
    if (r.spawn_error != 0)
        fatal("vxutil: Failed to execute diskutil command: " + os_error(r.spawn_error));
    if (!r.status.success()) {
        say("vxutil: diskutil command failed");
        return std::nullopt;
    }
    return decode_lossy(r.out);
}

std::string run_diskutil(std::vector<std::string> args) {
    return try_diskutil(std::move(args)).value_or(std::string());
}

void build_hashmap(std::string text, VolumeInfo& map) {
    std::string_view rest = text;
    while (!rest.empty()) {
        const std::size_t lf = rest.find('\n');
        std::string_view line = rest.substr(0, lf);
        rest = lf == std::string_view::npos ? std::string_view() : rest.substr(lf + 1);
        // A carriage return before the line feed (or at the very end) is no part of the line.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        const std::string_view key = line.substr(0, colon);
        // The value runs to the end of the line, colons and trailing spaces
        // included: a volume's name, and so its mount point, may hold both.
        // Only the spaces that align it to its column go.
        std::string_view value = line.substr(colon + 1);
        const std::string_view trimmed = trim_space(value);
        value.remove_prefix(trimmed.empty() ? value.size() : trimmed.data() - value.data());
        map.insert_or_assign(std::string(trim_space(key)), std::string(value));
    }
}

const std::string* find_key(const VolumeInfo& map, const std::string& key) {
    const auto it = map.find(key);
    return it == map.end() ? nullptr : &it->second;
}

}  // namespace fns
