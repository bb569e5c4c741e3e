/*
 * Recognises UUID-shaped names by fixed hyphen positions and hex digits, and compares UUIDs while
 * ignoring ASCII letter case.
 */
#include "uuid_name.h"

namespace fns {

bool is_uuid_name(std::string_view name) {
    if (name.size() != 36) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-') return false;
        } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) {
            return false;
        }
    }
    return true;
}

bool same_uuid(std::string_view a, std::string_view b) {
    // Only A to Z are folded, so bytes outside ASCII must match exactly; texts of different
    // lengths never match.
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

}  // namespace fns
