/*
 * Starts the tools under test as child processes and builds the temporary worlds they run in. run
 * spawns a program with stdin on /dev/null and captures stdout and stderr in files in a private
 * TempDir. It sets VXSIM_WORLD for the child, then waits for the child and returns its exit code
 * or signal together with both outputs. SimWorld runs vxsim-world on a folder inside its own
 * TempDir and keeps the KEY=VALUE lines the maker prints. info and has_key read the world's
 * per-device listing again on every call, so they see changes that tools make to it.
 */
#include "sim_harness.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace vxsim_test {

std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void write_text(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

unsigned mode_of(const fs::path& path) {
    struct stat st;
    // lstat reports a symlink's own mode rather than its target's, and a missing path gives 0.
    if (::lstat(path.c_str(), &st) != 0) return 0;
    // 07777 keeps the permission, setuid, setgid and sticky bits and drops the file-type bits.
    return st.st_mode & 07777;
}

Result run(const fs::path& program, const std::vector<std::string>& args,
           const std::string& world) {
    // The capture folder lives until run returns, which is after both output files have been read.
    TempDir capture;
    const fs::path out = capture.path() / "out", err = capture.path() / "err";

    std::vector<std::string> env_text;
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("VXSIM_WORLD=", 0) != 0) env_text.emplace_back(*e);
    if (!world.empty()) env_text.push_back("VXSIM_WORLD=" + world);
    std::vector<char*> envp;
    // envp and argv point into the strings of env_text and argv_text, so those vectors must stay
    // unchanged until posix_spawn has returned.
    for (std::string& e : env_text) envp.push_back(e.data());
    envp.push_back(nullptr);

    std::vector<std::string> argv_text{program.string()};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid;
    // posix_spawn does not search PATH, so program must be a usable path such as the constants in
    // the header.
    int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error("cannot start " + program.string());

    int wstatus = 0;
    // waitpid is retried only when a signal interrupts it.
    while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
    }
    Result result;
    // After a normal exit, signal stays 0; after a signal, status keeps its default of -1.
    if (WIFEXITED(wstatus)) result.status = WEXITSTATUS(wstatus);
    if (WIFSIGNALED(wstatus)) result.signal = WTERMSIG(wstatus);
    result.out = read_text(out);
    result.err = read_text(err);
    return result;
}

TempDir::TempDir() {
    // mkdtemp replaces the XXXXXX in the buffer itself, which is why the string's own data is
    // passed.
    std::string pattern = (fs::temp_directory_path() / "vxsim-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing; a failed removal is ignored.
    fs::remove_all(path_, ec);
}

// temp_ is declared before root_, so it is already built when root_'s initializer calls
// temp_.path().
SimWorld::SimWorld(const std::vector<std::string>& options) : root_(temp_.path() / "world") {
    std::vector<std::string> args{root_.string()};
    args.insert(args.end(), options.begin(), options.end());
    Result made = vxsim_test::run(kMaker, args);
    if (made.status != 0) throw std::runtime_error("vxsim-world failed: " + made.err);
    std::istringstream lines(made.out);
    for (std::string line; std::getline(lines, line);) {
        size_t eq = line.find('=');
        // The split is at the first '=', so values may themselves contain '='. Lines without '='
        // are ignored, and a repeated key keeps its last value.
        if (eq != std::string::npos) vars_[line.substr(0, eq)] = line.substr(eq + 1);
    }
}

namespace {

// "   Key:     value" -> key and value, as a listing reader would take them.
bool split_line(const std::string& line, std::string& key, std::string& value) {
    // The key ends at the first colon, so "   Mount Point:   /a/b:c" gives the key "Mount Point"
    // and the value "/a/b:c".
    size_t colon = line.find(':');
    if (colon == std::string::npos) return false;
    auto trim = [](std::string s) {
        size_t b = s.find_first_not_of(' ');
        if (b == std::string::npos) return std::string();
        // Only spaces are trimmed; tabs and other whitespace stay part of the key.
        return s.substr(b, s.find_last_not_of(' ') - b + 1);
    };
    key = trim(line.substr(0, colon));
    // A value runs to the end of its line: a volume's name may end in spaces.
    const size_t start = line.find_first_not_of(' ', colon + 1);
    value = start == std::string::npos ? std::string() : line.substr(start);
    return true;
}

}  // namespace

std::string SimWorld::info(const std::string& devid, const std::string& key) const {
    std::istringstream lines(read_text(root_ / "info" / devid));
    std::string k, v;
    for (std::string line; std::getline(lines, line);)
        if (split_line(line, k, v) && k == key) return v;
    return {};
}

// This tells a key that is present with an empty value apart from a key that is absent, which info
// cannot do.
bool SimWorld::has_key(const std::string& devid, const std::string& key) const {
    std::istringstream lines(read_text(root_ / "info" / devid));
    std::string k, v;
    for (std::string line; std::getline(lines, line);)
        if (split_line(line, k, v) && k == key) return true;
    return false;
}

std::vector<std::string> SimWorld::calls() const {
    std::vector<std::string> result;
    std::istringstream lines(read_text(root_ / "calls.log"));
    for (std::string line; std::getline(lines, line);) result.push_back(line);
    return result;
}

void SimWorld::write_rules(const std::string& text) const {
    // Replaces the world's "fail" file with the given text.
    write_text(root_ / "fail", text);
}

}  // namespace vxsim_test
