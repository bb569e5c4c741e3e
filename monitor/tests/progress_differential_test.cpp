// Holds the in-process reader to the shell pipeline it replaces, run here
// with tac in place of "tail -r" and a byte-wise locale, on the tricky logs
// and on generated ones.
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <random>

#include "monitor_fixture.h"
#include "progress_reader.h"

namespace vx::test {
namespace {

std::string pipelineOutput(const std::string& logPath) {
    const std::string command =
        "LC_ALL=C; export LC_ALL; /usr/bin/tac '" + logPath +
        "' | /usr/bin/sed '/^---.*Backup Item.*---$/q' | /usr/bin/grep -m1 '^\r.*-chk=.*)'"
        " | /usr/bin/awk -F'[()]' '{ print $2 }' | /usr/bin/awk -F'[=/]' '{ print $2, $3 }'";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return "(popen failed)";
    std::string out;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    ::pclose(pipe);
    return out;
}

bool pipelineToolsPresent() {
    for (const char* tool : {"/usr/bin/tac", "/usr/bin/sed", "/usr/bin/grep", "/usr/bin/awk"}) {
        if (::access(tool, X_OK) != 0) return false;
    }
    return true;
}

// A log made of the pieces the real ones are made of, and of near misses.
std::string generatedLog(std::mt19937& random) {
    const auto pick = [&random](int n) {
        return static_cast<int>(std::uniform_int_distribution<int>(0, n - 1)(random));
    };
    const auto number = [&] { return std::to_string(pick(3) == 0 ? pick(5) : pick(100000)); };
    std::string log;
    const int lines = pick(40);
    for (int i = 0; i < lines; ++i) {
        switch (pick(16)) {
            case 0:
                log += "--- Backup Item " + number() + " ---";
                break;
            case 1:
                log += "---Backup Item---";
                break;
            case 2:
                log += "-- Backup Item --";
                break;
            case 3:
                log += "--- Backup Item ---\r";
                break;
            case 4:
            case 5:
                log += "\r  1,024 100%  1.00MB/s 0:00:00 (xfr#" + number() +
                       ", to-chk=" + number() + "/" + number() + ")";
                break;
            case 6:
                log += "\r  512  50%  1.00MB/s 0:00:01";
                break;
            case 7:
                log += "\r (ir-chk=" + number() + "/" + number() + "/" + number() + ")";
                break;
            case 8:
                log += "\r (a=b) (c) -chk=" + number() + ")";
                break;
            case 9:
                log += "x\r (to-chk=" + number() + "/" + number() + ")";
                break;
            case 10:
                log += "\r -chk=" + number() + "/" + number();
                break;
            case 11:
                log += "";
                break;
            case 12:
                log += std::string(static_cast<std::size_t>(pick(70000)), "ab(/=)"[pick(6)]);
                break;
            case 13:
                log += "Users/\xe9t\xe9/r\xc3\xa9sum\xc3\xa9.txt";
                break;
            case 14:
                log += "\r=/()\r";
                break;
            default:
                log += "file" + number() + ".txt";
                break;
        }
        if (i + 1 < lines || pick(2) == 0) log += '\n';
    }
    return log;
}

class ProgressDifferential : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!pipelineToolsPresent()) GTEST_SKIP() << "tac, sed, grep or awk missing";
    }
    void expectSameAsPipeline(const std::string& log, const std::string& what) {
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
        engine.endFile(8 - file, 8);
        EXPECT_EQ(progressPipelineOutput(log), pipelineOutput(log)) << "after file " << file;
    }
    engine.beginItem("Data", 2, 2);
    const std::string log = engine.workFile("temp.log");
    EXPECT_EQ(progressPipelineOutput(log), "");
    EXPECT_EQ(pipelineOutput(log), "");
}

}  // namespace
}  // namespace vx::test
