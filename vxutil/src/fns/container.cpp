/*
 * Reads which volumes an APFS container holds from the disk utility's "apfs list" output.
 * container_volumes runs the utility and hands its text to parse_apfs_list, which walks it line by
 * line. Each "+-> Volume" line opens a volume record. The "Key: value" lines below it fill in that
 * volume's roles and seal state until the next "+-" line.
 */
#include "container.h"

#include "diskutil.h"
#include "text.h"
#include "uuid_name.h"

namespace fns {

namespace {

// The line without the tree drawn before it: the "|" stems and the spaces
// that stand for them.
std::string_view without_drawing(std::string_view line) {
    const std::size_t start = line.find_first_not_of(" |");
    return start == std::string_view::npos ? std::string_view() : line.substr(start);
}

bool is_device(std::string_view text) {
    // True for "disk" followed by at least one character, each a digit or 's': "disk3s1" passes,
    // while "disk" and "disk3a" fail.
    if (text.substr(0, 4) != "disk" || text.size() == 4) return false;
    for (const char c : text.substr(4))
        if (!((c >= '0' && c <= '9') || c == 's')) return false;
    return true;
}

}  // namespace

std::optional<std::vector<ContainerVolume>> parse_apfs_list(std::string_view listing) {
    std::vector<ContainerVolume> volumes;
    // The block that "Key: value" lines belong to; none outside a volume's.
    ContainerVolume* current = nullptr;
    while (!listing.empty()) {
        const std::size_t lf = listing.find('\n');
        std::string_view line = listing.substr(0, lf);
        // A last line without a line feed empties the listing and ends the loop.
        listing = lf == std::string_view::npos ? std::string_view() : listing.substr(lf + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        line = without_drawing(line);

        if (line.substr(0, 2) == "+-") {
            current = nullptr;
            // "+-> Volume disk3s1 UUID"; "+-- Container", "+-< Physical Store" end a block.
            if (line.substr(0, 11) != "+-> Volume ") continue;
            std::string_view rest = trim_space(line.substr(11));
            const std::size_t space = rest.find(' ');
            // A volume line with a device but no UUID makes the whole listing unreadable.
            if (space == std::string_view::npos) return std::nullopt;
            ContainerVolume volume;
            volume.device = std::string(rest.substr(0, space));
            volume.uuid = std::string(trim_space(rest.substr(space + 1)));
            if (!is_device(volume.device) || !is_uuid_name(volume.uuid)) return std::nullopt;
            volumes.push_back(std::move(volume));
            // The pointer stays valid: nothing is pushed before the next "+-" line resets it.
            current = &volumes.back();
            continue;
        }
        const std::size_t colon = line.find(':');
        // Lines outside a volume block or without a colon are skipped.
        if (current == nullptr || colon == std::string_view::npos) continue;
        const std::string_view key = trim_space(line.substr(0, colon));
        const std::string_view value = trim_space(line.substr(colon + 1));
        if (key == "APFS Volume Disk (Role)") {
            // "disk3s1 (System)": the device again, then its roles.
            const std::size_t open = value.find(" (");
            // With no " (", the whole value must equal the device.
            if (value.substr(0, open) != current->device) return std::nullopt;
            // "disk3s1 (System)": open is 7 and the size is 16, so the roles are the 6 characters
            // from 9, "System".
            if (open != std::string_view::npos && value.back() == ')')
                current->roles = std::string(value.substr(open + 2, value.size() - open - 3));
        } else if (key == "Sealed") {
            current->sealed = std::string(value);
        }
    }
    // A listing with no volume lines is unreadable too.
    if (volumes.empty()) return std::nullopt;
    return volumes;
}

std::optional<std::vector<ContainerVolume>> container_volumes(const std::string& container) {
    const std::optional<std::string> listing = try_diskutil({"apfs", "list", container});
    if (!listing) return std::nullopt;
    return parse_apfs_list(*listing);
}

}  // namespace fns
