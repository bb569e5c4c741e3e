/*
 * Answers lstat and stat questions from what a tick remembers per folder. lookAt stats a folder
 * once per tick, forgets its entries when the folder's stamp changed, and trusts them only if that
 * stamp had settled. entry() then answers names from that memory and fills it on a miss. Outside a
 * tick, or for a path without a usable folder part, every call is a plain lstat.
 */
#include "existence_cache.h"

#include <cerrno>
#include <utility>

namespace vx {
namespace {

bool statExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// The folder part and the entry name of a path, or nothing when it has none
// that the folder's stamp could speak for.
bool split(const std::string& path, std::string& folder, std::string& name) {
    // Examples: "/a/b" gives folder "/a" and name "b", and "/b" gives folder "/". "b", "/a/" and
    // "/a/.." give false.
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return false;
    name = path.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") return false;
    folder = slash == 0 ? "/" : path.substr(0, slash);
    return true;
}

}  // namespace

void ExistenceCache::endTick() {
    // Only the outermost end of nested ticks resets the folders, so the next tick stats each
    // folder again. An end at depth zero does nothing.
    if (tickDepth_ > 0 && --tickDepth_ == 0) {
        for (auto& [path, folder] : folders_) folder.lookedAt = false;
    }
}

ExistenceCache::Folder& ExistenceCache::lookAt(const std::string& path) {
    Folder& folder = folders_[path];
    if (folder.lookedAt) return folder;
    const timespec now = clock_();
    const auto stamp = statStamp(path.c_str());
    folder.lookedAt = true;
    // A missing folder or a non-folder loses all it knew and stays untrusted. It still counts as
    // looked at, so this tick does not stat it again.
    if (!stamp || !S_ISDIR(stamp->mode)) {
        folder = Folder{};
        folder.lookedAt = true;
        return folder;
    }
    if (!folder.known || !(folder.stamp == *stamp)) {
        folder.entries.clear();
        folder.stamp = *stamp;
        folder.known = true;
    }
    folder.trusted = settledBefore(*stamp, now);
    return folder;
}

std::optional<ExistenceCache::Entry> ExistenceCache::entry(const std::string& path) {
    const auto lookUp = [&path]() -> std::pair<std::optional<Entry>, bool> {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) return {std::nullopt, errno == ENOENT};
        return {Entry{st.st_mode, st.st_uid}, true};
    };
    std::string folderPath;
    std::string name;
    if (tickDepth_ == 0 || !split(path, folderPath, name)) return lookUp().first;
    Folder& folder = lookAt(folderPath);
    if (!folder.trusted) return lookUp().first;
    if (const auto it = folder.entries.find(name); it != folder.entries.end()) return it->second;
    // Only answers that the folder's stamp speaks for are kept: a failure
    // other than a missing entry may pass.
    const auto [seen, keep] = lookUp();
    if (keep) folder.entries.emplace(name, seen);
    return seen;
}

bool ExistenceCache::exists(const std::string& path) {
    const auto seen = entry(path);
    if (!seen) return false;
    return !S_ISLNK(seen->mode) || statExists(path);
}

void ExistenceCache::changed(const std::string& path) {
    std::string folderPath;
    std::string name;
    if (!split(path, folderPath, name)) return;
    if (const auto it = folders_.find(folderPath); it != folders_.end()) {
        it->second.lookedAt = false;
        it->second.entries.clear();
    }
}

}  // namespace vx
