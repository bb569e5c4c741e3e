#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vxsim {

namespace fs = std::filesystem;

// Whole file as bytes; nullopt when it cannot be read.
std::optional<std::string> read_file(const fs::path& path);

// Replaces the file atomically (temporary file + rename) with `data`.
void write_file_atomic(const fs::path& path, std::string_view data);

// Creates or truncates the file with `data` and gives it `mode`.
void write_file(const fs::path& path, std::string_view data, unsigned mode = 0644);

// Appends `line` (which must end in a line feed) with one write() on an
// O_APPEND descriptor, so lines of concurrent writers never interleave.
// Returns the file offset just past the appended line.
long long append_line(const fs::path& path, std::string_view line);

// True when `path` names anything at all (a dangling link included).
bool exists_no_follow(const fs::path& path);

}  // namespace vxsim
