#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace vxsim_test {

namespace fs = std::filesystem;

// The stand-ins as the build installed them.
inline const fs::path kSimRoot = VXSIM_ROOT;
inline const fs::path kDiskutil = kSimRoot / "usr/sbin/diskutil";
inline const fs::path kBless = kSimRoot / "usr/sbin/bless";
inline const fs::path kChflags = kSimRoot / "usr/bin/chflags";
inline const fs::path kCp = kSimRoot / "bin/cp";
inline const fs::path kMaker = kSimRoot / "vxsim-world";

struct Result {
    int status = -1;  // exit status, or -1 when a signal ended the program
    int signal = 0;
    std::string out;
    std::string err;
};

// Runs `program` with `args`; `world` (when not empty) becomes VXSIM_WORLD,
// otherwise VXSIM_WORLD is removed from the environment.
Result run(const fs::path& program, const std::vector<std::string>& args,
           const std::string& world = {});

// A fresh temporary folder, removed with everything in it.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

// A world made by vxsim-world in a temporary folder.
class SimWorld {
  public:
    explicit SimWorld(const std::vector<std::string>& options = {});

    const fs::path& root() const { return root_; }
    // A variable printed by the maker ("source", "destination_uuid", ...).
    const std::string& var(const std::string& name) const { return vars_.at(name); }
    Result run(const fs::path& tool, const std::vector<std::string>& args) const {
        return vxsim_test::run(tool, args, root_.string());
    }
    // The value of `key` in the info listing of `devid` ("" when missing).
    std::string info(const std::string& devid, const std::string& key) const;
    bool has_key(const std::string& devid, const std::string& key) const;
    std::vector<std::string> calls() const;  // lines of calls.log
    void write_rules(const std::string& text) const;

  private:
    TempDir temp_;
    fs::path root_;
    std::map<std::string, std::string> vars_;
};

std::string read_text(const fs::path& path);
void write_text(const fs::path& path, const std::string& text);
unsigned mode_of(const fs::path& path);  // permission bits

}  // namespace vxsim_test
