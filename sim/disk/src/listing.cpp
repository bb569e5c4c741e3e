/*
 * Keeps a listing as a vector of lines, each a break, a bare text line or a key with its value, so
 * parse() then format() gives back the same groups and order with values realigned. Lookups match
 * keys exactly and take the first matching line. set() and update() place a missing key by its
 * rank in kKeyOrder, while add() and add_break() only append, for building a listing from scratch.
 */
#include "listing.h"

#include <algorithm>
#include <array>

namespace vxsim {

namespace {

// The column at which every value starts: three spaces, the key, the colon,
// then spaces up to here (at least one).
constexpr size_t kValueColumn = 30;

// The order in which keys appear; set() inserts a missing key after the last
// present key that comes before it here.
constexpr std::array<std::string_view, 40> kKeyOrder = {
    "Device Identifier",
    "Device Node",
    "Whole",
    "Part of Whole",
    "Volume Name",
    "Mounted",
    "Mount Point",
    "Partition Type",
    "File System Personality",
    "Type (Bundle)",
    "Name (User Visible)",
    "Owners",
    "OS Can Be Installed",
    "Booter Disk",
    "Recovery Disk",
    "Media Type",
    "Protocol",
    "SMART Status",
    "Volume UUID",
    "Disk / Partition UUID",
    "APFS Volume Group",
    "APFS Container",
    "APFS Physical Store",
    "Role",
    "Fusion Drive",
    "Encrypted",
    "Sealed",
    "Locked",
    "Volume Created",
    "Disk Size",
    "Device Block Size",
    "Container Total Space",
    "Container Free Space",
    "Allocation Block Size",
    "Media OS Use Only",
    "Media Read-Only",
    "Volume Read-Only",
    "Device Location",
    "Removable Media",
    "Solid State",
};

// Unknown keys get 40, the array's size, and so rank after every known key.
size_t rank(std::string_view key) {
    auto it = std::find(kKeyOrder.begin(), kKeyOrder.end(), key);
    return static_cast<size_t>(it - kKeyOrder.begin());
}

std::string_view trim(std::string_view s) {
    const char* ws = " \t\r";
    size_t b = s.find_first_not_of(ws);
    if (b == std::string_view::npos) return {};
    size_t e = s.find_last_not_of(ws);
    return s.substr(b, e - b + 1);
}

}  // namespace

Listing Listing::parse(std::string_view text) {
    Listing listing;
    // Each newline ends one line: "a\n\nb\n" gives a, a break, b, with no extra break for the
    // final newline. A last line without a newline is still kept.
    while (!text.empty()) {
        size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
        Line parsed;
        size_t colon = line.find(':');
        if (trim(line).empty()) {
            parsed.is_break = true;
        } else if (colon == std::string_view::npos) {
            parsed.value = std::string(line);
        } else {
            parsed.has_colon = true;
            // Only the first colon splits, so later colons stay in the value.
            parsed.key = std::string(trim(line.substr(0, colon)));
            // The value runs to the line's end: a volume's name may end in spaces.
            std::string_view value = line.substr(colon + 1);
            if (!value.empty() && value.back() == '\r') value.remove_suffix(1);
            const size_t start = value.find_first_not_of(" \t");
            parsed.value = start == std::string_view::npos ? "" : std::string(value.substr(start));
        }
        listing.lines_.push_back(std::move(parsed));
    }
    return listing;
}

std::string Listing::format() const {
    std::string out;
    for (const Line& line : lines_) {
        if (line.is_break) {
            out += '\n';
            continue;
        }
        if (!line.has_colon) {
            out += line.value + '\n';
            continue;
        }
        std::string head = "   " + line.key + ":";
        out += head;
        if (!line.value.empty()) {
            // "   Device Identifier:" is 21 characters, so 9 spaces bring the value to column 30.
            // Heads of 30 or more get one space. An empty value gets no padding, so header lines
            // end in their colon.
            out.append(head.size() < kValueColumn ? kValueColumn - head.size() : 1, ' ');
            out += line.value;
        }
        out += '\n';
    }
    return out;
}

const std::string* Listing::find(std::string_view key) const {
    for (const Line& line : lines_)
        if (line.has_colon && line.key == key) return &line.value;
    return nullptr;
}

std::string Listing::get(std::string_view key) const {
    const std::string* value = find(key);
    // A missing key and an empty value both give ""; has() tells them apart.
    return value ? *value : std::string();
}

void Listing::set(std::string_view key, std::string value) {
    for (Line& line : lines_) {
        // An existing key keeps its place; only its first line changes.
        if (line.has_colon && line.key == key) {
            line.value = std::move(value);
            return;
        }
    }
    Line added{false, std::string(key), std::move(value), true};
    size_t key_rank = rank(key);
    auto insert_at = lines_.end();
    bool found = false;
    // Keeps the last line, in listing order, whose key ranks below the new one. Setting "Mount
    // Point" (rank 6) after "Mounted" (rank 5) lands right after that line, before the group's
    // break. A new unknown key goes after the last known-key line.
    for (auto it = lines_.begin(); it != lines_.end(); ++it) {
        if (it->has_colon && rank(it->key) < key_rank) {
            insert_at = it + 1;
            found = true;
        }
    }
    if (!found) {
        // Before the first key line: nothing present comes before this key.
        insert_at = std::find_if(lines_.begin(), lines_.end(),
                                 [](const Line& line) { return line.has_colon; });
    }
    // With no key line at all, insert_at is end and the line is appended.
    lines_.insert(insert_at, std::move(added));
}

bool Listing::erase(std::string_view key) {
    // Only the first matching line goes; false when none matches.
    auto it = std::find_if(lines_.begin(), lines_.end(),
                           [&](const Line& line) { return line.has_colon && line.key == key; });
    if (it == lines_.end()) return false;
    lines_.erase(it);
    return true;
}

void Listing::update(const Listing& other) {
    // Breaks and colonless lines of other are dropped; new keys are placed by rank.
    for (const Line& line : other.lines_)
        if (line.has_colon) set(line.key, line.value);
}

void Listing::add_break() {
    // Line's fields are is_break, key, value, has_colon in that order.
    lines_.push_back(Line{true, {}, {}, false});
}

void Listing::add(std::string key, std::string value) {
    lines_.push_back(Line{false, std::move(key), std::move(value), true});
}

}  // namespace vxsim
