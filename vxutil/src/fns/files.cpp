#include "files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// One folder of a removal: its names, read before any of them is removed.
struct Level {
    Fd fd;  // closed while deeper levels hold the descriptors
    dev_t dev = 0;
    ino_t ino = 0;
    std::vector<std::string> names;
    std::size_t next = 0;  // the next name to remove; names[next - 1] is being removed
};

class Removal {
  public:
    int run(int dir_fd, const char* name) {
        struct stat st;
        if (::fstat(dir_fd, &st) != 0) return errno;
        volume_dev_ = st.st_dev;
        volume_mount_ = mount_id(dir_fd);
        enter(dir_fd, name);
        while (!levels_.empty()) {
            Level& top = levels_.back();
            if (top.next < top.names.size()) {
                const std::string child = top.names[top.next++];
                enter(top.fd.get(), child.c_str());
                continue;
            }
            // Everything inside is gone (or failed): the folder itself goes.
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
            if (::unlinkat(parent_fd, own_name, AT_REMOVEDIR) != 0 && errno != ENOENT) note(errno);
        }
        return first_error_;
    }

  private:
    // The first failure, except that reaching another file system tells most.
    void note(int e) {
        if (first_error_ == 0 || (e == EXDEV && first_error_ != EXDEV)) first_error_ = e;
    }

    // Opens the folder `name` of the open folder `parent_fd` as the next level, or
    // removes the entry at once when it is not a folder. O_NOFOLLOW: a link (also
    // one swapped in for a folder since it was listed) is never entered; it fails
    // with ELOOP or ENOTDIR and is unlinked as an entry.
    void enter(int parent_fd, const char* name) {
        Fd fd(::openat(parent_fd, name, kFolderFlags));
        if (fd.get() < 0) {
            if (errno == ENOENT) return;
            if (errno != ELOOP && errno != ENOTDIR) return note(errno);
            if (::unlinkat(parent_fd, name, 0) != 0 && errno != ENOENT) note(errno);
            return;
        }
        Level level;
        struct stat st;
        if (::fstat(fd.get(), &st) != 0) return note(errno);
        // A file system mounted inside is not the volume's to clean: its folder
        // is not entered (and so stays, with the folders above it).
        if (st.st_dev != volume_dev_ || mount_id(fd.get()) != volume_mount_) return note(EXDEV);
        if (const int e = read_names(fd.get(), level.names); e != 0) return note(e);
        level.dev = st.st_dev;
        level.ino = st.st_ino;
        level.fd = std::move(fd);
        levels_.push_back(std::move(level));
        // Open levels are always the deepest ones: [lowest_open_, size).
        while (levels_.size() - lowest_open_ > kOpenLevels) levels_[lowest_open_++].fd = Fd();
    }

    // Reopens a closed level from its child through "..". A level that is no
    // longer the folder it was ends the removal.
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

    std::vector<Level> levels_;
    std::size_t lowest_open_ = 0;
    int first_error_ = 0;
    dev_t volume_dev_ = 0;  // of the folder the removal starts in
    std::uint64_t volume_mount_ = 0;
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
    return Removal().run(dir_fd, name);
}

void (*cut_inside_copy)() = nullptr;

namespace {

// The temporary name of a copy to `target`: hidden, in the same folder.
std::string partial_name(const std::string& target) {
    const std::size_t slash = target.rfind('/');
    const std::size_t at = slash == std::string::npos ? 0 : slash + 1;
    return target.substr(0, at) + "." + target.substr(at) + ".vxutil-partial";
}

// Flushes the folder that holds `target`, so that a new name in it lasts.
int flush_folder(int target_dir_fd, const std::string& target) {
    Fd own;
    if (target_dir_fd == AT_FDCWD) {
        const std::size_t slash = target.rfind('/');
        const std::string folder = slash == std::string::npos ? "."
                                   : slash == 0               ? "/"
                                                              : target.substr(0, slash);
        own = Fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (own.get() < 0) return errno;
        target_dir_fd = own.get();
    }
    return flush_folder_to_disk(target_dir_fd);
}

// Gives the whole temporary file its name; fails with EEXIST when something
// has taken the name since the copy began, which is then left as it is.
int put_in_place(int dir_fd, const std::string& from, const std::string& to) {
#ifdef VXUTIL_RENAME_NOREPLACE
    if (::renameat2(dir_fd, from.c_str(), dir_fd, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;  // else: a file system without it
#endif
    // A second name for the file, then the temporary one goes: a cut between
    // the two leaves the whole file under both names.
    if (::linkat(dir_fd, from.c_str(), dir_fd, to.c_str(), 0) != 0) return errno;
    ::unlinkat(dir_fd, from.c_str(), 0);
    return 0;
}

}  // namespace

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

void remove_partial_copy(int target_dir_fd, const std::string& target) {
    ::unlinkat(target_dir_fd, partial_name(target).c_str(), 0);
}

bool copy_new_file(const std::string& source, int target_dir_fd, const std::string& target,
                   std::string& error) {
    static const std::string not_regular = "the source path is not an existing regular file";
    struct stat st;
    if (::stat(source.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        error = not_regular;
        return false;
    }
    // O_NONBLOCK: should the path have been swapped for a FIFO since the stat,
    // the open must not hang; the fstat below then refuses it.
    Fd from(::open(source.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (from.get() < 0) {
        error = errno == ENOENT ? not_regular : os_error(errno);
        return false;
    }
    if (::fstat(from.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        error = not_regular;
        return false;
    }
    // Only a new file is ever made: anything at the target, a link too, is left.
    struct stat existing;
    if (::fstatat(target_dir_fd, target.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0) {
        error = os_error(EEXIST);
        return false;
    }
    const std::string partial = partial_name(target);
    remove_partial_copy(target_dir_fd, target);
    // O_EXCL: only a file that we create here is written (and removed on failure);
    // a link planted at the temporary name makes the open fail instead of writing
    // through it.
    Fd to(::openat(target_dir_fd, partial.c_str(),
                   O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (to.get() < 0) {
        error = os_error(errno);
        return false;
    }
    int e = copy_bytes(from.get(), to.get(), st.st_size);
    if (e == 0 && ::fchmod(to.get(), st.st_mode & 07777) != 0) e = errno;
    if (e == 0 && cut_inside_copy != nullptr) cut_inside_copy();
    if (e == 0) e = flush_to_disk(to.get());
    if (e == 0 && ::close(to.release()) != 0) e = errno;
    if (e == 0) e = put_in_place(target_dir_fd, partial, target);
    if (e != 0) {
        error = os_error(e);
        ::unlinkat(target_dir_fd, partial.c_str(), 0);
        return false;
    }
    if (const int flushed = flush_folder(target_dir_fd, target); flushed != 0) {
        error = os_error(flushed);
        return false;
    }
    return true;
}

}  // namespace fns
