// Existence tests answered from a look at the folder once per tick: whatever
// happens to a folder between two ticks must show at the second, and what
// the monitor itself does during a tick at once. The clock runs an hour
// ahead, so that every folder counts as settled and answers come from what
// the cache learnt wherever it may.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "existence_cache.h"
#include "monitor_fixture.h"

namespace vx::test {
namespace {

namespace fs = std::filesystem;

timespec anHourAhead() {
    timespec now = systemWallClock();
    now.tv_sec += 3600;
    return now;
}

class ExistenceCacheTest : public ::testing::Test {
  protected:
    bool inTick(const std::string& path) {
        cache.beginTick();
        const bool found = cache.exists(path);
        cache.endTick();
        return found;
    }
    // Time passes between two ticks: more than one tick of the file clock.
    static void nextTick() { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }
    void make(const std::string& path) const { write(path, "x"); }
    static void write(const std::string& path, const std::string& text) {
        std::ofstream(path) << text;
    }

    TempFolder root;
    std::string dir = root.path() + "/work";
    std::string file = dir + "/daily.chk";
    ExistenceCache cache{anHourAhead};
};

struct Change {
    const char* name;
    std::function<void(const std::string& dir, const std::string& file)> before;
    std::function<void(const std::string& dir, const std::string& file)> change;
};

TEST_F(ExistenceCacheTest, ChangesBetweenTicksShow) {
    const auto create = [](const std::string&, const std::string& f) { std::ofstream(f) << "x"; };
    const auto nothing = [](const std::string&, const std::string&) {};
    const std::vector<Change> changes = {
        {"created", nothing, create},
        {"removed", create, [](auto&, auto& f) { fs::remove(f); }},
        {"renamedInto", nothing,
         [](auto& d, auto& f) {
             std::ofstream(d + "/other") << "x";
             fs::rename(d + "/other", f);
         }},
        {"renamedAway", create, [](auto& d, auto& f) { fs::rename(f, d + "/other"); }},
        {"linkRetargetedToNothing",
         [](auto& d, auto& f) {
             std::ofstream(d + "/target") << "x";
             fs::create_symlink(d + "/target", f);
         },
         [](auto& d, auto&) { fs::remove(d + "/target"); }},
        {"danglingLinkTargetAppears", [](auto& d, auto& f) { fs::create_symlink(d + "/t2", f); },
         [](auto& d, auto&) { std::ofstream(d + "/t2") << "x"; }},
        {"folderReplaced", create,
         [](auto& d, auto&) {
             fs::rename(d, d + ".old");
             fs::create_directory(d);
         }},
        {"folderRemoved", create, [](auto& d, auto&) { fs::remove_all(d); }},
        {"folderMadeAFile", nothing,
         [](auto& d, auto&) {
             fs::remove_all(d);
             std::ofstream(d) << "x";
         }},
    };
    for (const Change& c : changes) {
        fs::remove_all(dir);
        fs::remove_all(dir + ".old");
        fs::create_directory(dir);
        c.before(dir, file);
        nextTick();
        EXPECT_EQ(inTick(file), fs::exists(file)) << c.name << ", before";
        EXPECT_EQ(inTick(file), fs::exists(file)) << c.name << ", before, second look";
        nextTick();
        c.change(dir, file);
        EXPECT_EQ(inTick(file), fs::exists(file)) << c.name << ", after";
    }
}

TEST_F(ExistenceCacheTest, OwnChangesShowWithinTheTick) {
    fs::create_directory(dir);
    nextTick();
    cache.beginTick();
    EXPECT_FALSE(cache.exists(file));
    make(file);
    cache.changed(file);
    EXPECT_TRUE(cache.exists(file));
    fs::remove(file);
    cache.changed(file);
    EXPECT_FALSE(cache.exists(file));
    cache.endTick();
}

TEST_F(ExistenceCacheTest, OutsideATickEveryTestLooks) {
    fs::create_directory(dir);
    EXPECT_FALSE(cache.exists(file));
    make(file);
    EXPECT_TRUE(cache.exists(file));
}

}  // namespace
}  // namespace vx::test
