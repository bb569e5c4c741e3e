#include "files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "output.h"
#include "platform.h"

namespace fns {

namespace {

class Fd {
  public:
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

  private:
    int fd_;
};

// Removes everything inside the open folder; consumes the descriptor.
int empty_folder(int folder_fd) {
    DIR* dir = ::fdopendir(folder_fd);
    if (dir == nullptr) {
        const int e = errno;
        ::close(folder_fd);
        return e;
    }
    int first_error = 0;
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0) {
            const int e = remove_tree_at(::dirfd(dir), name);
            if (e != 0 && first_error == 0) first_error = e;
        }
        errno = 0;
    }
    if (errno != 0 && first_error == 0) first_error = errno;
    ::closedir(dir);
    return first_error;
}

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

bool exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

int make_folder(const std::string& path) {
    return ::mkdir(path.c_str(), 0777) == 0 ? 0 : errno;
}

std::string join_path(const std::string& folder, const std::string& name) {
    if (!folder.empty() && folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

int remove_tree_at(int dir_fd, const char* name) {
    // O_NOFOLLOW: a link (also one swapped in for a folder since it was listed)
    // is never entered; it fails with ELOOP or ENOTDIR and is unlinked as an entry.
    const int fd = ::openat(dir_fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return 0;
        if (errno != ELOOP && errno != ENOTDIR) return errno;
        if (::unlinkat(dir_fd, name, 0) == 0 || errno == ENOENT) return 0;
        return errno;
    }
    const int e = empty_folder(fd);
    if (e != 0) return e;
    if (::unlinkat(dir_fd, name, AT_REMOVEDIR) == 0 || errno == ENOENT) return 0;
    return errno;
}

bool copy_new_file(const std::string& source, const std::string& target, std::string& error) {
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
    // O_EXCL: only a file that we create here is written (and removed on failure);
    // a link planted at the target makes the open fail instead of writing through it.
    Fd to(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (to.get() < 0) {
        error = os_error(errno);
        return false;
    }
    int e = copy_bytes(from.get(), to.get(), st.st_size);
    if (e == 0 && ::fchmod(to.get(), st.st_mode & 07777) != 0) e = errno;
    if (e == 0 && ::close(to.release()) != 0) e = errno;
    if (e != 0) {
        error = os_error(e);
        ::unlink(target.c_str());
        return false;
    }
    return true;
}

}  // namespace fns
