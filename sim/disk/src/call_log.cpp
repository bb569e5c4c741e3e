#include "call_log.h"

#include <signal.h>
#include <unistd.h>
#include <csignal>

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "files.h"
#include "sim_error.h"

namespace vxsim {

namespace {

std::string escape_field(const std::string& field) {
    std::string out;
    for (char c : field) {
        switch (c) {
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::vector<std::string> split(const std::string& text, char sep) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t at = text.find(sep, start);
        parts.push_back(
            text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return parts;
        start = at + 1;
    }
}

bool parse_number(const std::string& text, long long& out) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
    out = std::strtoll(text.c_str(), nullptr, 10);
    return true;
}

bool rule_matches(const std::string& match, const Call& call, long long number) {
    if (!match.empty() && match[0] == '@') {
        long long wanted = 0;
        return parse_number(match.substr(1), wanted) && wanted == number;
    }
    // Field by field: "diskutil\tmount" matches every mount, but "bless"
    // does not match a stand-in called "blessx".
    std::vector<std::string> fields = split(match, '\t');
    if (fields.size() > call.size()) return false;
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i] != escape_field(call[i])) return false;
    return true;
}

// A tool that takes its time: waits until the world holds `name` (checked every
// 10 ms, for at most 60 seconds), then goes on with its work.
void wait_for(const World& world, const std::string& name) {
    const fs::path go = world.root() / name;
    for (int i = 0; i < 6000 && !exists_no_follow(go); ++i) ::usleep(10000);
}

// Where a call whose caller was killed says that it has done its work.
fs::path caller_killed_marker;

void mark_caller_killed() {
    try {
        write_file(caller_killed_marker, "");
    } catch (const SimError&) {
    }
}

// Kills the caller by SIGKILL, as a cut of the run would, and waits until it
// is gone (this process then belongs to another parent). The call then does
// its work as usual, into pipes that nobody reads any more, and when it ends
// it leaves WORLD/caller-killed behind.
void kill_caller(const World& world) {
    const pid_t caller = ::getppid();
    std::signal(SIGPIPE, SIG_IGN);
    ::kill(caller, SIGKILL);
    for (int i = 0; i < 60000 && ::getppid() == caller; ++i) ::usleep(1000);
    caller_killed_marker = world.root() / "caller-killed";
    std::atexit(mark_caller_killed);
}

// Where a held call waits and says that it has done its work.
fs::path held_marker, held_until;

void hold_at_exit() {
    try {
        write_file(held_marker, "");
    } catch (const SimError&) {
    }
    for (int i = 0; i < 6000 && !exists_no_follow(held_until); ++i) ::usleep(10000);
}

// A tool slow to finish: it does its work, then leaves WORLD/held behind and
// waits until the world holds `name` (at most 60 seconds) before it exits.
void hold(const World& world, const std::string& name) {
    held_marker = world.root() / "held";
    held_until = world.root() / name;
    std::atexit(hold_at_exit);
}

[[noreturn]] void act(const std::string& action, const Call& call, const std::string& where) {
    long long value = 0;
    if (action.rfind("exit ", 0) == 0 && parse_number(action.substr(5), value) && value < 256) {
        std::cout << call[0] << ": simulated failure" << std::endl;
        std::cerr << call[0] << ": injected failure (" << where << "): exit " << value << std::endl;
        std::exit(static_cast<int>(value));
    }
    if (action.rfind("signal ", 0) == 0 && parse_number(action.substr(7), value) && value > 0 &&
        value < NSIG) {
        int sig = static_cast<int>(value);
        std::signal(sig, SIG_DFL);
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, sig);
        sigprocmask(SIG_UNBLOCK, &set, nullptr);
        std::raise(sig);
        // A signal whose default is to be ignored (SIGCHLD, SIGURG...) lands here.
        _exit(128 + sig);
    }
    throw SimError("bad action \"" + action + "\" in " + where, 2);
}

}  // namespace

std::string call_line(const Call& call) {
    std::string line;
    for (size_t i = 0; i < call.size(); ++i) {
        if (i > 0) line += '\t';
        line += escape_field(call[i]);
    }
    return line;
}

long long log_call(const World& world, const Call& call) {
    long long end = append_line(world.calls_log(), call_line(call) + "\n");
    std::optional<std::string> text = read_file(world.calls_log());
    long long number = 0;
    if (text) {
        size_t upto = std::min(text->size(), static_cast<size_t>(end));
        for (size_t i = 0; i < upto; ++i)
            if ((*text)[i] == '\n') ++number;
    }
    return number;
}

void apply_fail_rules(const World& world, const Call& call, long long number) {
    std::optional<std::string> text = read_file(world.fail_rules());
    if (!text) return;
    std::vector<std::string> lines = split(*text, '\n');
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string line = lines[i];
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        std::string where = world.fail_rules().string() + " line " + std::to_string(i + 1);
        size_t tab = line.rfind('\t');
        if (tab == std::string::npos) throw SimError("rule without a TAB in " + where, 2);
        if (!rule_matches(line.substr(0, tab), call, number)) continue;
        const std::string action = line.substr(tab + 1);
        if (action == "kill-caller") return kill_caller(world);
        if (action.rfind("wait ", 0) == 0 && action.size() > 5 &&
            action.find('/') == std::string::npos) {
            wait_for(world, action.substr(5));
            return;
        }
        if (action.rfind("hold ", 0) == 0 && action.size() > 5 &&
            action.find('/') == std::string::npos) {
            hold(world, action.substr(5));
            return;
        }
        act(action, call, where);
    }
}

}  // namespace vxsim
