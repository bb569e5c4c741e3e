// "diskutil apfs list [container]": the tree of containers, their physical
// stores and their volumes, drawn as the platform's disk utility draws it.
#include <cstdint>
#include <cstdio>
#include <iostream>

#include "sim_error.h"
#include "tools.h"

namespace vxsim {

namespace {

// "500.1 GB (500068036608 Bytes) ..." -> 500068036608.
std::uint64_t bytes_of(const std::string& size) {
    // Parses the digits right after the first '(', so the exact byte count wins over the rounded
    // figure before it; text with no '(' gives 0.
    const std::size_t open = size.find('(');
    return open == std::string::npos ? 0 : std::strtoull(size.c_str() + open + 1, nullptr, 10);
}

// "494384795648 B (494.4 GB)", "1081344 B (1.1 MB)".
std::string size_text(std::uint64_t bytes) {
    const double value = static_cast<double>(bytes);
    // Unit and divisor come from the same decimal thresholds, so they always agree; e.g. 999999
    // bytes is below 1e6, takes KB and 1e3, and prints "999999 B (1000.0 KB)" because %.1f rounds
    // 999.999 up.
    const char* unit = value >= 1e12 ? "TB" : value >= 1e9 ? "GB" : value >= 1e6 ? "MB" : "KB";
    const double scale = value >= 1e12 ? 1e12 : value >= 1e9 ? 1e9 : value >= 1e6 ? 1e6 : 1e3;
    char text[64];
    std::snprintf(text, sizeof text, "%llu B (%.1f %s)", static_cast<unsigned long long>(bytes),
                  value / scale, unit);
    return text;
}

// A UUID that stays the same for the same text (physical stores have one, and
// the world keeps none for them).
std::string stable_uuid(const std::string& seed) {
    // Each byte of the seed is XORed into a 64-bit value which is then multiplied by a fixed odd
    // constant, so equal seeds always give equal UUIDs.
    std::uint64_t h = 1469598103934665603ULL;
    for (unsigned char c : seed) h = (h ^ c) * 1099511628211ULL;
    char text[40];
    // The fields are cut from bit ranges of the hash, with the third field's first digit fixed at
    // 4 and the fourth's at 8; the 36 characters fit the 40-byte buffer.
    std::snprintf(text, sizeof text, "%08llX-%04llX-4%03llX-8%03llX-%012llX",
                  static_cast<unsigned long long>(h >> 32),
                  static_cast<unsigned long long>((h >> 16) & 0xFFFF),
                  static_cast<unsigned long long>((h >> 4) & 0xFFF),
                  static_cast<unsigned long long>(h & 0xFFF),
                  static_cast<unsigned long long>(h & 0xFFFFFFFFFFFFULL));
    return text;
}

// Writes "Key:" padded so that the value starts `width` columns after the
// key, then the value.
std::string pair(const std::string& key, const std::string& value, std::size_t width) {
    std::string line = key + ":";
    // Always leaves at least one space; e.g. "Name:" is 5 characters, so with width 27 it gets 22
    // spaces, while a key whose colon already reaches the width gets one.
    line.append(line.size() < width ? width - line.size() : 1, ' ');
    return line + value;
}

struct Tree {
    std::string out;
    // What every line of the current container begins with: "|   " for a
    // container that another follows, else four spaces.
    std::string margin;

    void line(const std::string& text) {
        std::string whole = margin + text;
        while (!whole.empty() && whole.back() == ' ') whole.pop_back();
        out += whole + "\n";
    }
};

bool is_snapshot(const Volume& volume) {
    return volume.info.get("APFS Snapshot") == "Yes";
}

std::string role_of(const Volume& volume) {
    const std::string role = volume.info.get("Role");
    return role.empty() ? "System" : role;
}

void list_volume(Tree& tree, const Volume& volume, const std::vector<Volume>& snapshots,
                 bool last) {
    // For every volume but the last, the branch carries a '|' so the line runs down to the next
    // volume's "+->".
    const std::string branch = last ? "    " : "|   ";
    const std::string head = "Volume " + volume.devid + " " + volume.info.get("Volume UUID");
    tree.line("+-> " + head);
    tree.line(branch + std::string(head.size(), '-'));
    auto add = [&](const std::string& key, const std::string& value) {
        tree.line(branch + pair(key, value, 27));
    };
    add("APFS Volume Disk (Role)", volume.devid + " (" + role_of(volume) + ")");
    add("Name", volume.name() + " (Case-insensitive)");
    add("Mount Point", volume.mounted() ? volume.info.get("Mount Point") : "Not Mounted");
    // Consumed capacity is a fixed figure, not read from the volume: the larger one for volumes
    // without a Role, matching the sum list_container computes.
    add("Capacity Consumed",
        size_text(volume.info.get("Role").empty() ? 12819210240ULL : 1081344ULL));
    if (volume.info.has("Sealed")) add("Sealed", volume.info.get("Sealed"));
    add("FileVault", "No");
    for (const Volume& snapshot : snapshots) {
        tree.line(branch + "|");
        add("Snapshot", snapshot.info.get("APFS Snapshot UUID"));
        add("Snapshot Disk", snapshot.devid);
        add("Snapshot Mount Point",
            snapshot.mounted() ? snapshot.info.get("Mount Point") : "Not Mounted");
        add("Snapshot Sealed", snapshot.info.get("Sealed"));
    }
    if (!last) tree.line("|");
}

void list_container(Tree& tree, const Volume& container, const std::vector<Volume>& all,
                    bool last) {
    // A container's volumes are the non-whole, non-snapshot devices naming it as their APFS
    // Container or their Part of Whole.
    std::vector<Volume> volumes;
    for (const Volume& volume : all)
        if (!volume.is_whole() && !is_snapshot(volume) &&
            (volume.info.get("APFS Container") == container.devid ||
             volume.info.get("Part of Whole") == container.devid))
            volumes.push_back(volume);

    const std::string head =
        "Container " + container.devid + " " + container.info.get("Disk / Partition UUID");
    // The head is written before margin is set, so it sits at the outer margin the previous
    // container cleared and only the lines below it are indented.
    tree.line("+-- " + head);
    tree.margin = last ? "    " : "|   ";
    tree.line(std::string(head.size(), '='));
    const std::uint64_t size = bytes_of(container.info.get("Disk Size"));
    std::uint64_t used = 0;
    for (const Volume& volume : volumes)
        used += volume.info.get("Role").empty() ? 12819210240ULL : 1081344ULL;
    char share[64];
    tree.line(pair("APFS Container Reference", container.devid, 30));
    tree.line(pair("Size (Capacity Ceiling)", size_text(size), 30));
    // A zero size gives 0% used and 0% free instead of dividing by zero. E.g. size 500068036608
    // with one Role volume uses 1081344 bytes: 0.0% used, 100.0% free.
    const double used_share =
        size ? 100.0 * static_cast<double>(used) / static_cast<double>(size) : 0.0;
    std::snprintf(share, sizeof share, " (%.1f%% used)", used_share);
    tree.line(pair("Capacity In Use By Volumes", size_text(used) + share, 30));
    std::snprintf(share, sizeof share, " (%.1f%% free)", size ? 100.0 - used_share : 0.0);
    tree.line(pair("Capacity Not Allocated", size_text(size - used) + share, 30));
    tree.line("|");

    const std::string store = container.info.get("APFS Physical Store");
    const std::string store_head = "Physical Store " + store + " " + stable_uuid(store);
    const std::string store_branch = volumes.empty() ? "    " : "|   ";
    tree.line("+-< " + store_head);
    tree.line(store_branch + std::string(store_head.size(), '-'));
    tree.line(store_branch + pair("APFS Physical Store Disk", store, 28));
    tree.line(store_branch + pair("Size", size_text(size), 28));
    if (!volumes.empty()) tree.line("|");

    for (std::size_t i = 0; i < volumes.size(); ++i) {
        std::vector<Volume> snapshots;
        for (const Volume& volume : all)
            if (is_snapshot(volume) && volume.devid.rfind(volumes[i].devid + "s", 0) == 0)
                snapshots.push_back(volume);
        list_volume(tree, volumes[i], snapshots, i + 1 == volumes.size());
    }
    // Clearing margin puts the next container's '|' and head line back at column 0.
    tree.margin.clear();
}

}  // namespace

int apfs_list(const World& world, const Args& args) {
    std::vector<Volume> all;
    for (const std::string& devid : world.devids())
        if (auto volume = world.load(devid)) all.push_back(std::move(*volume));

    std::vector<Volume> containers;
    // With exactly two arguments the second names one container, which must be a whole disk with
    // the APFS container key or a SimError carrying 1 is thrown; any other count lists every such
    // disk.
    if (args.size() == 2) {
        const Volume named = world.require(args[1]);
        if (!named.is_whole() ||
            !named.info.has("This disk is an APFS Container.  APFS Information"))
            throw SimError(args[1] + " is not an APFS Container", 1);
        containers.push_back(named);
    } else {
        for (const Volume& volume : all)
            if (volume.is_whole() &&
                volume.info.has("This disk is an APFS Container.  APFS Information"))
                containers.push_back(volume);
    }

    Tree tree;
    // Only exactly one container uses the singular header; zero reads "APFS Containers (0 found)"
    // and lists nothing.
    tree.out = containers.size() == 1
                   ? "APFS Container (1 found)\n"
                   : "APFS Containers (" + std::to_string(containers.size()) + " found)\n";
    for (std::size_t i = 0; i < containers.size(); ++i) {
        tree.line("|");
        list_container(tree, containers[i], all, i + 1 == containers.size());
    }
    std::cout << tree.out;
    return 0;
}

}  // namespace vxsim
