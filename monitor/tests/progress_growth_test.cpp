// The progress log read in proportion to what changed, held to the pipeline
// on the same bytes after every piece a growing log receives, and when the
// log is cut, replaced or written over by a new run.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <random>

#include "monitor_fixture.h"
#include "progress_log.h"
#include "progress_logs.h"

namespace vx::test {
namespace {

// The reader's clock: the real one, or one far enough ahead that every file
// looks settled and an unchanged log is answered from memory.
struct ClockCase {
    const char* name;
    time_t secondsAhead;
};

class ProgressGrowth : public ::testing::TestWithParam<ClockCase> {
  protected:
    void SetUp() override {
        if (!pipelineToolsPresent()) GTEST_SKIP() << "tac, sed, grep or awk missing";
    }
    void append(std::string_view bytes) const {
        std::ofstream(path, std::ios::binary | std::ios::app).write(bytes.data(), bytes.size());
    }
    void replace(std::string_view bytes) const {
        const std::string fresh = path + ".new";
        std::ofstream(fresh, std::ios::binary).write(bytes.data(), bytes.size());
        std::rename(fresh.c_str(), path.c_str());
    }
    void expectSameAsPipeline(const std::string& what) {
        EXPECT_EQ(reader.answer(path).value_or("(no log)"), pipelineOutput(path)) << what;
    }

    TempFolder folder;
    std::string path = folder.path() + "/temp.log";
    ProgressLog reader{[ahead = GetParam().secondsAhead] {
        timespec now = systemWallClock();
        now.tv_sec += ahead;
        return now;
    }};
};

// Where to cut a log: mostly around line ends, where the tricky cases are.
std::vector<std::size_t> cutPoints(const std::string& log, std::mt19937& random) {
    std::vector<std::size_t> lineEnds;
    for (std::size_t at = log.find('\n'); at != std::string::npos; at = log.find('\n', at + 1))
        lineEnds.push_back(at);
    std::vector<std::size_t> cuts;
    const auto pick = [&random](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
    };
    for (int i = 0; i < 6 && !log.empty(); ++i) {
        if (!lineEnds.empty() && pick(3) != 0) {
            const std::size_t near = lineEnds[pick(lineEnds.size())] + pick(4);
            cuts.push_back(std::min(log.size(), near > 0 ? near - 1 : 0));
        } else {
            cuts.push_back(pick(log.size() + 1));
        }
    }
    cuts.push_back(log.size());
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    return cuts;
}

TEST_P(ProgressGrowth, GeneratedLogsInRandomPieces) {
    std::mt19937 random(20260306);
    replace("");
    for (int round = 0; round < 12; ++round) {
        const std::string log = generatedLog(random);
        const std::string what = "round " + std::to_string(round);
        switch (random() % 4) {
            case 0:
                replace("");
                expectSameAsPipeline(what + ", replaced");
                break;
            case 1:
                if (::truncate(path.c_str(), static_cast<off_t>(random() % 200)) != 0)
                    FAIL() << "truncate";
                expectSameAsPipeline(what + ", cut");
                break;
            default:
                break;  // the new log goes on after the old one
        }
        std::size_t done = 0;
        for (const std::size_t cut : cutPoints(log, random)) {
            append(std::string_view(log).substr(done, cut - done));
            done = cut;
            expectSameAsPipeline(what + ", first " + std::to_string(cut) + " bytes");
            if (random() % 4 == 0) expectSameAsPipeline(what + ", unchanged");
        }
    }
}

struct GrowthCase {
    const char* name;
    std::vector<const char*> pieces;
};

TEST_P(ProgressGrowth, PiecesThatChangeTheAnswer) {
    const std::vector<GrowthCase> cases = {
        {"lineEndAlone", {"\r (to-chk=5/10)", "\n", "f", "\n"}},
        {"headerInPieces", {"\r (to-chk=5/10)\n", "--- Backup", " Item B ---", "\n"}},
        {"headerAsUnfinishedLine", {"f\n\r (to-chk=1/2)\n", "--- Backup Item B ---"}},
        {"reportInPieces", {"--- Backup Item A ---\n", "\r 1 (xfr#1, to", "-chk=3/9)", "\n"}},
        {"unfinishedGluedToReport", {"\r (to-chk=1/2)\nf\n", "\r", " (to-chk=0/2)"}},
        {"unfinishedGluedToHeader", {"\r (to-chk=1/2)\n--- Backup Item A ---\n", "-", "x\n"}},
        {"newItemHidesOldReports", {"\r (to-chk=4/9)\n", "--- Backup Item B ---\n", "g\n"}},
    };
    for (const GrowthCase& c : cases) {
        replace("");
        for (const char* piece : c.pieces) {
            append(piece);
            expectSameAsPipeline(std::string(c.name) + " after \"" + piece + "\"");
        }
    }
}

// A new run writes its log over the old one in place; by the next look it
// is longer than the old one was, with no report past the old end.
TEST_P(ProgressGrowth, NewRunWritesOverTheOldLog) {
    TempFolder engineRoot;
    vxsim::Engine engine(engineRoot.path());
    path = engine.workFile("temp.log");
    engine.startRun("daily");
    engine.beginItem("Macintosh HD", 1, 1);
    for (long file = 1; file <= 3; ++file)
        engine.transferFile("a" + std::to_string(file), 3 - file, 3);
    expectSameAsPipeline("first run");
    engine.startRun("daily");
    engine.beginItem("Data", 1, 1);
    engine.beginFile("Users/demo/" + std::string(600, 'x'));
    expectSameAsPipeline("second run");
}

TEST_P(ProgressGrowth, MissingUnreadableAndSpecialLogs) {
    EXPECT_EQ(reader.answer(path), std::nullopt) << "missing";
    ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
    EXPECT_EQ(reader.answer(path), "") << "a folder";
    ASSERT_EQ(::rmdir(path.c_str()), 0);
    ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
    EXPECT_EQ(reader.answer(path), "") << "a FIFO, not waited on";
    ASSERT_EQ(::unlink(path.c_str()), 0);
    ASSERT_EQ(::symlink((folder.path() + "/nowhere").c_str(), path.c_str()), 0);
    EXPECT_EQ(reader.answer(path), std::nullopt) << "a dangling link";
}

INSTANTIATE_TEST_SUITE_P(Clocks, ProgressGrowth,
                         ::testing::Values(ClockCase{"realClock", 0},
                                           ClockCase{"everyFileSettled", 3600}),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace vx::test
