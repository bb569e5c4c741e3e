// cp with the meaning the tool has on the machines vxutil targets, which
// differs from GNU cp in one way that matters: a source operand ending in "/"
// stands for the folder's contents, so "cp -R src/ dst" fills an existing dst
// instead of making dst/src.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iostream>
#include <set>
#include <utility>
#include <vector>

#include "sim_error.h"
#include "tools.h"

namespace vxsim {

namespace {

// Status for usage errors, distinct from the 1 that marks failures during copying.
constexpr int kUsageStatus = 64;

// Flags parsed from grouped option letters; all start off.
struct Options {
    bool preserve = false;   // -p
    bool force = false;      // -f
    bool recursive = false;  // -R
};

// Adds a slash only when dir lacks one, so join("a/", "b") and join("a", "b") both give "a/b". An
// empty dir gives "/b".
std::string join(const std::string& dir, const std::string& name) {
    if (!dir.empty() && dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

// The last component, trailing slashes ignored ("a/b/" -> "b").
std::string base_name(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    // For "///" the loop stops at "/" and the result is empty.
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Copies entries one at a time and keeps going after errors. Each failure prints a message and
// sets status_ to 1, so the final status only says whether anything failed.
class Copier {
  public:
    explicit Copier(Options options) : opt_(options) {}
    int status() const { return status_; }

    void fail(const std::string& path, int err) {
        std::cerr << "cp: " << path << ": " << errno_text(err) << "\n";
        status_ = 1;
    }
    void fail_text(const std::string& text) {
        std::cerr << "cp: " << text << "\n";
        status_ = 1;
    }

    // Refuses to copy an entry onto itself, judged by the device and inode of an existing target,
    // then dispatches on the source's type. Without -R any non-directory, even a device or FIFO,
    // is read and written as a plain file; with -R such entries are recreated as special files.
    void copy(const std::string& from, const std::string& to, const struct stat& st) {
        struct stat existing;
        if (::lstat(to.c_str(), &existing) == 0 && existing.st_dev == st.st_dev &&
            existing.st_ino == st.st_ino) {
            fail_text(from + " and " + to + " are identical (not copied).");
            return;
        }
        if (S_ISDIR(st.st_mode)) {
            copy_dir(from, to, st);
        } else if (S_ISLNK(st.st_mode)) {
            copy_link(from, to, st);
        } else if (S_ISREG(st.st_mode) || !opt_.recursive) {
            copy_file(from, to, st);
        } else {
            copy_special(from, to, st);
        }
    }

  private:
    // Removes a non-directory that stands where `to` must be created.
    // Returns false (after a message) when that is not possible.
    bool clear_target(const std::string& from, const std::string& to) {
        struct stat existing;
        // A missing target needs no clearing.
        if (::lstat(to.c_str(), &existing) != 0) return true;
        if (S_ISDIR(existing.st_mode)) {
            fail_text("cannot overwrite directory " + to + " with non-directory " + from);
            return false;
        }
        if (::unlink(to.c_str()) != 0) {
            fail(to, errno);
            return false;
        }
        return true;
    }

    // Without -f an existing target is opened and truncated in place, so it keeps its inode, owner
    // and mode. With -f, or when there is no target, the file is created fresh with O_EXCL from
    // the source's permission bits, which umask still trims.
    void copy_file(const std::string& from, const std::string& to, const struct stat& st) {
        int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
        if (in < 0) return fail(from, errno);
        int out = -1;
        struct stat existing;
        bool exists = ::lstat(to.c_str(), &existing) == 0;
        if (exists && S_ISDIR(existing.st_mode)) {
            ::close(in);
            return fail_text("cannot overwrite directory " + to + " with non-directory " + from);
        }
        if (exists && !opt_.force) {
            out = ::open(to.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
            if (out < 0) {
                ::close(in);
                return fail(to, errno);
            }
        } else {
            // -f: replace the target, never write through it (it may be a
            // link, or a file that cannot be opened for writing).
            if (exists && !clear_target(from, to)) {
                ::close(in);
                return;
            }
            mode_t mode = st.st_mode & (S_IRWXU | S_IRWXG | S_IRWXO);
            out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
            if (out < 0) {
                ::close(in);
                return fail(to, errno);
            }
        }
        // Copies in 64 KiB chunks. A short write resumes from where it stopped, and EINTR retries
        // the same read or write.
        char buffer[64 * 1024];
        for (;;) {
            ssize_t n = ::read(in, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                fail(from, errno);
                break;
            }
            if (n == 0) break;
            ssize_t done = 0;
            while (done < n) {
                ssize_t w = ::write(out, buffer + done, static_cast<size_t>(n - done));
                if (w < 0 && errno == EINTR) continue;
                if (w < 0) {
                    fail(to, errno);
                    // Setting n to -1 makes the outer loop stop too, since the break only leaves
                    // the write loop.
                    n = -1;
                    break;
                }
                done += w;
            }
            if (n < 0) break;
        }
        // Attributes are applied even after a failed read or write, through the descriptor that is
        // still open.
        if (opt_.preserve) preserve_fd(out, to, st);
        ::close(out);
        ::close(in);
    }

    void copy_link(const std::string& from, const std::string& to, const struct stat& st) {
        // The buffer is sized from the link's st_size, or 255 when that is zero, plus one byte.
        // readlink adds no terminator, so the target string is built from exactly n bytes.
        std::vector<char> target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
        ssize_t n = ::readlink(from.c_str(), target.data(), target.size());
        if (n < 0) return fail(from, errno);
        if (!clear_target(from, to)) return;
        if (::symlink(std::string(target.data(), static_cast<size_t>(n)).c_str(), to.c_str()) != 0)
            return fail(to, errno);
        if (opt_.preserve) {
            // Owner and times of the link itself; Linux has no mode bits for links.
            if (::lchown(to.c_str(), st.st_uid, st.st_gid) != 0 && errno != EPERM) fail(to, errno);
            // AT_SYMLINK_NOFOLLOW sets the times of the link itself, not of what it points to.
            struct timespec times[2] = {st.st_atim, st.st_mtim};
            if (::utimensat(AT_FDCWD, to.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) fail(to, errno);
        }
    }

    void copy_special(const std::string& from, const std::string& to, const struct stat& st) {
        if (!clear_target(from, to)) return;
        // FIFOs are made with permission bits only. Other special files go through mknod with the
        // full mode and device number, which for devices needs privileges.
        int rc = S_ISFIFO(st.st_mode) ? ::mkfifo(to.c_str(), st.st_mode & 07777)
                                      : ::mknod(to.c_str(), st.st_mode, st.st_rdev);
        if (rc != 0) return fail(to, errno);
        if (opt_.preserve) preserve_path(to, st);
    }

    void copy_dir(const std::string& from, const std::string& to, const struct stat& st) {
        // A folder this copy made itself: the target lies inside the source.
        if (made_.count({st.st_dev, st.st_ino})) return;
        struct stat existing;
        bool created = false;
        // stat rather than lstat, so a link to a folder counts as an existing folder target.
        if (::stat(to.c_str(), &existing) != 0) {
            // Owner-writable while it is filled; the final mode comes after.
            if (::mkdir(to.c_str(), (st.st_mode & 07777) | S_IRWXU) != 0) return fail(to, errno);
            // Records the new folder's device and inode. If a later walk meets it as a source, as
            // in cp -R a a/b, the recursion stops there.
            if (::stat(to.c_str(), &existing) == 0)
                made_.insert({existing.st_dev, existing.st_ino});
            created = true;
        } else if (!S_ISDIR(existing.st_mode)) {
            return fail(to, ENOTDIR);
        }

        DIR* dir = ::opendir(from.c_str());
        if (dir == nullptr) {
            fail(from, errno);
        } else {
            // Names are read in full and sorted before copying. This fixes the order and closes
            // the stream before the recursion opens more.
            std::vector<std::string> names;
            while (struct dirent* entry = ::readdir(dir)) {
                std::string name = entry->d_name;
                if (name != "." && name != "..") names.push_back(std::move(name));
            }
            ::closedir(dir);
            std::sort(names.begin(), names.end());
            for (const std::string& name : names) {
                std::string child = join(from, name);
                struct stat child_st;
                if (::lstat(child.c_str(), &child_st) != 0) {
                    fail(child, errno);
                    continue;
                }
                copy(child, join(to, name), child_st);
            }
        }

        // Mode and times are set after the children. Writing the children would change the
        // folder's times, and a read-only mode would block filling it. Without -p only a folder
        // made here gets the source mode; an existing target keeps its own.
        if (opt_.preserve) {
            preserve_path(to, st);
        } else if (created && ::chmod(to.c_str(), st.st_mode & 07777) != 0) {
            fail(to, errno);
        }
    }

    // Works through the open descriptor, so the attributes land on the file just written.
    void preserve_fd(int fd, const std::string& to, const struct stat& st) {
        // Only root may give files away; others keep their own owner.
        if (::fchown(fd, st.st_uid, st.st_gid) != 0 && errno != EPERM) fail(to, errno);
        if (::fchmod(fd, st.st_mode & 07777) != 0) fail(to, errno);
        struct timespec times[2] = {st.st_atim, st.st_mtim};
        if (::futimens(fd, times) != 0) fail(to, errno);
    }

    // Path-based counterpart of preserve_fd, used for folders and special files. chown, chmod and
    // utimensat here follow links.
    void preserve_path(const std::string& to, const struct stat& st) {
        if (::chown(to.c_str(), st.st_uid, st.st_gid) != 0 && errno != EPERM) fail(to, errno);
        if (::chmod(to.c_str(), st.st_mode & 07777) != 0) fail(to, errno);
        struct timespec times[2] = {st.st_atim, st.st_mtim};
        if (::utimensat(AT_FDCWD, to.c_str(), times, 0) != 0) fail(to, errno);
    }

    Options opt_;
    int status_ = 0;
    // Device and inode pairs of the folders this copier created.
    std::set<std::pair<dev_t, ino_t>> made_;
};

int usage() {
    std::cerr << "usage: cp [-pfR] source_file target_file\n"
                 "       cp [-pfR] source_file ... target_directory\n";
    return kUsageStatus;
}

// "src/", "." and "..": the folder's contents go into the target folder.
bool names_contents(const std::string& source) {
    // For example, "src/", "src/." and "../.." name a folder's contents, while "src" does not.
    if (!source.empty() && source.back() == '/') return true;
    std::string base = base_name(source);
    return base == "." || base == "..";
}

}  // namespace

int cp_main(const Args& args) {
    Options opt;
    size_t i = 0;
    // Options end at the first argument that is not a dash word longer than one character. A lone
    // "-" is an operand, and "--" is consumed as the end marker.
    for (; i < args.size() && args[i].size() > 1 && args[i][0] == '-'; ++i) {
        if (args[i] == "--") {
            ++i;
            break;
        }
        // Letters may be grouped, so -pR sets both. Any other letter returns usage status 64.
        for (size_t k = 1; k < args[i].size(); ++k) {
            switch (args[i][k]) {
                case 'p':
                    opt.preserve = true;
                    break;
                case 'f':
                    opt.force = true;
                    break;
                case 'R':
                    opt.recursive = true;
                    break;
                default:
                    return usage();
            }
        }
    }
    // At least one source and the target must remain after the options.
    if (args.size() - i < 2) return usage();
    std::vector<std::string> sources(args.begin() + static_cast<long>(i), args.end() - 1);
    const std::string& target = args.back();

    struct stat target_st;
    // stat follows links, so a link to a folder is treated as a folder target.
    bool target_is_dir = ::stat(target.c_str(), &target_st) == 0 && S_ISDIR(target_st.st_mode);
    // Several sources require a folder target. This error returns 1, not the usage status.
    if (sources.size() > 1 && !target_is_dir) {
        std::cerr << "cp: " << target << " is not a directory\n";
        return 1;
    }

    Copier copier(opt);
    for (const std::string& source : sources) {
        struct stat st;
        // With -R a link operand is copied as a link; without, it is followed.
        // A trailing "/" makes even lstat() follow a link to a folder.
        int rc = opt.recursive ? ::lstat(source.c_str(), &st) : ::stat(source.c_str(), &st);
        // With -R, lstat is used so a link operand is copied as a link; without -R, stat follows
        // it. A stat failure is reported and the next source is tried.
        if (rc != 0) {
            copier.fail(source, errno);
            continue;
        }
        // Without -R a folder source is reported and skipped, and the status becomes 1.
        if (S_ISDIR(st.st_mode) && !opt.recursive) {
            copier.fail_text(source + " is a directory (not copied).");
            continue;
        }
        std::string to = target;
        // When a folder source names its contents, it copies straight into the target. Otherwise
        // the base name is appended: cp -R proj/. out fills out, while cp f.txt out gives
        // out/f.txt.
        if (target_is_dir && !(S_ISDIR(st.st_mode) && names_contents(source)))
            to = join(target, base_name(source));
        copier.copy(source, to, st);
    }
    return copier.status();
}

}  // namespace vxsim
