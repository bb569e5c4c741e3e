/*
 * Reads the preference domain, a flat map of keys to text values taken from an INI file. The
 * parser keeps only keys that appear before any section header or inside a "[General]" section.
 * Typed accessors convert a stored string only when they are asked for it. readPreferenceDomain
 * keeps one function-static cache entry per path and parses again only when the bytes that
 * CachedFile returns differ from those seen last time.
 */
#include "preference_domain.h"

#include <cstdlib>

#include "cached_file.h"
#include "file_manager.h"
#include "text.h"

namespace vx {
namespace {

std::string unquoted(const std::string& value) {
    if (value.size() < 2 || value.front() != '"' || value.back() != '"') return value;
    std::string out;
    for (std::size_t i = 1; i + 1 < value.size(); ++i) {
        if (value[i] == '\\' && i + 2 < value.size()) ++i;
        out += value[i];
    }
    return out;
}

// Lowercases only a's ASCII letters, so b must already be lowercase, as the literals passed by
// boolValue are.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const char x = (a[i] >= 'A' && a[i] <= 'Z') ? char(a[i] - 'A' + 'a') : a[i];
        if (x != b[i]) return false;
    }
    return true;
}

}  // namespace

std::optional<std::string> PreferenceDomain::stringValue(const std::string& key) const {
    const auto it = values.find(key);
    if (it == values.end()) return std::nullopt;
    return it->second;
}

std::optional<bool> PreferenceDomain::boolValue(const std::string& key) const {
    const auto value = stringValue(key);
    if (!value) return std::nullopt;
    for (std::string_view yes : {"true", "yes", "1"})
        if (equalsIgnoringCase(*value, yes)) return true;
    for (std::string_view no : {"false", "no", "0"})
        if (equalsIgnoringCase(*value, no)) return false;
    return std::nullopt;
}

std::optional<std::int64_t> PreferenceDomain::integerValue(const std::string& key) const {
    const auto value = stringValue(key);
    if (!value || value->empty()) return std::nullopt;
    // A single leading sign is allowed, but a lone "-" or "+" is rejected just below.
    std::size_t i = (value->front() == '-' || value->front() == '+') ? 1 : 0;
    if (i == value->size()) return std::nullopt;
    for (std::size_t k = i; k < value->size(); ++k) {
        if ((*value)[k] < '0' || (*value)[k] > '9') return std::nullopt;
    }
    // Every character after the sign has been checked to be a digit, so leadingInteger only ever
    // sees a sign followed by digits.
    return leadingInteger(*value);
}

PreferenceDomain parsePreferenceDomain(std::string_view iniText) {
    PreferenceDomain domain;
    // A section header sets this flag again each time, so "a=1\n[x]\nb=2\n[General]\nc=3" keeps a
    // and c and drops b.
    bool topLevel = true;
    while (!iniText.empty()) {
        const std::size_t end = iniText.find('\n');
        const std::string line = trimmed(iniText.substr(0, end));
        // With no newline left, the whole remainder is consumed, so the loop ends after the last
        // line.
        iniText.remove_prefix(end == std::string_view::npos ? iniText.size() : end + 1);
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line.front() == '[') {
            topLevel = line == "[General]";
            continue;
        }
        // The split is at the first '=', so values may contain '='. A key that appears again later
        // overwrites its earlier value.
        const std::size_t eq = line.find('=');
        if (!topLevel || eq == std::string::npos) continue;
        const std::string key = trimmed(std::string_view(line).substr(0, eq));
        if (key.empty()) continue;
        domain.values[key] = unquoted(trimmed(std::string_view(line).substr(eq + 1)));
    }
    return domain;
}

std::string preferenceDomainPath() {
    std::string folder;
    // Relative or empty variables are skipped, so the path is always absolute or empty.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && config[0] == '/') {
        folder = config;
    } else if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
        folder = std::string(home) + "/.config";
    } else {
        return {};
    }
    return folder + "/com.corvanta.VorlixPref.conf";
}

PreferenceDomain readPreferenceDomain(const std::string& path) {
    if (path.empty()) return {};
    // Read at every snooze check, every 2 seconds: the file is read and parsed
    // again only when its stamp says it may have changed. Main thread only.
    struct Seen {
        CachedFile file;
        std::optional<std::string> text;
        PreferenceDomain domain;
    };
    // Entries are never removed, so each distinct path keeps its cache for the life of the
    // process.
    static std::map<std::string, Seen> seen;
    Seen& last = seen[path];
    const CachedFile::Contents& now = last.file.read(FileManager(), path);
    // An absent file and a file not yet seen both count as nullopt, so an absent file yields an
    // empty domain without any parsing.
    if (now.bytes != last.text) {
        last.text = now.bytes;
        last.domain = last.text ? parsePreferenceDomain(*last.text) : PreferenceDomain{};
    }
    return last.domain;
}

}  // namespace vx
