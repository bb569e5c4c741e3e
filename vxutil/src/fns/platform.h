// How this build provides each platform service the tool relies on, chosen
// here alone at compile time. Linux and macOS use their own calls where they
// have one; every other platform, and a build with VX_PORTABLE (which builds
// and tests that side on Linux), the plain POSIX ones.
//
//   service                      Linux                  macOS                  POSIX
//   the running program's path   getauxval(AT_EXECFN)   _NSGetExecutablePath   argv[0]
//   close-on-exec pipes          pipe2                  pipe, then fcntl       pipe, then fcntl
//   the boot file's bytes        copy_file_range        read and write         read and write
//   a child's working folder     addfchdir_np           addfchdir_np           fchdir, then back
//   a file flushed to the disk   fsync                  fcntl(F_FULLFSYNC)     fsync
//   a folder's mount             device, statx mount id device                 device
//
// Children start through posix_spawn everywhere; addfchdir_np stands for
// posix_spawn_file_actions_addfchdir_np.
#pragma once

#if defined(__linux__) && !defined(VX_PORTABLE)
#define VXUTIL_PATH_FROM_AUXV
#define VXUTIL_PIPE2
#define VXUTIL_COPY_FILE_RANGE
#define VXUTIL_MOUNT_ID
#define VXUTIL_SPAWN_FCHDIR
#elif defined(__APPLE__) && !defined(VX_PORTABLE)
#define VXUTIL_PATH_FROM_DYLD
#define VXUTIL_FULLFSYNC
#define VXUTIL_SPAWN_FCHDIR
#endif
