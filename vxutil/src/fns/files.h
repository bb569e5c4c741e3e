// File system operations of the run.
#pragma once

#include <string>

namespace fns {

// True when the path exists, following symbolic links.
bool exists(const std::string& path);

// Creates one folder (never its parents), asking for mode 0777 as reduced by
// the umask. Returns 0 or the errno value.
int make_folder(const std::string& path);

// Joins a folder and a name with one "/" unless the folder already ends in one.
std::string join_path(const std::string& folder, const std::string& name);

// Removes the entry `name` of the open folder `dir_fd` with everything inside it,
// never following a symbolic link: a link is removed as a link, and a folder
// swapped for a link while the walk runs is not entered. Returns 0 or the errno
// value of the first failure.
int remove_tree_at(int dir_fd, const char* name);

// Copies the bytes of the regular file `source` (a link to one is followed) to
// the new file `target`, which must not exist yet, and gives it the source's
// permission bits. On failure the partial target is removed and `error` holds
// the error's description.
bool copy_new_file(const std::string& source, const std::string& target, std::string& error);

}  // namespace fns
