/*
 * Shared fixture for the end-to-end tests. SetUp makes a temporary folder, copies the tool into an
 * installation folder layout there and exports the world's path in VXSIM_WORLD. make_world must
 * come before any helper that reads the world: it rebuilds the simulated machine with vxsim-world
 * and takes the source, destination and their UUIDs from its output. The helpers then run the
 * tool, append failure rules, edit or read volume keys, and read the call log.
 */
#include "e2e_fixture.h"

#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "fns/runner.h"
#include "world.h"

namespace e2e {

namespace {

const char* const kInstallationFolder =
    "Library/PreferencePanes/Vorlix.prefPane/Contents/Resources";

// A death by signal reads as a shell would report it: SIGKILL, signal 9, gives 128 + 9 = 137.
int exit_status(const fns::ExitStatus& s) {
    return s.by_signal ? 128 + s.number : s.number;
}

// Scanning resumes past the inserted text, so a replacement that contains `from` is not replaced
// again; "a\tb" with "\t" to " | " gives "a | b".
std::string replace_all(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

}  // namespace

// A file that cannot be opened reads as the empty string.
std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void write_file(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}

// The sort and the trailing slash on real directories let two trees compare as lists; a symlink to
// a directory keeps no slash because is_directory follows the link.
std::vector<std::string> tree(const fs::path& root) {
    std::vector<std::string> out;
    if (!fs::exists(root)) return out;  // a whole disk has no files
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it) {
        std::string rel = it->path().lexically_relative(root).string();
        if (it->is_directory() && !it->is_symlink()) rel += "/";
        out.push_back(rel);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Empty lines are passed over, so text ending in a newline still gives its last written line, and
// empty text gives "".
std::string last_line(const std::string& text) {
    std::istringstream in(text);
    std::string line, last;
    while (std::getline(in, line))
        if (!line.empty()) last = line;
    return last;
}

void World::SetUp() {
    // mkdtemp fills in the X's, so runs in parallel get separate folders.
    char tmpl[] = "/tmp/vxutil-e2e-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    tmp = tmpl;
    world = tmp / "world";
    installed_tool = tmp / kInstallationFolder / "vxutil";
    fs::create_directories(installed_tool.parent_path());
    fs::copy_file(VXUTIL_BIN, installed_tool);
    ::setenv("VXSIM_WORLD", world.c_str(), 1);
}

void World::TearDown() {
    // A failed test keeps its folder and prints the world's path for inspection.
    if (!HasFailure())
        fs::remove_all(tmp);
    else
        std::cerr << "world kept at " << world << "\n";
}

void World::make_world(const std::vector<std::string>& options) {
    // The old world is removed first so no file from an earlier case leaks into this one.
    fs::remove_all(world);
    std::vector<std::string> args{world.string()};
    args.insert(args.end(), options.begin(), options.end());
    const fns::RunResult r =
        fns::run_program(VXSIM_ROOT "/vxsim-world", args, fns::Keep::out_and_err);
    ASSERT_TRUE(r.spawn_error == 0 && r.status.success()) << r.err;
    std::istringstream lines(r.out);
    // Only lines of the form name=value count; a repeated name keeps its last value.
    for (std::string line; std::getline(lines, line);) {
        const auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string name = line.substr(0, eq), value = line.substr(eq + 1);
        if (name == "source") source = value;
        if (name == "destination") destination = value;
        if (name == "source_uuid") source_uuid = value;
        if (name == "destination_uuid") destination_uuid = value;
    }
    ASSERT_FALSE(source.empty() || destination.empty() || source_uuid.empty() ||
                 destination_uuid.empty())
        << r.out;
}

// An empty `tool` runs the installed copy made in SetUp.
ToolRun World::run(const std::vector<std::string>& args, const fs::path& tool) {
    const fns::RunResult r =
        fns::run_program(tool.empty() ? installed_tool : tool, args, fns::Keep::out_and_err);
    EXPECT_EQ(r.spawn_error, 0);
    return {exit_status(r.status), r.out, r.err};
}

std::vector<std::string> World::calls() const {
    std::vector<std::string> out;
    std::istringstream lines(read_file(world / "calls.log"));
    for (std::string line; std::getline(lines, line);)
        out.push_back(replace_all(replace_all(line, world.string(), "W"), "\t", " | "));
    return out;
}

std::string World::w(const std::string& path) const {
    return replace_all(path, world.string(), "W");
}

void World::clear_calls() const {
    fs::remove(world / "calls.log");
}

// Rules are appended, so they accumulate until the world is rebuilt or the file is removed.
void World::fail(const std::string& rule) const {
    std::ofstream(world / "fail", std::ios::app) << rule << "\n";
}

void World::set_key(const std::string& devid, const std::string& key, const std::string& value,
                    bool remove) const {
    const vxsim::World sim(world);
    auto volume = sim.load(devid);
    ASSERT_TRUE(volume) << devid;
    if (remove) {
        volume->info.erase(key);
    } else {
        volume->info.set(key, value);
    }
    sim.save(*volume);
}

// A missing volume and a missing key both read as "<missing>".
std::string World::key(const std::string& devid, const std::string& key) const {
    const auto volume = vxsim::World(world).load(devid);
    const std::string* value = volume ? volume->info.find(key) : nullptr;
    return value ? *value : "<missing>";
}

void World::show_key(const std::string& devid, const std::string& key,
                     const std::string& value) const {
    const vxsim::World sim(world);
    fs::create_directories(sim.shown_file(devid).parent_path());
    // A missing shown file reads as empty text, so the first key starts a new listing.
    vxsim::Listing shown = vxsim::Listing::parse(read_file(sim.shown_file(devid)));
    shown.set(key, value);
    write_file(sim.shown_file(devid), shown.format());
}

fs::path World::volume_folder(const std::string& devid) const {
    const vxsim::World sim(world);
    const auto volume = sim.load(devid);
    return volume ? sim.contents(*volume) : fs::path();
}

// Snapshot of the simulated machine: each info file, then each entry of that volume's folder with
// its type, permissions, link target and a hash of a regular file's contents, then the blessed
// record; two equal snapshots mean the same state.
std::string World::machine() const {
    std::ostringstream out;
    for (const auto& entry : fs::directory_iterator(world / "info")) {
        const std::string devid = entry.path().filename().string();
        out << w(read_file(entry.path()));
        const fs::path folder = volume_folder(devid);
        for (const auto& rel : tree(folder)) {
            const fs::path p = folder / rel;
            const auto st = fs::symlink_status(p);
            out << devid << '/' << rel << ' ' << static_cast<int>(st.type()) << ' '
                << static_cast<unsigned>(st.permissions()) << ' '
                << (fs::is_symlink(st) ? fs::read_symlink(p).string() : "") << ' '
                << std::hash<std::string>{}(fs::is_regular_file(st) ? read_file(p) : "") << '\n';
        }
    }
    out << "blessed: " << w(read_file(world / "blessed"));
    return out.str();
}

// Keeps only the tool's own lines, those starting with "vxutil: ".
Lines own_lines(const std::string& out) {
    Lines lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("vxutil: ", 0) == 0) lines.push_back(line);
    return lines;
}

bool contains(const Lines& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

}  // namespace e2e
