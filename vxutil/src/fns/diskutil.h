// The disk utility: one runner for all its commands, and the parser of its
// "info" listings.
#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace fns {

// Key to value, from one "info" listing.
using VolumeInfo = std::unordered_map<std::string, std::string>;

// Runs the disk utility and returns its standard output as text, or nothing
// after a failure status (the line "vxutil: diskutil command failed" is then
// written). A disk utility that cannot be started is a fatal stop.
std::optional<std::string> try_diskutil(std::vector<std::string> args);

// The same, with empty text after a failure status.
std::string run_diskutil(std::vector<std::string> args);

// Adds the "Key: value" lines of a listing to the map; a later line wins. A
// key is the text before the line's first colon, trimmed; its value is all
// the text after it, less the white space at its start.
void build_hashmap(std::string text, VolumeInfo& map);

// The value of a key, or nullptr.
const std::string* find_key(const VolumeInfo& map, const std::string& key);

}  // namespace fns
