#include <fcntl.h>
#include <ftw.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>

#include "sim_error.h"
#include "tools.h"

namespace vxsim {

namespace {

int usage() {
    std::cerr << "usage: chflags [-R] nouchg file ...\n";
    return 1;
}

// Clears the immutable flag of one entry where the file system has one.
// Links and special files are left alone: opening them could follow the link
// or block.
void clear_immutable(const char* path, const struct stat& st) {
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return;
    int fd = ::open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    int flags = 0;
    // File systems without attribute flags answer ENOTTY or EOPNOTSUPP;
    // without CAP_LINUX_IMMUTABLE the change fails with EPERM. All are fine
    // here: such an entry cannot have been made immutable by us either.
    if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_IMMUTABLE_FL) != 0) {
        flags &= ~FS_IMMUTABLE_FL;
        ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
    }
    ::close(fd);
}

int visit(const char* path, const struct stat* st, int type, struct FTW*) {
    if (type != FTW_NS) clear_immutable(path, *st);
    return 0;
}

}  // namespace

int chflags_main(const Args& args) {
    size_t i = 0;
    bool recursive = false;
    for (; i < args.size() && args[i].size() > 1 && args[i][0] == '-'; ++i) {
        if (args[i] == "-R") {
            recursive = true;
        } else if (args[i] == "--") {
            ++i;
            break;
        } else {
            return usage();
        }
    }
    if (i + 2 > args.size() || args[i] != "nouchg") return usage();

    int status = 0;
    for (++i; i < args.size(); ++i) {
        const std::string& path = args[i];
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0) {
            std::cerr << "chflags: " << path << ": " << errno_text(errno) << "\n";
            status = 1;
            continue;
        }
        if (recursive && S_ISDIR(st.st_mode)) {
            // FTW_PHYS: never follow a symbolic link into another tree.
            ::nftw(path.c_str(), visit, 32, FTW_PHYS);
        } else {
            clear_immutable(path.c_str(), st);
        }
    }
    return status;
}

}  // namespace vxsim
