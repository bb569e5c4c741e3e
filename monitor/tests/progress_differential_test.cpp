// Holds the in-process reader to the shell pipeline it replaces, run here
// with tac in place of "tail -r" and a byte-wise locale, on the tricky logs
// and on generated ones.
#include <fstream>
#include <random>

#include "monitor_fixture.h"
#include "progress_log.h"
#include "progress_logs.h"
#include "progress_reader.h"

namespace vx::test {
namespace {

// Skipped where a pipeline tool is missing; each case writes one log to temp.log in a fresh folder
// and requires the in-process reader to print exactly what the pipeline prints.
class ProgressDifferential : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!pipelineToolsPresent()) GTEST_SKIP() << "tac, sed, grep or awk missing";
    }
    void expectSameAsPipeline(const std::string& log, const std::string& what) {
        // Binary mode writes \r and NUL bytes unchanged, and truncation leaves nothing of the
        // previous case's log behind.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << log;
        EXPECT_EQ(progressPipelineOutput(path), pipelineOutput(path)) << what;
    }
    TempFolder folder;
    std::string path = folder.path() + "/temp.log";
};

TEST_F(ProgressDifferential, TrickyLogs) {
    const std::vector<std::pair<std::string, std::string>> logs = {
        {"unfinished", "\r x (xfr#1, to-chk=5/10)\n\r 3%"},
        {"unfinishedHeader", "\r (to-chk=5/10)\n--- Backup Item B ---"},
        {"unfinishedHeaderAfterFile", "\r (to-chk=1/2)\nf\n--- Backup Item B ---"},
        {"firstParentheses", "\r (a) -chk=1/2)\n"},
        {"extraFields", "\r (xfr#1, to-chk=5/10/15)\n"},
        {"shortestHeader", "\r (to-chk=1/3)\n---Backup Item---\n"},
        {"crlf", "\r (to-chk=2/4)\r\n"},
        {"noNewline", "\r (to-chk=2/4)"},
        {"empty", ""},
    };
    for (const auto& [name, log] : logs) expectSameAsPipeline(log, name);
}

TEST_F(ProgressDifferential, GeneratedLogs) {
    // The fixed seed yields the same 150 logs on every run, so a failure named by its index can be
    // reproduced.
    std::mt19937 random(20260305);
    for (int i = 0; i < 150; ++i)
        expectSameAsPipeline(generatedLog(random), "log " + std::to_string(i));
}

TEST_F(ProgressDifferential, SimulatedEngineRun) {
    TempFolder engineRoot;
    vxsim::Engine engine(engineRoot.path());
    engine.startRun("daily");
    engine.beginItem("Macintosh HD", 1, 2);
    for (long file = 1; file <= 8; ++file) {
        engine.beginFile(std::string("file-") += std::to_string(file));
        engine.partialUpdate(40);
        const std::string log = engine.workFile("temp.log");
        EXPECT_EQ(progressPipelineOutput(log), pipelineOutput(log)) << "during file " << file;
        // endFile(8 - file, 8) makes to-chk count down from 7/8 to 0/8, and both outputs are
        // compared while a file is partly sent and again after it ends.
        engine.endFile(8 - file, 8);
        EXPECT_EQ(progressPipelineOutput(log), pipelineOutput(log)) << "after file " << file;
    }
    engine.beginItem("Data", 2, 2);
    const std::string log = engine.workFile("temp.log");
    // Right after the second item's header nothing is reported, and both sides must print nothing.
    EXPECT_EQ(progressPipelineOutput(log), "");
    EXPECT_EQ(pipelineOutput(log), "");
}

}  // namespace
}  // namespace vx::test

namespace vx::test {
namespace {

TEST_F(ProgressDifferential, LinesUpToTheLongestAReportCanBe) {
    // "(to-chk=7/9)" is 12 bytes and "\r" one more, so padding with kLongestProgressLine - 13
    // spaces gives a line of exactly the longest length.
    const std::string longest = "\r" + std::string(kLongestProgressLine - 13, ' ') + "(to-chk=7/9)";
    ASSERT_EQ(longest.size(), kLongestProgressLine);
    const std::string filler(kLongestProgressLine, 'f');
    for (const std::string& log :
         {"x\n" + longest + "\n", "\r (to-chk=3/8)\n" + filler + "\n" + filler,
          "--- Backup Item A ---\n" + filler + "\n",
          longest.substr(0, 30000) + "\n" + longest.substr(30000, 30000)})
        expectSameAsPipeline(log, std::to_string(log.size()) + " bytes");
}

// grep takes a log with NUL bytes as binary and prints nothing; the reader
// takes them as bytes like any other. They make no difference where the
// search does not reach them.
TEST_F(ProgressDifferential, NulBytes) {
    using namespace std::string_literals;
    // The search does not reach the NUL before the header, so both sides agree on "1 2".
    const std::string beforeTheHeader = "a\0b\n--- Backup Item A ---\n\r (to-chk=1/2)\n"s;
    expectSameAsPipeline(beforeTheHeader, "NUL before the item header");
    EXPECT_EQ(progressPipelineOutput(path), "1 2\n");

    for (const std::string& log :
         {"\r x\0y (xfr#1, to-chk=5/10)\n"s, "\r (xfr#1, to-chk=5/10)\n\0\0\0\n"s}) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << log;
        EXPECT_EQ(pipelineOutput(path), "");
        EXPECT_EQ(progressPipelineOutput(path), "5 10\n");
    }
}

}  // namespace
}  // namespace vx::test
