/*
 * Checks the call log and the fail rules that every simulated tool shares. Each test builds a
 * fresh world through SimWorld, runs tools in it, then reads calls.log or the listings. The
 * parameterised suite writes a rules file before two diskutil calls, and then checks only the
 * second call's exit status, signal and effect on the disk3s2 listing.
 */
#include <gtest/gtest.h>

#include <csignal>

#include "sim_harness.h"

namespace vxsim_test {
namespace {

// Each call adds one line: the tool's name, then its arguments, joined by tabs. A tab inside an
// argument is written as backslash-t, so the line still splits into the real fields.
TEST(CallLog, OneTabSeparatedLinePerCallOfEveryStandIn) {
    SimWorld world;
    const std::string dest = world.var("destination");
    world.run(kDiskutil, {"info", dest});
    world.run(kDiskutil, {"info", "disk9"});  // failing calls are logged too
    world.run(kChflags, {"-R", "nouchg", dest});
    world.run(kCp, {"-pfR", dest + "/Users/", dest + "/Users"});
    world.run(kBless,
              {"--folder", dest + "/System/Library/CoreServices", "--bootefi", "--verbose"});
    world.run(kDiskutil, {"info", "a\tb"});
    EXPECT_EQ(world.calls(),
              (std::vector<std::string>{
                  "diskutil\tinfo\t" + dest,
                  "diskutil\tinfo\tdisk9",
                  "chflags\t-R\tnouchg\t" + dest,
                  "cp\t-pfR\t" + dest + "/Users/\t" + dest + "/Users",
                  "bless\t--folder\t" + dest + "/System/Library/CoreServices\t--bootefi\t--verbose",
                  "diskutil\tinfo\ta\\tb",
              }));
}

// The free run() sets no world. Every tool exits with status 2 and names the variable. The last
// call shows that a relative world path is refused in the same way.
TEST(CallLog, WithoutWorldEveryStandInRefusesToRun) {
    for (const fs::path& tool : {kDiskutil, kBless, kChflags, kCp}) {
        Result r = run(tool, {"info", "disk1s1"});
        EXPECT_EQ(r.status, 2) << tool;
        EXPECT_NE(r.err.find("VXSIM_WORLD"), std::string::npos);
    }
    EXPECT_EQ(run(kDiskutil, {"info", "disk1s1"}, "relative/world").status, 2);
}

struct RuleCase {
    const char* name;
    std::string rules;
    // With a signal, status is -1 and signal holds the signal's number; otherwise signal is 0.
    int status;  // expected exit status of the mount call, -1 for a signal
    int signal;
};

class FailRules : public testing::TestWithParam<RuleCase> {};

// gtest uses this to print a parameter, so a failure shows only the case's name.
void PrintTo(const RuleCase& c, std::ostream* os) {
    *os << c.name;
}

// The rules decide the second call, "diskutil mount disk3s2", whose work
// shows in the listing; the first one (an info) only counts.
TEST_P(FailRules, DecideTheSecondCall) {
    SimWorld world;
    world.write_rules(GetParam().rules);
    world.run(kDiskutil, {"info", "disk3s1"});
    Result mount = world.run(kDiskutil, {"mount", "disk3s2"});
    EXPECT_EQ(mount.status, GetParam().status) << mount.err;
    EXPECT_EQ(mount.signal, GetParam().signal);
    const bool failed = GetParam().status != 0;
    // A signal (status -1) counts as a failure as well, so the volume must stay unmounted.
    EXPECT_EQ(world.info("disk3s2", "Mounted"), failed ? "No" : "Yes");
    // Only an exit status makes the call print to both streams; a killed call need not.
    if (GetParam().status > 0) {
        EXPECT_NE(mount.out, "");
        EXPECT_NE(mount.err, "");
    }
    // Even the call that is killed or told to fail appears in the log.
    EXPECT_EQ(world.calls().size(), 2u);  // logged before the rule applies
}

// Each rule line holds tab-separated match fields and then an action. "@N" matches the Nth call.
// Other fields match the call's leading fields whole, so "disk3s" does not match "disk3s2" and
// "disk" does not match "diskutil". A line starting with "#" is a comment even when it has a tab.
INSTANTIATE_TEST_SUITE_P(
    Cases, FailRules,
    testing::Values(
        RuleCase{"NthCall", "@2\texit 1\n", 1, 0},
        RuleCase{"NthCallOther", "@1\texit 1\n@3\texit 1\n", 0, 0},
        RuleCase{"WholeCallPrefix", "diskutil\tmount\tdisk3s2\texit 7\n", 7, 0},
        RuleCase{"ToolPrefix", "diskutil\tmount\tsignal 9\n", -1, SIGKILL},
        RuleCase{"CatchableSignal", "diskutil\tsignal 15\n", -1, SIGTERM},
        RuleCase{"PrefixIsFieldWise", "diskutil\tmount\tdisk3s\texit 1\ndisk\texit 1\n", 0, 0},
        RuleCase{"OtherArgument", "diskutil\tmount\tdisk3s3\texit 1\n", 0, 0},
        RuleCase{"FirstMatchWins", "# comment\texit 9\n@2\texit 4\ndiskutil\texit 5\n", 4, 0},
        // The world already holds the file waited for: the call does its work,
        // and no later rule applies to it.
        RuleCase{"WaitThenWork", "diskutil\tmount\twait calls.log\ndiskutil\texit 5\n", 0, 0},
        RuleCase{"WorkThenHold", "diskutil\tmount\thold calls.log\ndiskutil\texit 5\n", 0, 0},
        RuleCase{"CommentsAndCrLf", "# diskutil\texit 3\r\n\r\ndiskutil\tmount\texit 3\r\n", 3, 0}),
    [](const testing::TestParamInfo<RuleCase>& param) { return std::string(param.param.name); });

// An action the rules file does not know stops the call with status 2, and the message names the
// action.
TEST(FailRulesFile, BadRuleIsAnErrorNotSilence) {
    SimWorld world;
    world.write_rules("bless\tvanish\n");
    Result r = world.run(kBless, {"--folder", "/", "--bootefi"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("vanish"), std::string::npos);
}

}  // namespace
}  // namespace vxsim_test
