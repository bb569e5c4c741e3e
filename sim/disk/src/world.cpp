/*
 * Works on a simulated world: a folder named by VXSIM_WORLD whose info folder holds one listing
 * file per device identifier. A volume's contents sit in its own folder while unmounted and are
 * renamed under the volumes folder on mount. Each lookup reads the listing files afresh. mount()
 * and unmount() move the contents first and only then update and save the listing, so a failed
 * move leaves the saved listing unchanged. Options are marker files whose existence alone matters.
 */
#include "world.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "files.h"
#include "sim_error.h"
#include "volume_listing.h"

namespace vxsim {

namespace {

// Natural order: runs of digits compare by value, so disk1s2 < disk1s10.
bool natural_less(const std::string& a, const std::string& b) {
    // A digit run on both sides compares by value: disk1s2 against disk1s10 matches through the s,
    // then 2 < 10. Equal values of different length, such as 01 and 1, count as equal and are both
    // skipped.
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        bool da = std::isdigit(static_cast<unsigned char>(a[i])) != 0;
        bool db = std::isdigit(static_cast<unsigned char>(b[j])) != 0;
        if (da && db) {
            size_t ie = a.find_first_not_of("0123456789", i);
            size_t je = b.find_first_not_of("0123456789", j);
            std::string na = a.substr(i, ie == std::string::npos ? std::string::npos : ie - i);
            std::string nb = b.substr(j, je == std::string::npos ? std::string::npos : je - j);
            unsigned long long va = std::strtoull(na.c_str(), nullptr, 10);
            unsigned long long vb = std::strtoull(nb.c_str(), nullptr, 10);
            if (va != vb) return va < vb;
            i += na.size();
            j += nb.size();
            continue;
        }
        if (a[i] != b[j]) return a[i] < b[j];
        ++i;
        ++j;
    }
    // When one side runs out, the side with fewer characters left is less: disk1 < disk1s2; equal
    // leftovers give false.
    return a.size() - i < b.size() - j;
}

bool is_devid_name(std::string_view name) {
    // Rejects empty names, any dot and any slash, so write_file_atomic's ".tmp.<pid>" files are
    // never taken for volumes and a name given on the command line stays directly inside the info
    // folder.
    return !name.empty() && name.find('/') == std::string_view::npos && name[0] != '.' &&
           name.find('.') == std::string_view::npos;
}

void rename_or_throw(const fs::path& from, const fs::path& to, const std::string& what) {
    if (std::rename(from.c_str(), to.c_str()) != 0)
        throw SimError(what + ": " + errno_text(errno), 1);
}

}  // namespace

fs::path World::normalize(const fs::path& path) {
    // lexically_normal keeps a trailing separator, so trailing slashes are stripped afterwards,
    // sparing a lone "/": "/w/./x/" becomes "/w/x".
    std::string text = fs::absolute(path).lexically_normal().string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

World World::from_environment() {
    const char* value = std::getenv("VXSIM_WORLD");
    if (value == nullptr || *value == '\0')
        throw SimError("VXSIM_WORLD is not set: it must name the folder of a simulated world", 2);
    fs::path root(value);
    if (!root.is_absolute())
        throw SimError(std::string("VXSIM_WORLD must be an absolute path: ") + value, 2);
    std::error_code ec;
    // The error_code overload makes a missing path fail the check instead of throwing.
    if (!fs::is_directory(root, ec))
        throw SimError(std::string("VXSIM_WORLD is not a folder: ") + value, 2);
    return World(normalize(root));
}

bool World::option(std::string_view name) const {
    // Only existence counts, without following links, so an empty file or a dangling link turns
    // the option on.
    return exists_no_follow(root_ / "options" / std::string(name));
}

std::vector<std::string> World::devids() const {
    std::vector<std::string> ids;
    std::error_code ec;
    // With the error_code, a missing info folder gives an empty list.
    for (const auto& entry : fs::directory_iterator(info_dir(), ec)) {
        std::string name = entry.path().filename().string();
        if (is_devid_name(name) && entry.is_regular_file()) ids.push_back(name);
    }
    std::sort(ids.begin(), ids.end(), natural_less);
    return ids;
}

std::optional<Volume> World::load(const std::string& devid) const {
    if (!is_devid_name(devid)) return std::nullopt;
    std::optional<std::string> text = read_file(info_dir() / devid);
    if (!text) return std::nullopt;
    return Volume{devid, Listing::parse(*text)};
}

Listing World::shown_info(const Volume& volume) const {
    Listing info = volume.info;
    // The shown file overrides or adds keys on a copy; volume.info itself stays unchanged.
    if (std::optional<std::string> text = read_file(shown_file(volume.devid)))
        info.update(Listing::parse(*text));
    return info;
}

void World::save(const Volume& volume) const {
    write_file_atomic(info_dir() / volume.devid, volume.info.format());
}

std::optional<Volume> World::resolve(std::string_view name) const {
    std::string_view id = name;
    if (id.substr(0, 5) == "/dev/") id.remove_prefix(5);
    // A device identifier, with or without "/dev/", is tried first; only names starting with "/"
    // go on to the mount-point search.
    if (auto volume = load(std::string(id))) return volume;
    if (name.empty() || name[0] != '/') return std::nullopt;

    std::vector<Volume> all;
    for (const std::string& devid : devids())
        if (auto volume = load(devid)) all.push_back(std::move(*volume));
    for (const Volume& volume : all)
        if (volume.mounted() && volume.info.get("Mount Point") == name) return volume;
    // A mount point given with trailing slashes names the same volume.
    std::string trimmed(name);
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    // For "/w/Data//" the second pass looks for "/w/Data"; a name that lost nothing, "/" included,
    // was already searched.
    if (trimmed == name) return std::nullopt;
    for (const Volume& volume : all)
        if (volume.mounted() && volume.info.get("Mount Point") == trimmed) return volume;
    return std::nullopt;
}

Volume World::require(std::string_view name) const {
    if (auto volume = resolve(name)) return std::move(*volume);
    throw SimError("Could not find disk: " + std::string(name), 1);
}

fs::path World::contents(const Volume& volume) const {
    if (volume.mounted()) return volume.info.get("Mount Point");
    return unmounted_folder(volume);
}

void World::mount(Volume& volume) const {
    if (volume.mounted()) return;
    if (volume.is_whole())
        throw SimError("Volume on " + volume.devid + " failed to mount: no file system", 1);
    // A volume without a name mounts under its device identifier.
    std::string name = volume.name().empty() ? volume.devid : volume.name();
    // A "/" in a volume's name shows as ":" in its mount point.
    std::replace(name.begin(), name.end(), '/', ':');
    fs::path from = unmounted_folder(volume);
    std::error_code ec;
    if (!fs::is_directory(from, ec))
        throw SimError(
            "Volume " + name + " on " + volume.devid + " failed to mount: no file system found", 1);
    fs::create_directories(volumes_dir(), ec);
    fs::path to = volumes_dir() / name;
    // Takes the first free name: Data, then "Data 1", "Data 2" and so on; a dangling link also
    // blocks a name.
    for (int n = 1; exists_no_follow(to); ++n)
        to = volumes_dir() / (name + " " + std::to_string(n));
    rename_or_throw(from, to, "Volume " + name + " on " + volume.devid + " failed to mount");
    volume.info.set("Mounted", "Yes");
    // "Mount Point" ranks just after "Mounted", so set() inserts it on the next line.
    volume.info.set("Mount Point", to.string());
    volume.info.set("Volume Read-Only", read_only_when_mounted(volume.info));
    save(volume);
}

void World::unmount(Volume& volume) const {
    if (!volume.mounted()) return;
    fs::path from = volume.info.get("Mount Point");
    fs::path to = unmounted_folder(volume);
    std::error_code ec;
    fs::create_directories(disks_dir(), ec);
    // Refuses rather than overwrite anything already at the unmounted place.
    if (exists_no_follow(to))
        throw SimError("Unmount of " + volume.devid + " failed: " + to.string() + " is in the way",
                       1);
    rename_or_throw(from, to, "Unmount of " + volume.devid + " failed");
    volume.info.set("Mounted", "No");
    volume.info.erase("Mount Point");
    volume.info.set("Volume Read-Only", "Not applicable (not mounted)");
    save(volume);
}

std::string random_uuid() {
    std::random_device device;
    unsigned char bytes[16];
    // Each random_device draw gives only its low eight bits.
    for (unsigned char& byte : bytes) byte = static_cast<unsigned char>(device() & 0xff);
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x40);  // version 4
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80);  // variant 1
    std::string out;
    char hex[3];
    for (int i = 0; i < 16; ++i) {
        // Dashes before bytes 4, 6, 8 and 10 give the 8-4-4-4-12 form: 36 upper-case characters.
        if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
        std::snprintf(hex, sizeof hex, "%02X", bytes[i]);
        out += hex;
    }
    return out;
}

}  // namespace vxsim
