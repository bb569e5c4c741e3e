#include "files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include "output.h"
#include "platform.h"

namespace fns {

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// A removal keeps at most this many of its folders open. Deeper down it closes
// the highest ones and later climbs back to them through "..", checking that it
// arrives in the folder it left.
constexpr std::size_t kOpenLevels = 16;

bool is_link_at(int dir_fd, const char* name) {
    struct stat st;
    return ::fstatat(dir_fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

// Which mount a folder is reached through, where the system tells it: a bind
// mount of a folder shows that folder's device, so the device alone does not
// tell it from the volume around it. 0 where the system does not tell.
std::uint64_t mount_id(int fd) {
#ifdef VXUTIL_MOUNT_ID
    struct statx sx;
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_MNT_ID, &sx) == 0 && (sx.stx_mask & STATX_MNT_ID))
        return sx.stx_mnt_id;
#else
    (void)fd;
#endif
    return 0;
}

// One folder of a walk: its names, read before any of them is removed.
struct Level {
    Fd fd;  // closed while deeper levels hold the descriptors
    dev_t dev = 0;
    ino_t ino = 0;
    std::vector<std::string> names;
    std::size_t next = 0;  // the next name to visit; names[next - 1] is being visited
};

// A walk through a tree that never follows a link: a removal of the tree, or a
// look for the first link or mount in it.
class Walk {
  public:
    explicit Walk(bool remove) : remove_(remove) {}

    // Walks the entry `name` of the open folder `dir_fd`.
    int run(int dir_fd, const char* name) {
        start_ = name;
        struct stat st;
        if (::fstat(dir_fd, &st) != 0) {
            note(errno);
            return first_error_;
        }
        volume_dev_ = st.st_dev;
        volume_mount_ = mount_id(dir_fd);
        enter(dir_fd, name);
        while (!levels_.empty() && !found()) {
            Level& top = levels_.back();
            if (top.next < top.names.size()) {
                const std::string child = top.names[top.next++];
                enter(top.fd.get(), child.c_str());
                continue;
            }
            // Everything inside is done: a removal removes the folder itself.
            Fd done = std::move(top.fd);
            levels_.pop_back();
            int parent_fd = dir_fd;
            const char* own_name = name;
            if (!levels_.empty()) {
                Level& parent = levels_.back();
                if (parent.fd.get() < 0 && !climb_to(parent, done.get())) return first_error_;
                parent_fd = parent.fd.get();
                own_name = parent.names[parent.next - 1].c_str();
            }
            done = Fd();
            if (remove_ && ::unlinkat(parent_fd, own_name, AT_REMOVEDIR) != 0 && errno != ENOENT)
                note(errno);
        }
        return first_error_;
    }

    // What a look met first, and where.
    TreeFinding finding() const {
        if (found_ != TreeFinding::Kind::none) return {found_, found_path_, 0};
        if (first_error_ != 0) return {TreeFinding::Kind::error, error_path_, first_error_};
        return {};
    }

    // Entries that a look passes over, with everything below them: their paths
    // from the walk's start.
    std::vector<std::string> passed_over;

  private:
    // A look ends at its first finding or failure.
    bool found() const {
        return found_ != TreeFinding::Kind::none || (!remove_ && first_error_ != 0);
    }

    // The first failure, except that reaching another file system tells most.
    void note(int e) {
        if (first_error_ == 0 || (e == EXDEV && first_error_ != EXDEV)) {
            first_error_ = e;
            if (!remove_) error_path_ = current_path();
        }
    }

    // The path from the walk's start of the entry being visited.
    std::string current_path() const {
        std::string path = start_;
        for (const Level& level : levels_) path += "/" + level.names[level.next - 1];
        return path;
    }

    void find(TreeFinding::Kind kind, const std::string& path) {
        found_ = kind;
        found_path_ = path;
    }

    // Opens the folder `name` of the open folder `parent_fd` as the next level.
    // O_NOFOLLOW: a link (also one swapped in for a folder since it was listed)
    // is never entered; it fails with ELOOP or ENOTDIR. A removal then unlinks
    // it as an entry; a look reports a link and passes over other files.
    void enter(int parent_fd, const char* name) {
        const std::string path = remove_ ? std::string() : current_path();
        if (!remove_ &&
            std::find(passed_over.begin(), passed_over.end(), path) != passed_over.end())
            return;
        Fd fd(::openat(parent_fd, name, kFolderFlags));
        if (fd.get() < 0) {
            if (errno == ENOENT) return;
            if (errno != ELOOP && errno != ENOTDIR) return note(errno);
            if (!remove_) {
                if (is_link_at(parent_fd, name)) find(TreeFinding::Kind::link, path);
                return;
            }
            if (::unlinkat(parent_fd, name, 0) != 0 && errno != ENOENT) note(errno);
            return;
        }
        Level level;
        struct stat st;
        if (::fstat(fd.get(), &st) != 0) return note(errno);
        // A file system mounted inside is not the volume's: its folder is not
        // entered (and so stays, with the folders above it).
        if (st.st_dev != volume_dev_ || mount_id(fd.get()) != volume_mount_) {
            if (!remove_) return find(TreeFinding::Kind::mount, path);
            return note(EXDEV);
        }
        if (const int e = read_names(fd.get(), level.names); e != 0) return note(e);
        // A look reports the first of several findings in the order of their names.
        if (!remove_) std::sort(level.names.begin(), level.names.end());
        level.dev = st.st_dev;
        level.ino = st.st_ino;
        level.fd = std::move(fd);
        levels_.push_back(std::move(level));
        // Open levels are always the deepest ones: [lowest_open_, size).
        while (levels_.size() - lowest_open_ > kOpenLevels) levels_[lowest_open_++].fd = Fd();
    }

    // Reopens a closed level from its child through "..". A level that is no
    // longer the folder it was ends the walk.
    bool climb_to(Level& level, int child_fd) {
        Fd fd(::openat(child_fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        struct stat st;
        if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0) {
            note(errno);
            return false;
        }
        if (st.st_dev != level.dev || st.st_ino != level.ino) {
            note(ENOENT);
            return false;
        }
        level.fd = std::move(fd);
        lowest_open_ = levels_.size() - 1;
        return true;
    }

    const bool remove_;
    std::string start_;
    std::vector<Level> levels_;
    std::size_t lowest_open_ = 0;
    int first_error_ = 0;
    dev_t volume_dev_ = 0;  // of the folder the walk starts in
    std::uint64_t volume_mount_ = 0;
    TreeFinding::Kind found_ = TreeFinding::Kind::none;
    std::string found_path_, error_path_;
};

// Copies from the current offsets to the end of `from`.
int copy_by_reads(int from, int to) {
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(from, buf, sizeof buf);
        if (n == 0) return 0;
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        for (ssize_t written = 0; written < n;) {
            const ssize_t w = ::write(to, buf + written, static_cast<std::size_t>(n - written));
            if (w < 0) {
                if (errno == EINTR) continue;
                return errno;
            }
            written += w;
        }
    }
}

#ifdef VXUTIL_COPY_FILE_RANGE
// Copies up to `size` bytes in the kernel, so they never pass through our
// memory; stops early, without an error, where the file systems do not offer
// it or the file shrank, and leaves the rest to plain reads.
int copy_in_kernel(int from, int to, off_t size) {
    for (off_t done = 0; done < size;) {
        const ssize_t n =
            ::copy_file_range(from, nullptr, to, nullptr, static_cast<std::size_t>(size - done), 0);
        if (n > 0) {
            done += n;
        } else if (n == 0 || errno == EXDEV || errno == ENOSYS || errno == EINVAL ||
                   errno == EOPNOTSUPP) {
            return 0;
        } else if (errno != EINTR) {
            return errno;
        }
    }
    return 0;
}
#endif

int copy_bytes(int from, int to, [[maybe_unused]] off_t size) {
#ifdef VXUTIL_COPY_FILE_RANGE
    if (const int e = copy_in_kernel(from, to, size); e != 0) return e;
#endif
    return copy_by_reads(from, to);  // whatever remains, or all of it
}

}  // namespace

Fd& Fd::operator=(Fd&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.release();
    }
    return *this;
}

Fd::~Fd() {
    if (fd_ >= 0) ::close(fd_);
}

int Fd::release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

bool exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

std::string join_path(const std::string& folder, const std::string& name) {
    if (!folder.empty() && folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

RealFolder::RealFolder(const std::string& path) : path_(path) {
    // A trailing "/" would make the open follow a link in the last component.
    std::string last = path;
    while (last.size() > 1 && last.back() == '/') last.pop_back();
    fd_ = Fd(::open(last.c_str(), kFolderFlags));
    if (fd_.get() < 0) {
        error_ = errno;
        link_ = is_link_at(AT_FDCWD, last.c_str());
    }
}

RealFolder RealFolder::child(const std::string& name, bool create) const {
    RealFolder out;
    if (!ok()) {
        out.error_ = error_;
        out.link_ = link_;
        out.path_ = path_;
        return out;
    }
    out.path_ = path_ + "/" + name;
    out.fd_ = Fd(::openat(fd_.get(), name.c_str(), kFolderFlags));
    if (out.ok()) return out;
    int e = errno;
    if (is_link_at(fd_.get(), name.c_str())) {
        out.error_ = e;
        out.link_ = true;
        return out;
    }
    if (create && e == ENOENT) {
        if (::mkdirat(fd_.get(), name.c_str(), 0777) != 0) {
            out.error_ = errno;
            return out;
        }
        out.created_ = true;
        out.fd_ = Fd(::openat(fd_.get(), name.c_str(), kFolderFlags));
        if (out.ok()) return out;
        e = errno;
        out.link_ = is_link_at(fd_.get(), name.c_str());
    } else if (create && e == ENOTDIR) {
        e = EEXIST;  // what the creation would meet
    }
    out.error_ = e;
    return out;
}

int read_names(int folder_fd, std::vector<std::string>& names) {
    // fdopendir takes over the descriptor it is given; the folder's own stays ours.
    const int copy = ::fcntl(folder_fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) return errno;
    DIR* dir = ::fdopendir(copy);
    if (dir == nullptr) {
        const int e = errno;
        ::close(copy);
        return e;
    }
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0) names.emplace_back(name);
        errno = 0;
    }
    const int e = errno;
    ::closedir(dir);
    return e;
}

int remove_tree_at(int dir_fd, const char* name) {
    return Walk(true).run(dir_fd, name);
}

TreeFinding find_link_or_mount(int dir_fd, const std::string& name,
                               const std::vector<std::string>& passed_over) {
    Walk look(false);
    look.passed_over = passed_over;
    look.run(dir_fd, name.c_str());
    return look.finding();
}

void (*cut_inside_copy)() = nullptr;

namespace {

// Opens the regular file `source` for reading; a link there is no regular
// file, and is never followed.
Fd open_source(const std::string& source, struct stat& st, std::string& error) {
    static const std::string not_regular = "the source path is not an existing regular file";
    if (::lstat(source.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        error = not_regular;
        return Fd();
    }
    // O_NONBLOCK: should the path have been swapped for a FIFO since the stat,
    // the open must not hang; the fstat below then refuses it.
    Fd from(::open(source.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    if (from.get() < 0) {
        error = errno == ENOENT || errno == ELOOP ? not_regular : os_error(errno);
        return Fd();
    }
    if (::fstat(from.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        error = not_regular;
        return Fd();
    }
    return from;
}

// Reads up to `size` bytes at `offset`, fewer only at the file's end.
ssize_t read_at(int fd, char* buf, std::size_t size, off_t offset) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, buf + done, size - done, offset + static_cast<off_t>(done));
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        done += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

// Compares two open regular files of the same size from their starts. Returns
// 0 when every byte is equal, -1 when one differs, or the errno value.
int compare_bytes(int a, int b, off_t size) {
    char buf_a[65536], buf_b[65536];
    for (off_t at = 0;;) {
        const ssize_t n = read_at(a, buf_a, sizeof buf_a, at);
        if (n < 0) return errno;
        const ssize_t m = read_at(b, buf_b, sizeof buf_b, at);
        if (m < 0) return errno;
        // A file that grew or shrank since its size was taken is not the other.
        if (n != m) return -1;
        if (n == 0) return at == size ? 0 : -1;
        if (std::memcmp(buf_a, buf_b, static_cast<std::size_t>(n)) != 0) return -1;
        at += n;
    }
}

// Why a removal failed.
std::string removal_error(int e, const std::string& name) {
    if (e == EXDEV) return "another file system is mounted in " + debug_quote(name);
    return os_error(e);
}

}  // namespace

std::string file_difference(int source_fd, int dir_fd, const std::string& name) {
    struct stat source, st;
    if (::fstat(source_fd, &source) != 0) return os_error(errno);
    if (::fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? "it is missing" : os_error(errno);
    if (S_ISLNK(st.st_mode)) return "it is a link";
    if (S_ISDIR(st.st_mode)) return "it is a folder";
    if (!S_ISREG(st.st_mode)) return "it is not a regular file";
    if (st.st_size != source.st_size)
        return "it holds " + std::to_string(st.st_size) + " bytes, not " +
               std::to_string(source.st_size);
    // O_NONBLOCK and O_NOFOLLOW: whatever took the name since the fstatat is
    // neither waited on nor followed.
    const Fd copy(::openat(dir_fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (copy.get() < 0 || ::fstat(copy.get(), &st) != 0) return os_error(errno);
    if (!S_ISREG(st.st_mode)) return "it is not a regular file";
    const int e = compare_bytes(source_fd, copy.get(), source.st_size);
    if (e == -1) return "its bytes differ";
    return e == 0 ? "" : os_error(e);
}

int flush_to_disk(int fd) {
    // On macOS only F_FULLFSYNC asks the drive to write its own cache out too.
#ifdef VXUTIL_FULLFSYNC
    if (::fcntl(fd, F_FULLFSYNC) == 0) return 0;
#endif
    while (::fsync(fd) != 0)
        if (errno != EINTR) return errno;
    return 0;
}

int flush_folder_to_disk(int dir_fd) {
    const int e = flush_to_disk(dir_fd);
    return e == EINVAL ? 0 : e;
}

std::string temporary_name(const std::string& target) {
    return "." + target + ".vxutil-partial";
}

int remove_partial_copy(int dir_fd, const std::string& target) {
    return remove_tree_at(dir_fd, temporary_name(target).c_str());
}

Placed place_copy(const std::string& source, int dir_fd, const std::string& target,
                  std::string& error) {
    struct stat st;
    const Fd from = open_source(source, st, error);
    if (from.get() < 0) return Placed::failed;
    if (file_difference(from.get(), dir_fd, target).empty()) return Placed::kept;

    // A folder at the target's name cannot be renamed over: it goes first,
    // without following a link or entering another file system. A cut from
    // here on leaves the target absent, or whole once it is renamed.
    struct stat existing;
    if (::fstatat(dir_fd, target.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISDIR(existing.st_mode)) {
        if (const int e = remove_tree_at(dir_fd, target.c_str()); e != 0) {
            error = removal_error(e, target);
            return Placed::failed;
        }
    }
    // Whatever an earlier copy left, or was planted, under the temporary name
    // goes the same way.
    const std::string partial = temporary_name(target);
    if (const int e = remove_partial_copy(dir_fd, target); e != 0) {
        error = removal_error(e, partial);
        return Placed::failed;
    }
    // O_EXCL: only a file that we create here is written (and removed on failure);
    // a link planted at the temporary name since makes the open fail instead of
    // writing through it.
    Fd to(::openat(dir_fd, partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                   0600));
    if (to.get() < 0) {
        error = os_error(errno);
        return Placed::failed;
    }
    int e = copy_bytes(from.get(), to.get(), st.st_size);
    if (e == 0 && ::fchmod(to.get(), st.st_mode & 07777) != 0) e = errno;
    if (e == 0 && cut_inside_copy != nullptr) cut_inside_copy();
    if (e == 0) e = flush_to_disk(to.get());
    if (e == 0 && ::close(to.release()) != 0) e = errno;
    // The rename replaces a file or a link at the target in one step, never
    // writing through the link.
    if (e == 0 && ::renameat(dir_fd, partial.c_str(), dir_fd, target.c_str()) != 0) e = errno;
    if (e != 0) {
        error = os_error(e);
        ::unlinkat(dir_fd, partial.c_str(), 0);
        return Placed::failed;
    }
    if (const int flushed = flush_folder_to_disk(dir_fd); flushed != 0) {
        error = os_error(flushed);
        return Placed::failed;
    }
    return Placed::copied;
}

}  // namespace fns
