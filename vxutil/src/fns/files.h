// File system operations of the run.
#pragma once

#include <string>
#include <vector>

namespace fns {

// A descriptor that closes itself.
class Fd {
  public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    Fd(Fd&& other) noexcept : fd_(other.release()) {}
    Fd& operator=(Fd&& other) noexcept;
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd();
    int get() const { return fd_; }
    int release();

  private:
    int fd_;
};

// True when the path exists, following symbolic links.
bool exists(const std::string& path);

// Joins a folder and a name with one "/" unless the folder already ends in one.
std::string join_path(const std::string& folder, const std::string& name);

// A folder that the run creates or writes into below a hidden volume's mount
// point. The mount point and each level below it are opened with O_NOFOLLOW,
// each from the one above, so that a link planted on the volume is never
// followed. A failure sticks: the children of a failed folder fail the same way.
class RealFolder {
  public:
    // The folder at `path`, whose last component must not be a link.
    explicit RealFolder(const std::string& path);
    // The folder `name` inside this one (its path: this one's, "/" and the
    // name); with `create`, made when missing, one level only, mode 0777 less
    // the umask. Something other than a folder in the way of a creation fails
    // with EEXIST.
    RealFolder child(const std::string& name, bool create = false) const;

    int fd() const { return fd_.get(); }
    bool ok() const { return fd_.get() >= 0; }
    int error() const { return error_; }    // errno of the failure
    bool is_link() const { return link_; }  // the level that failed is a link
    bool created() const { return created_; }
    // This folder's path, or after a failure the path of the level that failed.
    const std::string& path() const { return path_; }

  private:
    RealFolder() = default;
    Fd fd_;
    int error_ = 0;
    bool link_ = false;
    bool created_ = false;
    std::string path_;
};

// Adds the names in the open folder, without "." and "..", to `names`; all of
// them are read before the caller does anything to the folder. Returns 0 or the
// errno value (the names read until then are kept).
int read_names(int folder_fd, std::vector<std::string>& names);

// Removes the entry `name` of the open folder `dir_fd` with everything inside it,
// never following a symbolic link: a link is removed as a link, and a folder
// swapped for a link while the walk runs is not entered. Nor is a folder on
// another file system than `dir_fd`'s, or reached through another mount (a
// mount point inside the tree): it stays with everything in it, and the removal
// ends with EXDEV after removing the rest. Each folder's names are read in full
// before any of them is removed, and the walk keeps a bounded number of
// descriptors open however deep the tree. Returns 0, EXDEV, or the errno value
// of the first failure.
int remove_tree_at(int dir_fd, const char* name);

// Copies the bytes of the regular file `source` (a link to one is followed) to
// the new file `target` in the open folder `target_dir_fd` (or AT_FDCWD), which
// must not exist yet, not even as a link, and gives it the source's permission
// bits. The copy is written under a temporary name in the same folder (see
// remove_partial_copy), flushed to the disk, renamed into place, never over an
// entry that has taken the name meanwhile, and the folder is flushed: a run cut
// at any moment leaves the target whole or absent. On failure the temporary is
// removed and `error` holds the error's description.
bool copy_new_file(const std::string& source, int target_dir_fd, const std::string& target,
                   std::string& error);

// Waits until what the open file or folder holds is on the disk, not only in
// the cache. Returns 0 or the errno value.
int flush_to_disk(int fd);

// flush_to_disk for an open folder, so that new names in it last. A file
// system that cannot flush a folder says EINVAL; its entries last as its
// files do, and this returns 0.
int flush_folder_to_disk(int dir_fd);

// Removes what an interrupted copy_new_file to `target` left under its
// temporary name (a link as a link); nothing when there is none.
void remove_partial_copy(int target_dir_fd, const std::string& target);

// The copy's seam for tests: a test build of the tool sets it to cut a run
// inside the copy, once the bytes are written and before they are flushed and
// put in place. The tool itself never sets it.
extern void (*cut_inside_copy)();

}  // namespace fns
