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

// What a look through a tree met first (find_link_or_mount).
struct TreeFinding {
    enum class Kind { none, link, mount, error };
    Kind kind = Kind::none;
    std::string path;  // of what it met, from the folder the look started in
    int error = 0;     // errno value, for Kind::error
};

// Looks through the entry `name` of the open folder `dir_fd` and, when it is a
// folder, everything inside it, never following a link, for the first link and
// the first folder of another mount (another file system, or a mount of any
// folder, where the system tells it). The entries `passed_over` (paths from
// `dir_fd`, such as "name/sub") are not looked at, nor is anything below them.
// Names are looked at in sorted order, and the walk keeps as few descriptors
// as remove_tree_at. Ends at the first finding, or at the first failure.
TreeFinding find_link_or_mount(int dir_fd, const std::string& name,
                               const std::vector<std::string>& passed_over = {});

// Why the entry `name` of the open folder `dir_fd` is not a regular file (a
// link is not one) holding exactly the bytes of the open regular file
// `source_fd`, as a text such as "it is a link" or "its bytes differ"; empty
// when it is one. Reads by offset: the descriptors' own offsets stay.
std::string file_difference(int source_fd, int dir_fd, const std::string& name);

// What place_copy did.
enum class Placed { kept, copied, failed };

// Makes the entry `target` of the open folder `dir_fd` a regular file holding
// exactly the bytes of the regular file `source` (a link there is not followed:
// it fails as any other thing that is no regular file).
// A regular file that holds them already is kept as it is. Anything else is
// replaced: the copy is written under a temporary name in the same folder (see
// remove_partial_copy), flushed to the disk with the source's permission bits,
// renamed over what was there (a file or a link is replaced in one step, and
// never written through; a folder is removed first, as remove_tree_at removes
// it) and the folder is flushed: a run cut at any moment leaves the target as
// it was, absent, or whole. On failure the temporary is removed and `error`
// holds the error's description.
Placed place_copy(const std::string& source, int dir_fd, const std::string& target,
                  std::string& error);

// Waits until what the open file or folder holds is on the disk, not only in
// the cache. Returns 0 or the errno value.
int flush_to_disk(int fd);

// flush_to_disk for an open folder, so that new names in it last. A file
// system that cannot flush a folder says EINVAL; its entries last as its
// files do, and this returns 0.
int flush_folder_to_disk(int dir_fd);

// The temporary name of a copy to `target` in the same folder: hidden.
std::string temporary_name(const std::string& target);

// The first way in which the folder open at `copy_fd` fails to hold what the
// folder open at `source_fd` holds: an entry missing, of another kind (folder,
// file, link, other), a file of another size, a link to another place, or a
// file named boot.efi with other bytes. Folders are compared to the bottom,
// never following a link, with a few descriptors open however deep they go;
// entries the copy holds besides the source's are no difference. `path` is the
// entry's path from the folders (empty for themselves), `why` says what
// differs ("it is missing"), or is empty when nothing does.
struct CopyDifference {
    std::string path, why;
};
CopyDifference copy_difference(int source_fd, int copy_fd);

// Removes whatever sits under the temporary name of a copy to `target`, as
// remove_tree_at removes it: what an interrupted place_copy left, or anything
// planted there. Returns 0 (also when there is nothing) or as remove_tree_at.
int remove_partial_copy(int dir_fd, const std::string& target);

// The copy's seam for tests: a test build of the tool sets it to cut a run
// inside the copy, once the bytes are written and before they are flushed and
// put in place. The tool itself never sets it.
extern void (*cut_inside_copy)();

}  // namespace fns
