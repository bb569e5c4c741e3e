// The history log's counts against `grep -c SUCCESS` and `wc -l`, for logs
// that grow, get replaced, shrink or are rewritten between two counts.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <random>

#include "history_counter.h"
#include "monitor_fixture.h"

namespace vx {

// Google Test finds this printer by argument-dependent lookup, since it sits in the namespace of
// `HistoryCounts`, and uses it to show both sides of a failed comparison.
void PrintTo(const HistoryCounts& counts, std::ostream* out) {
    *out << "{" << counts.successCount << " SUCCESS, " << counts.lineCount << " lines}";
}

namespace test {
namespace {

// What the shell tools answer for the file's bytes now.
HistoryCounts toolCounts(const std::string& path, const char* locale) {
    // Both tools run in one shell. `grep -c` counts matching lines, so a line holding two matches
    // counts once. `wc -l` counts newline bytes, so a last line without one is not counted.
    // `LC_ALL` picks how grep reads the bytes.
    const std::string command = std::string("LC_ALL=") + locale + " /usr/bin/grep -c SUCCESS '" +
                                path + "'; /usr/bin/wc -l < '" + path + "'";
    FILE* out = ::popen(command.c_str(), "r");
    if (!out) throw std::runtime_error("popen failed");
    unsigned long long successes = 0, lines = 0;
    // The two counts come back as two numbers, grep's then wc's, separated by whitespace.
    const int fields = std::fscanf(out, "%llu %llu", &successes, &lines);
    ::pclose(out);
    if (fields != 2) throw std::runtime_error("no counts from " + command);
    return {successes, lines};
}

void append(const std::string& path, std::string_view bytes) {
    // The temporary stream is closed at the end of the statement, so the bytes are on disk before
    // the next count.
    std::ofstream(path, std::ios::binary | std::ios::app) << bytes;
}

void replace(const std::string& path, std::string_view bytes) {
    // Writing a sibling and renaming it over the log gives the path a new inode in one step, so
    // the counter sees a different file rather than a file being rewritten.
    const std::string next = path + ".new";
    std::ofstream(next, std::ios::binary) << bytes;
    std::filesystem::rename(next, path);
}

// Members are set up in declaration order: the folder first, then the path inside it, then a
// counter for a log that does not exist yet.
class HistoryCounterTest : public ::testing::Test {
  protected:
    TempFolder folder;
    std::string log = folder.path() + "/vorlix_history.log";
    HistoryCounter counter{log};
};

TEST_F(HistoryCounterTest, CountsLikeGrepAndWc) {
    struct Case {
        const char* bytes;
        HistoryCounts counts;
    };
    // "SUCCESS" without a newline is one match on zero lines. "SUCCESSSUCCESS" is one matching
    // line. "SUCCES" and "UCCESS" do not match, and neither does lowercase "success".
    for (const Case& c :
         {Case{"", {0, 0}}, Case{"\n\n", {0, 2}}, Case{"SUCCESS", {1, 0}},
          Case{"a SUCCESS\nb FAILURE\nc SUCCESS\n", {2, 3}},
          Case{"SUCCESSSUCCESS\nSUCCES\nUCCESS\n", {1, 3}}, Case{"x\r\nSUCCESS\r\n", {1, 2}},
          Case{"a\nb SUCCESS", {1, 1}}, Case{"success\n", {0, 1}}}) {
        replace(log, c.bytes);
        EXPECT_EQ(counter.counts(), c.counts) << c.bytes;
    }
}

TEST_F(HistoryCounterTest, ACountSpreadOverCallsEndsAsOneInOneCall) {
    std::string bytes;
    // Lines with `i % 3 == 0` fail. That is 6667 of the 20000 lines, which leaves 13333 successes.
    // The trailing "SUCC" is neither a line nor a match, and the log is 399999 bytes.
    for (int i = 0; i < 20000; ++i) bytes += i % 3 ? "2026-03-05 daily SUCCESS\n" : "x FAILURE\n";
    bytes += "SUCC";
    for (const std::size_t budget : {std::size_t{1}, std::size_t{100000}, std::size_t{200000}}) {
        SCOPED_TRACE(budget);
        replace(log, bytes);
        // Each budget gets a new counter, so no earlier count carries over.
        HistoryCounter sliced{log};
        int calls = 1;
        auto counts = sliced.counts(budget);
        while (sliced.unfinished()) {
            EXPECT_FALSE(counts.has_value());
            // Appended meanwhile: counted at the next count, after this one.
            if (calls == 2) append(log, "ESS\n");
            counts = sliced.counts(budget);
            ++calls;
        }
        EXPECT_GT(calls, 1);
        // What it counted is the log as it was when the count began.
        EXPECT_EQ(counts, (HistoryCounts{13333, 20000}));
        // Once a count has finished, the next one answers in this single call, with the tools'
        // numbers for the grown log.
        EXPECT_EQ(sliced.counts(budget), toolCounts(log, "C"));
    }
    // Replaced while being counted: counted afresh.
    replace(log, bytes);
    HistoryCounter sliced{log};
    EXPECT_FALSE(sliced.counts(1));
    // The count that began on the large file must not mix in its bytes; the loop ends only with
    // the new file's numbers.
    replace(log, "a SUCCESS\n");
    std::optional<HistoryCounts> counts;
    while (!(counts = sliced.counts(1))) ASSERT_TRUE(sliced.unfinished());
    EXPECT_EQ(counts, (HistoryCounts{1, 1}));
}

TEST_F(HistoryCounterTest, AMatchSplitAcrossTwoAppendsCountsOnce) {
    append(log, "a FAILURE\nb SUC");
    // "b SUC" is an unfinished last line, so only the one newline counts so far.
    EXPECT_EQ(counter.counts(), (HistoryCounts{0, 1}));
    append(log, "C");
    EXPECT_EQ(counter.counts(), (HistoryCounts{0, 1}));
    append(log, "ESS and SUCCESS again");
    // The completed "SUCCESS" and the second match share one line, which counts once.
    EXPECT_EQ(counter.counts(), (HistoryCounts{1, 1}));
    append(log, "\n");
    EXPECT_EQ(counter.counts(), (HistoryCounts{1, 2}));
}

TEST_F(HistoryCounterTest, MissingUnreadableAndOddFiles) {
    // With no file there are no counts at all. A directory, by contrast, counts as an empty log.
    EXPECT_EQ(counter.counts(), std::nullopt);
    std::filesystem::create_directory(log);
    EXPECT_EQ(counter.counts(), HistoryCounts{});
    std::filesystem::remove(log);
    // A FIFO is never read: opening and reading it would wait for a writer.
    ASSERT_EQ(::mkfifo(log.c_str(), 0600), 0);
    EXPECT_EQ(counter.counts(), HistoryCounts{});
    std::filesystem::remove(log);
    EXPECT_EQ(counter.counts(), std::nullopt);
    append(log, "SUCCESS\n");
    EXPECT_EQ(counter.counts(), (HistoryCounts{1, 1}));
}

TEST_F(HistoryCounterTest, ReplacedShrunkOrRewrittenLogsAreCountedAfresh) {
    append(log, "a SUCCESS\nb SUCCESS\nc SUCCESS\n");
    EXPECT_EQ(counter.counts(), (HistoryCounts{3, 3}));

    replace(log, "a FAILURE\nb SUCCESS\nc FAILURE\nd FAILURE\n");  // new inode, larger
    EXPECT_EQ(counter.counts(), (HistoryCounts{1, 4}));

    // Cutting the file to 10 bytes leaves only "a FAILURE\n".
    std::filesystem::resize_file(log, 10);  // shrunk in place
    EXPECT_EQ(counter.counts(), (HistoryCounts{0, 1}));

    // Rewritten in place and longer than before: the old end no longer matches.
    {
        // The file keeps its inode and grows to 22 bytes, but its first 10 bytes now differ from
        // what was counted.
        std::ofstream out(log, std::ios::binary | std::ios::trunc);
        out << "x SUCCESS\ny SUCCESS\nz\n";
    }
    EXPECT_EQ(counter.counts(), (HistoryCounts{2, 3}));

    // Same size, new modification time.
    {
        // Opening with `in | out` does not truncate, so the first 9 bytes are overwritten and the
        // size stays 22.
        std::ofstream out(log, std::ios::binary | std::ios::in | std::ios::out);
        out << "x FAILURE";
    }
    // The access time is left as it is, and the modification time is set to one second after the
    // epoch. That makes it differ for certain, whatever the timestamp granularity.
    const timespec times[2] = {{0, UTIME_OMIT}, {1, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, log.c_str(), times, 0), 0);
    EXPECT_EQ(counter.counts(), (HistoryCounts{1, 3}));
}

TEST_F(HistoryCounterTest, AnUnchangedLogIsNotReadAgain) {
    append(log, "a SUCCESS\n");
    EXPECT_EQ(counter.counts(), (HistoryCounts{1, 1}));
    struct stat before {};
    ASSERT_EQ(::stat(log.c_str(), &before), 0);
    {
        std::ofstream out(log, std::ios::binary | std::ios::in | std::ios::out);
        out << "a FAILURE";  // same size; the times are put back below
    }
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, log.c_str(), times, 0), 0);
    // With size, inode and times unchanged, the old answer is expected even though the bytes
    // changed.
    EXPECT_EQ(counter.counts(), (HistoryCounts{1, 1}));
}

// Random histories grown in random chunks; after every chunk the counter
// agrees with the tools. Now and then the log is replaced or cut.
TEST_F(HistoryCounterTest, AgreesWithTheToolsWhileLogsGrow) {
    // The pieces include fragments of "SUCCESS", CRLF endings and non-ASCII bytes, so matches and
    // line ends fall across chunk boundaries.
    static constexpr std::string_view kPieces[] = {"SUCCESS", "SUCC",  "ESS", "S",        "SUCCES",
                                                   "UCCESS",  "\n",    "\n",  "\r\n",     "FAILURE",
                                                   " ",       "daily", "\t",  "\xc3\xa9", "\xff"};
    for (unsigned seed = 1; seed <= 30; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        const auto below = [&random](std::size_t n) {
            return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
        };
        // Odd seeds compare against grep in the C locale and even seeds in C.UTF-8.
        const char* locale = seed % 2 ? "C" : "C.UTF-8";
        std::filesystem::remove(log);
        HistoryCounter fresh(log);
        std::string bytes;
        for (int chunk = 0; chunk < 10; ++chunk) {
            std::string piece;
            const std::size_t count = below(40);
            for (std::size_t i = 0; i < count; ++i) {
                if (below(10) == 0)
                    piece += static_cast<char>(1 + below(255));  // any byte but NUL
                else
                    piece += kPieces[below(std::size(kPieces))];
            }
            // The first chunk always appends, which creates the file. After that, each chunk has a
            // 1 in 12 chance to replace the log, a 1 in 12 chance to cut it in place, and
            // otherwise appends.
            switch (chunk == 0 ? 2 : below(12)) {
                case 0:
                    bytes = piece;
                    replace(log, bytes);
                    break;
                case 1:
                    // The new length is anywhere from 0 to the current size, so the log may be
                    // emptied or left as it is.
                    bytes.resize(below(bytes.size() + 1));
                    std::filesystem::resize_file(log, bytes.size());
                    break;
                default:
                    bytes += piece;
                    append(log, piece);
            }
            ASSERT_EQ(fresh.counts(), toolCounts(log, locale)) << "chunk " << chunk;
        }
    }
}

}  // namespace
}  // namespace test
}  // namespace vx
