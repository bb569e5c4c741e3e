// vxsim: stand-ins for the platform's disk tools. What it is depends on the
// name it was started by (diskutil, bless, chflags, cp, vxsim-world), or on
// its first argument when started as "vxsim".
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <string>

#include "call_log.h"
#include "sim_error.h"
#include "tools.h"

namespace {

using namespace vxsim;

int usage() {
    std::cerr
        << "usage: vxsim diskutil|bless|chflags|cp <arguments>   (VXSIM_WORLD names the world)\n"
           "       vxsim world <folder> [options]               (also as vxsim-world)\n";
    return 2;
}

// With VXSIM_CPU_LOG naming a file, each tool appends "NAME MICROSECONDS" of
// its own CPU time at exit, so that a caller's figure can leave it out.
std::string cpu_log_name;

void report_cpu() {
    const char* path = std::getenv("VXSIM_CPU_LOG");
    rusage usage{};
    if (!path || ::getrusage(RUSAGE_SELF, &usage) != 0) return;
    const long long us = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000LL +
                         usage.ru_utime.tv_usec + usage.ru_stime.tv_usec;
    const std::string line = cpu_log_name + " " + std::to_string(us) + "\n";
    const int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return;
    [[maybe_unused]] const ssize_t written = ::write(fd, line.data(), line.size());
    ::close(fd);
}

int run_tool(const std::string& name, const Args& args) {
    if (std::getenv("VXSIM_CPU_LOG")) {
        cpu_log_name = name;
        std::atexit(report_cpu);
    }
    const World world = World::from_environment();
    Call call{name};
    call.insert(call.end(), args.begin(), args.end());
    long long number = log_call(world, call);
    apply_fail_rules(world, call, number);
    if (name == "diskutil") return diskutil_main(world, args);
    if (name == "bless") return bless_main(world, args);
    if (name == "chflags") return chflags_main(args);
    return cp_main(args);
}

}  // namespace

int main(int argc, char** argv) {
    std::string name = argc > 0 ? argv[0] : "vxsim";
    if (size_t slash = name.rfind('/'); slash != std::string::npos) name.erase(0, slash + 1);
    Args args(argv + (argc > 0 ? 1 : 0), argv + argc);
    if (name == "vxsim") {
        if (args.empty()) return usage();
        name = args.front();
        args.erase(args.begin());
    }
    if (name == "world") name = "vxsim-world";
    if (name != "diskutil" && name != "bless" && name != "chflags" && name != "cp" &&
        name != "vxsim-world")
        return usage();

    try {
        if (name == "vxsim-world") return world_main(args);
        return run_tool(name, args);
    } catch (const SimError& e) {
        std::cout.flush();
        // The platform's disk utility prints its messages bare; the others
        // name themselves.
        std::cerr << (name == "diskutil" ? "" : name + ": ") << e.what() << std::endl;
        return e.status();
    } catch (const std::exception& e) {
        std::cout.flush();
        std::cerr << name << ": " << e.what() << std::endl;
        return 1;
    }
}
