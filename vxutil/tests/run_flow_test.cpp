// The command line and the run flow through the real binary.
#include <gtest/gtest.h>

#include "e2e_fixture.h"

namespace e2e {
namespace {

using Calls = std::vector<std::string>;

// SetUp runs World::SetUp and then make_world, so each test starts from a freshly built world that
// it may alter with set_key or fail before the tool runs.
class RunFlow : public World {
  protected:
    void SetUp() override {
        World::SetUp();
        make_world();
    }
    // Builds the entry that calls() records for one info request: the program and its arguments
    // joined with " | ". Tests pass the volume in the same form the tool was given it.
    std::string info(const std::string& volume) const { return "diskutil | info | " + volume; }
};

TEST_F(RunFlow, VersionSwitchWorksFromAnyLocationAndOnlyAlone) {
    // A copy of the installed binary placed outside the installation folder. The version switch
    // must still answer from here, while every other argument list is refused.
    const fs::path elsewhere = tmp / "elsewhere" / "vxutil";
    fs::create_directories(elsewhere.parent_path());
    fs::copy_file(installed_tool, elsewhere);
    // Only the start of standard output is compared, because the version text goes on past its
    // first line.
    struct Case {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {{"-v"}, "vxutil v1.1.1\n"},
        {{"--version"}, "vxutil v1.1.1\n"},
        {{"-V"}, "vxutil: Permission denied\n"},
        {{"-version"}, "vxutil: Permission denied\n"},
        {{"-v", "x"}, "vxutil: Permission denied\n"},
    };
    // Every case exits with status 1 and writes nothing to standard error. Only "-v" or
    // "--version" given alone prints the version; look-alikes, or the switch followed by another
    // argument, fall through to the location refusal.
    for (const auto& c : cases) {
        const ToolRun r = run(c.args, elsewhere);
        EXPECT_EQ(r.status, 1) << c.args[0];
        EXPECT_EQ(r.out.substr(0, c.out.size()), c.out) << c.args[0];
        EXPECT_EQ(r.err, "");
    }
    const ToolRun v = run({"-v"}, elsewhere);
    EXPECT_EQ(std::count(v.out.begin(), v.out.end(), '\n'), 2) << v.out;
    EXPECT_NE(v.out.find("Copyright"), std::string::npos);
}

TEST_F(RunFlow, RunsOnlyFromTheInstallationFolder) {
    // Laid out like a resource folder but inside a different bundle, so the location check must
    // refuse it.
    const fs::path elsewhere = tmp / "Library/PreferencePanes/Other.prefPane/Contents/Resources/vx";
    // Contains the installation folder's path with extra folders both before and after it, so the
    // location check accepts it.
    const fs::path deeper = tmp /
                            "Users/me/Library/PreferencePanes/Vorlix.prefPane/Contents/"
                            "Resources/bin/vxutil";
    for (const auto& p : {elsewhere, deeper}) {
        fs::create_directories(p.parent_path());
        fs::copy_file(installed_tool, p);
    }
    // The location is checked before the arguments are counted, so every argument list is refused
    // with the same message, even the correct two.
    for (const auto& args :
         std::vector<std::vector<std::string>>{{}, {"a"}, {source, destination}, {"a", "b", "c"}}) {
        const ToolRun r = run(args, elsewhere);
        EXPECT_EQ(r.out, "vxutil: Permission denied\n");
        EXPECT_EQ(r.status, 1);
    }
    // Anything before or after the installation folder passes.
    const ToolRun r = run({"a"}, deeper);
    // A single argument gets past the location check and then fails the count. This shows the
    // check passed, and calls() stays empty because no program ran.
    EXPECT_EQ(r.out, "vxutil: Wrong number of arguments\n");
    EXPECT_EQ(calls(), Calls{});
}

TEST_F(RunFlow, WrongNumberOfArgumentsRunsNothing) {
    // Zero, one and three arguments all get the same message on standard output and status 1.
    for (const auto& args :
         std::vector<std::vector<std::string>>{{}, {source}, {source, destination, "extra"}}) {
        const ToolRun r = run(args);
        EXPECT_EQ(r.out, "vxutil: Wrong number of arguments\n");
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 1);
    }
    EXPECT_EQ(calls(), Calls{});
}

TEST_F(RunFlow, AnArgumentThatIsNotUtf8IsAFatalStopNamingIt) {
    // A lone 0xFF byte can never appear in UTF-8. The tool stops with 101 before any call, and its
    // error quotes the argument with that byte shown as \xFF.
    const ToolRun r = run({source, "/Volumes/Back\xFFup"});
    EXPECT_EQ(r.status, 101);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("\"/Volumes/Back\\xFFup\""), std::string::npos) << r.err;
    EXPECT_EQ(calls(), Calls{});
}

// The startup disk is recognised by device and inode, however it is spelled.
TEST_F(RunFlow, DestinationRootIsRefusedAfterTheSourceIsDescribed) {
    // One spelling below reaches / through a link and the others through "//", "." and "..". The
    // error repeats the spelling as given, not a resolved path.
    fs::create_directory_symlink("/", tmp / "root-link");
    for (const std::string& given : {std::string("/"), std::string("//"), std::string("/./"),
                                     std::string("/tmp/.."), (tmp / "root-link").string()}) {
        // The calls are cleared for each spelling, so the recorded list holds only this run. It
        // has exactly one info request, for the source; the destination is never described.
        clear_calls();
        const ToolRun r = run({source, given});
        EXPECT_EQ(r.status, 101) << given;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "vxutil: Refusing to use the startup disk \"" + given +
                             "\" as the destination volume\n");
        EXPECT_EQ(calls(), Calls{info("W/Volumes/Macintosh HD")});
    }
}

TEST_F(RunFlow, FileSystemChecks) {
    struct Case {
        const char* what;
        // Each case sets the personality of both volumes and the status, output and error it
        // expects.
        std::string source_fs, destination_fs;  // "-" drops the key
        int status;
        std::string out, err;
    } cases[] = {
        {"source not APFS", "Journaled HFS+", "APFS", 1, "vxutil: Source volume must be APFS\n",
         ""},
        {"neither APFS", "HFS+", "ExFAT", 1, "vxutil: Source volume must be APFS\n", ""},
        {"lower case only", "apfs", "APFS", 1, "vxutil: Source volume must be APFS\n", ""},
        {"destination not APFS", "APFS", "HFS+", 1, "vxutil: Destination volume must be APFS\n",
         ""},
        {"source personality missing", "-", "HFS+", 101, "",
         "vxutil: Unable to determine file system type\n"},
        {"destination personality missing", "APFS", "-", 101, "",
         "vxutil: Unable to determine file system type\n"},
    };
    // The cases show that the source is judged first ("neither APFS" names the source), that the
    // match is case-sensitive, and that a missing personality is a fatal stop (101) rather than a
    // refusal (1).
    for (const auto& c : cases) {
        clear_calls();
        // disk1s1 describes the source and disk3s1 the destination. A value of "-" passes true,
        // which removes the key from the listing.
        set_key("disk1s1", "File System Personality", c.source_fs, c.source_fs == "-");
        set_key("disk3s1", "File System Personality", c.destination_fs, c.destination_fs == "-");
        const ToolRun r = run_normally();
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_EQ(r.out, c.out) << c.what;
        EXPECT_EQ(r.err, c.err) << c.what;
        // Both volumes are described before either is judged.
        EXPECT_EQ(calls(), (Calls{info(w(source)), info(w(destination))})) << c.what;
    }
}

TEST_F(RunFlow, MissingVolumeUuids) {
    set_key("disk1s1", "Volume UUID", "", true);
    ToolRun r = run_normally();
    EXPECT_EQ(r.err, "vxutil: Unable to get source volume UUID\n");
    EXPECT_EQ(r.status, 101);
    // Rebuilds the world so that the source UUID removed above is back before the destination's is
    // dropped.
    make_world();
    set_key("disk3s1", "Volume UUID", "", true);
    r = run_normally();
    EXPECT_EQ(r.err, "vxutil: Unable to get destination volume UUID\n");
    EXPECT_EQ(r.status, 101);
}

TEST_F(RunFlow, AFailingInfoOfTheSourceEndsInTheFileSystemStop) {
    // The source's info call exits 1. The failure is reported on standard output, the destination
    // is still described, and the run then stops because the source has no file system type.
    fail("diskutil\tinfo\t" + source + "\texit 1");
    const ToolRun r = run_normally();
    EXPECT_EQ(r.out, "vxutil: diskutil command failed\n");
    EXPECT_EQ(r.err, "vxutil: Unable to determine file system type\n");
    EXPECT_EQ(r.status, 101);
    EXPECT_EQ(calls(), (Calls{info(w(source)), info(w(destination))}));
}

TEST_F(RunFlow, AnAPFSPersonalityAnywhereInTheValuePasses) {
    // APFS is searched for within the value, so a personality with words in front of it still
    // passes with status 0.
    set_key("disk1s1", "File System Personality", "Case-sensitive APFS");
    const ToolRun r = run_normally();
    EXPECT_EQ(r.status, 0) << r.out << r.err;
}

}  // namespace
}  // namespace e2e
