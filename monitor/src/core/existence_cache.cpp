#include "existence_cache.h"

#include <cerrno>

namespace vx {
namespace {

bool statExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// The folder part and the entry name of a path, or nothing when it has none
// that the folder's stamp could speak for.
bool split(const std::string& path, std::string& folder, std::string& name) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return false;
    name = path.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") return false;
    folder = slash == 0 ? "/" : path.substr(0, slash);
    return true;
}

}  // namespace

void ExistenceCache::endTick() {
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

bool ExistenceCache::exists(const std::string& path) {
    std::string folderPath;
    std::string name;
    if (tickDepth_ == 0 || !split(path, folderPath, name)) return statExists(path);
    Folder& folder = lookAt(folderPath);
    if (!folder.trusted) return statExists(path);
    if (const auto it = folder.entries.find(name); it != folder.entries.end()) return it->second;

    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        if (errno != ENOENT) return statExists(path);
        folder.entries.emplace(name, false);
        return false;
    }
    if (S_ISLNK(st.st_mode)) return statExists(path);
    folder.entries.emplace(name, true);
    return true;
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
