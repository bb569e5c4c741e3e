// The reader held to the pipeline on logs that rsync itself writes, through
// the engine's real copies: many small files in nested folders (rsync still
// building its file list: "ir-chk"), a large file copied slowly (a long
// unfinished line of "\r"-separated updates), several items with their
// headers. Each log is compared while rsync writes it, after every growth
// seen, and then again grown from its bytes in small pieces.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <random>
#include <thread>

#include "monitor_fixture.h"
#include "progress_log.h"
#include "progress_logs.h"
#include "sample_folder.h"
#include "transfer.h"

namespace vx::test {
namespace {

class RsyncLogs : public ::testing::Test {
  protected:
    void SetUp() override {
        if (::access(vxsim::kTransferTool, X_OK) != 0)
            GTEST_SKIP() << vxsim::kTransferTool
                         << " is missing (scripts/deps monitor installs it)";
        if (!pipelineToolsPresent()) GTEST_SKIP() << "tac, sed, grep or awk missing";
    }

    void append(std::string_view bytes) const {
        std::ofstream(path, std::ios::binary | std::ios::app).write(bytes.data(), bytes.size());
    }
    void expectSameAsPipeline(const std::string& what) {
        EXPECT_EQ(reader.answer(path).value_or("(no log)"), pipelineOutput(path)) << what;
    }

    // Copies the source with the engine and compares after every growth of
    // its progress log while rsync writes it; returns the whole log.
    std::string followCopy(long bwlimitKiB = 0) {
        TempFolder engineRoot;
        const vxsim::Engine engine(engineRoot.path());
        engine.startRun("daily");
        const std::string live = engine.workFile("temp.log");
        const vxsim::CopyPlan plan{source, folder.path() + "/backup", bwlimitKiB};
        std::atomic<bool> done = false;
        vxsim::CopyResult result;
        std::thread copy([&] {
            result = vxsim::copyFolder(engine, plan);
            done = true;
        });
        std::string seen;
        for (bool last = false; !last;) {
            last = done;  // one more look once the copy has ended
            std::ifstream in(live, std::ios::binary);
            const std::string now(std::istreambuf_iterator<char>(in), {});
            if (now.size() > seen.size()) {
                append(std::string_view(now).substr(seen.size()));
                seen = now;
                expectSameAsPipeline("while copying, at " + std::to_string(seen.size()) + " bytes");
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
        copy.join();
        EXPECT_EQ(result.outcome, vxsim::Outcome::Success) << result.errors;
        return seen;
    }

    // The same log grown afresh in pieces ending mostly near line ends,
    // carriage returns and headers, where the tricky cases are.
    void growInPieces(const std::string& log) {
        std::ofstream(path, std::ios::binary | std::ios::trunc);
        std::vector<std::size_t> marks;
        for (std::size_t at = 0; at < log.size(); ++at)
            if (log[at] == '\n' || log[at] == '\r' || log.compare(at, 3, "---") == 0)
                marks.push_back(at);
        std::mt19937 random(20261217);
        const auto pick = [&random](std::size_t n) {
            return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
        };
        std::vector<std::size_t> cuts = {log.size()};
        for (int i = 0; i < 80 && !marks.empty(); ++i)
            cuts.push_back(std::min(log.size(), marks[pick(marks.size())] + pick(3)));
        for (int i = 0; i < 20; ++i) cuts.push_back(pick(log.size() + 1));
        std::sort(cuts.begin(), cuts.end());
        cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
        std::size_t done = 0;
        for (const std::size_t cut : cuts) {
            append(std::string_view(log).substr(done, cut - done));
            done = cut;
            expectSameAsPipeline("grown again, first " + std::to_string(cut) + " bytes");
        }
    }

    TempFolder folder;
    std::string source = folder.path() + "/home";
    std::string path = folder.path() + "/temp.log";
    ProgressLog reader;
};

TEST_F(RsyncLogs, ManySmallFilesInNestedFolders) {
    std::vector<vxsim::SampleFile> files = vxsim::nestedFiles("Projects", 40, 25);
    files.push_back({"Archive/2025/summary.txt", 2000});
    files.push_back({"notes.txt", 300});
    vxsim::writeSampleFiles(source, files);
    const std::string log = followCopy();
    ASSERT_NE(log.find("ir-chk="), std::string::npos) << "rsync built its file list up front";
    ASSERT_NE(log.find("--- Backup Item notes.txt [3/3] ---\n"), std::string::npos);
    growInPieces(log);
}

TEST_F(RsyncLogs, LargeFileCopiedSlowly) {
    vxsim::writeSampleFiles(source, {{"Music/intro.flac", 70000},
                                     {"Videos/holiday.mkv", 3 << 20},
                                     {"Videos/trailer.mkv", 200000}});
    const std::string log = followCopy(1024);
    const std::size_t large = log.find("Videos/holiday.mkv\n");
    ASSERT_NE(large, std::string::npos) << log;
    const std::string line = log.substr(large, log.find('\n', log.find('\r', large)) - large);
    ASSERT_GE(std::count(line.begin(), line.end(), '\r'), 3) << "few updates while copying:\n"
                                                             << line;
    growInPieces(log);
}

}  // namespace
}  // namespace vx::test
