// How this build provides each platform service the tool relies on, chosen
// here alone at compile time. Linux and macOS use their own calls where they
// have one; every other platform, and a build with VX_PORTABLE (which builds
// and tests that side on Linux), the plain POSIX ones.
//
//   service                      Linux                  macOS                  POSIX
//   the running program's path   getauxval(AT_EXECFN)   _NSGetExecutablePath   argv[0]
//   close-on-exec pipes          pipe2                  pipe, then fcntl       pipe, then fcntl
//   the boot file's bytes        copy_file_range        read and write         read and write
//   the boot file put in place   renameat2, no replace  link, then unlink      link, then unlink
//   a file flushed to the disk   fsync                  fcntl(F_FULLFSYNC)     fsync
//   a folder's mount             device, statx mount id device                 device
//
// Children start through posix_spawn everywhere.
#pragma once

#if defined(__linux__) && !defined(VX_PORTABLE)
#define VXUTIL_PATH_FROM_AUXV
#define VXUTIL_PIPE2
#define VXUTIL_COPY_FILE_RANGE
#define VXUTIL_RENAME_NOREPLACE
#define VXUTIL_MOUNT_ID
#elif defined(__APPLE__) && !defined(VX_PORTABLE)
#define VXUTIL_PATH_FROM_DYLD
#define VXUTIL_FULLFSYNC
#endif
