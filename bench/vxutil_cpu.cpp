// vxutil_cpu: vxutil's own CPU time for whole runs against the disk stand-ins.
//
//   vxutil_cpu VXUTIL SIMROOT RUNS
//   vxutil_cpu --start-only PROGRAM ARGS...   what a bare start and exit costs
//
// Each run gets a fresh simulated machine. Two ways to vxutil's own share:
// - wait4 gives the CPU time of the vxutil process together with that of
//   every stand-in it waited for; the stand-ins write their own (getrusage at
//   exit) to $VXSIM_CPU_LOG. The difference still holds what each stand-in
//   spends after writing its figure, on leaving (unmapping its memory): an
//   upper bound.
// - the scheduler's count of the time the vxutil process itself ran
//   (/proc/PID/schedstat), read once it has ended and before it is reaped.
//
// Prints one line per run: "TOTAL_US STANDINS_US TOTAL_LESS_STANDINS_US CALLS OWN_US";
// with --start-only, the own run time in milliseconds of each of ten runs.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

long long micros(const timeval& t) {
    return static_cast<long long>(t.tv_sec) * 1000000 + t.tv_usec;
}

// Runs argv with the extra environment, output into outPath; the exit status,
// the rusage of it and its children, and its own run time.
long long ownMicros = -1;

int run(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv,
        const std::string& outPath, rusage& usage) {
    std::vector<std::string> envStrings(extraEnv);
    for (char** e = environ; *e; ++e) envStrings.emplace_back(*e);
    std::vector<char*> env;
    for (auto& s : envStrings) env.push_back(s.data());
    env.push_back(nullptr);
    std::vector<std::string> argStrings(argv);
    std::vector<char*> args;
    for (auto& s : argStrings) args.push_back(s.data());
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    const int error = ::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) return -1;
    // Ended but not reaped: its own run time can still be read.
    siginfo_t info{};
    while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) < 0) {
    }
    ownMicros = -1;
    std::ifstream schedstat("/proc/" + std::to_string(pid) + "/schedstat");
    long long ns = 0;
    if (schedstat >> ns) ownMicros = ns / 1000;
    int status = 0;
    while (::wait4(pid, &status, 0, &usage) < 0) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string valueOf(const std::string& text, const std::string& key) {
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.starts_with(key + "=")) return line.substr(key.size() + 1);
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 2 && std::string(argv[1]) == "--start-only") {
        for (int n = 0; n < 10; ++n) {
            rusage usage{};
            if (run(std::vector<std::string>(argv + 2, argv + argc), {}, "/dev/null", usage) < 0)
                return 1;
            std::cout << double(ownMicros) / 1000 << "\n";
        }
        return 0;
    }
    if (argc != 4) {
        std::cerr << "usage: vxutil_cpu VXUTIL SIMROOT RUNS\n";
        return 2;
    }
    const std::string simroot = argv[2];
    const int runs = std::atoi(argv[3]);
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/vxutil-cpu-XXXXXX";
    if (!::mkdtemp(folder.data())) return 1;
    // vxutil runs only from inside the preference pane's bundle.
    const std::string bundle =
        folder + "/Library/PreferencePanes/Vorlix.prefPane/Contents/Resources";
    fs::create_directories(bundle);
    fs::copy_file(argv[1], bundle + "/vxutil");
    const std::string cpuLog = folder + "/cpu.log";
    int failures = 0;
    for (int n = 0; n < runs; ++n) {
        const std::string world = folder + "/world" + std::to_string(n);
        rusage usage{};
        if (run({simroot + "/vxsim-world", world}, {}, folder + "/world.out", usage) != 0) {
            std::cerr << "vxutil_cpu: the world maker failed\n";
            return 1;
        }
        std::ifstream worldOut(folder + "/world.out");
        const std::string made((std::istreambuf_iterator<char>(worldOut)), {});
        std::ofstream(cpuLog, std::ios::trunc).close();
        const int status =
            run({bundle + "/vxutil", valueOf(made, "source"), valueOf(made, "destination")},
                {"VXSIM_WORLD=" + world, "VXSIM_CPU_LOG=" + cpuLog}, folder + "/vxutil.out", usage);
        if (status != 0) {
            std::cerr << "vxutil_cpu: vxutil ended with status " << status << " (see " << folder
                      << "/vxutil.out)\n";
            ++failures;
            continue;
        }
        long long standIns = 0;
        int calls = 0;
        std::ifstream log(cpuLog);
        for (std::string tool; log >> tool;) {
            long long us = 0;
            log >> us;
            standIns += us;
            ++calls;
        }
        const long long total = micros(usage.ru_utime) + micros(usage.ru_stime);
        std::cout << total << " " << standIns << " " << total - standIns << " " << calls << " "
                  << ownMicros << "\n";
        fs::remove_all(world);
    }
    if (failures == 0) fs::remove_all(folder);
    return failures == 0 ? 0 : 1;
}
