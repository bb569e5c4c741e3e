// Runs the built tool from an installation-like folder against a fresh world of
// the disk stand-ins, and reads what it did.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace e2e {

namespace fs = std::filesystem;

struct ToolRun {
    int status = -1;  // exit status, or 128 + signal
    std::string out, err;
};

class World : public ::testing::Test {
  public:
    void SetUp() override;
    void TearDown() override;

    // Makes a fresh world with the stand-ins' world maker and its options.
    void make_world(const std::vector<std::string>& options = {});
    // Runs the tool copied into the installation folder (or from `tool`).
    ToolRun run(const std::vector<std::string>& args, const fs::path& tool = {});
    // The arguments of a normal run.
    ToolRun run_normally() { return run({source, destination}); }

    // The calls the stand-ins logged since the last clear, one line each, the
    // world's folder written as "W".
    std::vector<std::string> calls() const;
    // A path of the world as calls() writes it.
    std::string w(const std::string& path) const;
    void clear_calls() const;
    // Adds a failure rule ("<match>\t<action>").
    void fail(const std::string& rule) const;
    // Rewrites (or with remove, drops) a key in a volume's listing.
    void set_key(const std::string& devid, const std::string& key, const std::string& value,
                 bool remove = false) const;
    std::string key(const std::string& devid, const std::string& key) const;
    // Makes "diskutil info" of the volume show this value for the key, whatever
    // the truth (a crafted disk).
    void show_key(const std::string& devid, const std::string& key, const std::string& value) const;
    // Where the volume's files are now, by the world's truth.
    fs::path volume_folder(const std::string& devid) const;
    // Every volume's listing (mount state and mount point) and files (kinds,
    // modes, link targets and contents), and what was blessed: what two runs
    // that should end alike are compared by.
    std::string machine() const;

    fs::path tmp, world, installed_tool;
    std::string source, destination, source_uuid, destination_uuid;
};

std::string read_file(const fs::path& p);
void write_file(const fs::path& p, const std::string& text);
// Every path below root (relative, "/" appended to folders), sorted; none
// when root does not exist.
std::vector<std::string> tree(const fs::path& root);
// The last line of a text that is not empty.
std::string last_line(const std::string& text);

using Lines = std::vector<std::string>;
// The lines the tool wrote itself (the update's passed-on output left out).
Lines own_lines(const std::string& out);
bool contains(const Lines& lines, const std::string& line);

}  // namespace e2e
