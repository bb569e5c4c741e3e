#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "listing.h"

namespace vxsim {

namespace fs = std::filesystem;

// One simulated volume: its device identifier and its "info" listing.
struct Volume {
    std::string devid;
    Listing info;

    std::string name() const { return info.get("Volume Name"); }
    bool mounted() const { return info.get("Mounted") == "Yes"; }
    // A container's whole disk, which has no file system.
    bool is_whole() const { return info.get("Whole") == "Yes"; }
    // A system volume (or its snapshot) is a volume without a "Role" key.
    bool is_system() const { return !is_whole() && !info.has("Role"); }
};

// The folder that holds a simulated machine's disks (see README.md).
class World {
  public:
    explicit World(fs::path root) : root_(std::move(root)) {}

    // The world named by VXSIM_WORLD; throws SimError (status 2) when unset,
    // not absolute or not a folder.
    static World from_environment();
    // `path` made absolute and without trailing slashes.
    static fs::path normalize(const fs::path& path);

    const fs::path& root() const { return root_; }
    fs::path info_dir() const { return root_ / "info"; }
    fs::path volumes_dir() const { return root_ / "Volumes"; }
    fs::path disks_dir() const { return root_ / "disks"; }
    fs::path calls_log() const { return root_ / "calls.log"; }
    fs::path fail_rules() const { return root_ / "fail"; }
    fs::path blessed_file() const { return root_ / "blessed"; }
    fs::path shown_file(const std::string& devid) const { return root_ / "shown" / devid; }
    bool option(std::string_view name) const;

    // Device identifiers of all volumes, in natural order (disk1s2 < disk1s10).
    std::vector<std::string> devids() const;
    std::optional<Volume> load(const std::string& devid) const;
    // The listing that "diskutil info" prints: the volume's own, with the
    // values of shown/<devid> in place of its own ones.
    Listing shown_info(const Volume& volume) const;
    void save(const Volume& volume) const;

    // A volume named by "diskNsM", "/dev/diskNsM" or its mount point.
    std::optional<Volume> resolve(std::string_view name) const;
    // Same, or SimError "Could not find disk: NAME" (status 1).
    Volume require(std::string_view name) const;

    // Where the volume's files are: its mount point, or disks/<devid>.
    fs::path contents(const Volume& volume) const;
    fs::path unmounted_folder(const Volume& volume) const { return disks_dir() / volume.devid; }

    // Moves the files to a free Volumes/<name>[ N] folder and updates the
    // listing (a "Mount Point" line appears); a mounted volume is left as it is.
    void mount(Volume& volume) const;
    // Moves the files back to disks/<devid> and drops the "Mount Point" line;
    // an unmounted volume is left.
    void unmount(Volume& volume) const;

  private:
    fs::path root_;
};

// "A1B2C3D4-...": a fresh random upper-case UUID.
std::string random_uuid();

}  // namespace vxsim
