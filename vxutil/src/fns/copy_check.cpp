// The check of a copied folder against its source.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "files.h"
#include "output.h"

namespace fns {

namespace {

// The folder at `path` (names joined by "/", empty for the folder itself)
// below the open folder `top`, each level opened without following a link.
Fd open_below(int top, const std::string& path, int& error) {
    Fd folder(::fcntl(top, F_DUPFD_CLOEXEC, 0));
    for (std::size_t start = 0; folder.get() >= 0 && start < path.size();) {
        std::size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        const std::string name = path.substr(start, slash - start);
        folder = Fd(
            ::openat(folder.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        start = slash + 1;
    }
    error = folder.get() < 0 ? errno : 0;
    return folder;
}

const char* kind_of(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISREG(mode)) return "a file";
    if (S_ISLNK(mode)) return "a link";
    return "neither a file, a folder nor a link";
}

std::string link_target(int dir_fd, const std::string& name, off_t size) {
    std::string target(static_cast<std::size_t>(size) + 1, '\0');
    const ssize_t n = ::readlinkat(dir_fd, name.c_str(), target.data(), target.size());
    target.resize(n < 0 ? 0 : static_cast<std::size_t>(n));
    return target;
}

// The difference of one entry, both folders open; subfolders to compare next
// are added to `folders`.
std::string entry_difference(int source_dir, int copy_dir, const std::string& name,
                             const std::string& path, std::vector<std::string>& folders) {
    struct stat source, copy;
    if (::fstatat(source_dir, name.c_str(), &source, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? "" : "the source's cannot be read: " + os_error(errno);
    if (::fstatat(copy_dir, name.c_str(), &copy, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? "it is missing" : os_error(errno);
    if ((source.st_mode & S_IFMT) != (copy.st_mode & S_IFMT))
        return std::string("it is ") + kind_of(copy.st_mode) + ", not " + kind_of(source.st_mode);
    if (S_ISDIR(source.st_mode)) {
        folders.push_back(path);
    } else if (S_ISREG(source.st_mode)) {
        if (source.st_size != copy.st_size)
            return "it holds " + std::to_string(copy.st_size) + " bytes, not " +
                   std::to_string(source.st_size);
        if (name == "boot.efi") {
            const Fd from(
                ::openat(source_dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
            if (from.get() < 0) return "the source's cannot be read: " + os_error(errno);
            return file_difference(from.get(), copy_dir, name);
        }
    } else if (S_ISLNK(source.st_mode)) {
        if (link_target(source_dir, name, source.st_size) !=
            link_target(copy_dir, name, copy.st_size))
            return "it links to another place";
    }
    return "";
}

}  // namespace

CopyDifference copy_difference(int source_fd, int copy_fd) {
    // Folders still to compare, by their path; reopened from the top each, so
    // that a deep tree holds no more descriptors than a shallow one.
    std::vector<std::string> folders{""};
    while (!folders.empty()) {
        const std::string path = folders.back();
        folders.pop_back();
        int error = 0;
        const Fd source = open_below(source_fd, path, error);
        if (source.get() < 0) return {path, "the source's cannot be read: " + os_error(error)};
        const Fd copy = open_below(copy_fd, path, error);
        if (copy.get() < 0) return {path, os_error(error)};
        std::vector<std::string> names;
        if (const int e = read_names(source.get(), names); e != 0)
            return {path, "the source's cannot be read: " + os_error(e)};
        // The first difference in the order of the names.
        std::sort(names.begin(), names.end());
        const std::size_t first_new = folders.size();
        for (const std::string& name : names) {
            const std::string entry = path.empty() ? name : path + "/" + name;
            std::string why = entry_difference(source.get(), copy.get(), name, entry, folders);
            if (!why.empty()) return {entry, std::move(why)};
        }
        // Subfolders in the order of their names, the first on top.
        std::reverse(folders.begin() + static_cast<std::ptrdiff_t>(first_new), folders.end());
    }
    return {};
}

}  // namespace fns
