// The status line while a run is active, and the reverse reader of the
// progress log on logs that are easy to get wrong.
#include "progress.h"
#include "monitor_fixture.h"
#include "progress_log.h"
#include "progress_reader.h"

namespace vx::test {
namespace {

// A null field means the file is not written at all, which is different from writing it empty.
struct TitleCase {
    const char* name;
    const char* log;     // nullptr: no progress log
    const char* status;  // nullptr: no status file
    const char* item;    // nullptr: no item file
    const char* title;
    const char* percent;  // nullptr: "percent" not written
};

class ProgressTitle : public MonitorTest, public ::testing::WithParamInterface<TitleCase> {};

TEST_P(ProgressTitle, StatusLineAndPercentMarker) {
    const TitleCase& c = GetParam();
    launch();
    if (c.log) write(paths.progressLog(), c.log);
    if (c.status) write(paths.statusFile(), c.status);
    if (c.item) write(paths.itemFile(), c.item);
    // A known title lets a case in which the update leaves the status line untouched, such as
    // noProgressLog, be told apart from one that writes it.
    controller->theMenu->itemWithTag(kStatusLineTag)->setTitle("before");

    controller->updateProgress();

    EXPECT_EQ(statusTitle(), c.title);
    // With no expected percent, the marker must not exist at all after the update.
    if (c.percent) {
        EXPECT_EQ(contents(paths.percentFile()), c.percent);
    } else {
        EXPECT_FALSE(exists(paths.percentFile()));
    }
}

// The header comes first, so the report belongs to the latest item: 250 still to check of 1000
// means 75% done.
constexpr const char* k250of1000 = "--- Backup Item Data ---\n\r 1 (xfr#7, to-chk=250/1000)\n";

// The expected titles show the percent only under CopyingStatus and only above 0%
// ("nothingDoneYet"), and no item when it reads "[1/1]". Even without the percent in the title,
// the marker file is still written.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProgressTitle,
    ::testing::Values(
        TitleCase{"copying", k250of1000, "CopyingStatus", "Data [1/2]",
                  "Data [1/2] 75% - Copying files", "75%"},
        TitleCase{"singleItemHidden", k250of1000, "CopyingStatus", "Data [1/1]",
                  "75% - Copying files", "75%"},
        TitleCase{"nothingDoneYet", "\r 1 (xfr#1, to-chk=1000/1000)\n", "CopyingStatus",
                  "Data [1/2]", "Data [1/2] - Copying files", "0%"},
        TitleCase{"belowZeroIsZero", "\r (to-chk=1200/1000)\n", "CopyingStatus", nullptr,
                  "Copying files", "0%"},
        TitleCase{"zeroOfZero", "\r (to-chk=0/0)\n", "CopyingStatus", nullptr, "Copying files",
                  "0%"},
        TitleCase{"singleNumber", "\r (to-chk=5)\n", "CopyingStatus", nullptr, "Copying files",
                  "0%"},
        TitleCase{"noProgressLine", "building file list\n", "CopyingStatus", "Data [1/2]",
                  "Data [1/2] - Copying files", "0%"},
        TitleCase{"otherPhaseWithItem", k250of1000, "PreflightStatus", "Data [1/2]",
                  "Data [1/2] - Preparing", "75%"},
        TitleCase{"otherPhaseWithoutItem", k250of1000, "PreflightStatus", nullptr, "Preparing",
                  "75%"},
        TitleCase{"statusWithLineEnds", k250of1000, " CopyingStatus\r\n", nullptr,
                  "75% - Copying files", "75%"},
        TitleCase{"keyWithoutTranslationShowsKey", k250of1000, "MountLocalStatus", nullptr,
                  "MountLocalStatus", "75%"},
        TitleCase{"unknownStatus", k250of1000, "CopyingStatusX", "Data [1/2]",
                  "Data [1/2] - [\u2026]", "75%"},
        TitleCase{"noStatusFile", k250of1000, nullptr, nullptr, "[\u2026]", "75%"},
        TitleCase{"statusNotUtf8", k250of1000, "Copying\xff", nullptr, "[\u2026]", "75%"},
        TitleCase{"itemInUtf8", k250of1000, "CopyingStatus",
                  "Donn\xc3\xa9"
                  "es [1/2]",
                  "Donn\xc3\xa9"
                  "es [1/2] 75% - Copying files",
                  "75%"},
        // One line, without the characters that break it or show as nothing.
        TitleCase{"itemMadeOneLine", k250of1000, "CopyingStatus",
                  "\xef\xbb\xbf"
                  "Data\u2028<b>x</b>\u200b [1/2]\u2029\nsecond line",
                  "Data<b>x</b> [1/2] 75% - Copying files", "75%"},
        TitleCase{"itemNotUtf8", k250of1000, "CopyingStatus",
                  "Donn\xe9"
                  "es [1/2]",
                  "75% - Copying files", "75%"},
        TitleCase{"blankItem", k250of1000, "CopyingStatus", " \n", "75% - Copying files", "75%"},
        TitleCase{"noProgressLog", nullptr, "CopyingStatus", "Data [1/2]", "before", nullptr}),
    [](const auto& param) { return std::string(param.param.name); });

// The expected values are 100 minus the floor of remaining*100/total, held to 0..100. For example,
// "2 3" gives 100-66=34, and "-500 1000" gives 150, held to 100. The int64-maximum pair gives 0
// even though remaining*100 would not fit in 64 bits.
TEST(ProgressPercentage, FromTheAnswer) {
    struct Case {
        const char* answer;
        int percent;
    };
    for (const Case& c : {Case{"", 0}, Case{"250 1000", 75}, Case{"1 3", 67}, Case{"2 3", 34},
                          Case{"-500 1000", 100}, Case{"5 -10", 100}, Case{"x y", 0},
                          Case{"250  1000", 75}, Case{"9223372036854775807 9223372036854775807", 0},
                          Case{"99999999999999999999 1", 0}, Case{"1 99999999999999999999", 100}}) {
        EXPECT_EQ(percentDone(c.answer), c.percent) << c.answer;
    }
}

// The answer is the pipeline's exact output, trailing newline included, and it is "" when no
// report is found.
struct LogCase {
    const char* name;
    std::string log;
    std::string answer;
};

// In unfinishedHeaderSwallowsProgress, tac glues the unterminated header onto the report as "---
// Backup Item B ---\r (to-chk=5/10)". That line is neither a header, since it does not end in
// "---", nor a report, since it does not start with "\r", so the answer is "".
std::vector<LogCase> trickyLogs() {
    // Longer than a report can be: passed over (the pipeline would take it).
    const std::string overlong = "\r" + std::string(kLongestProgressLine, ' ') + "(to-chk=7/9)";
    // A report that starts in one block of the backward read and ends in the next.
    std::string acrossBlocks = "x\n\r" + std::string(2000, ' ') + "(xfr#1, to-chk=7/9)\n";
    // The 32000 two-byte lines put 64000 bytes between the report and the end of the log.
    for (int i = 0; i < 32000; ++i) acrossBlocks += "f\n";
    // In firstParenthesesWin, awk takes "a" from the first parentheses, and splitting "a" on "="
    // or "/" leaves fields two and three empty, giving " \n". In extraFields, "to-chk=5/10/15"
    // splits into "5", "10" and "15", and only the first two are printed.
    return {
        {"empty", "", ""},
        {"onlyNewline", "\n", ""},
        {"latestItem", "--- Backup Item A ---\nf\n\r 1 (xfr#1, to-chk=5/10)\nname\n", "5 10\n"},
        {"newerLinesWin", "\r (to-chk=9/10)\n\r (to-chk=5/10)\n", "5 10\n"},
        {"headerStopsTheSearch", "\r (xfr#1, to-chk=5/10)\n--- Backup Item B ---\nfile\n", ""},
        {"noHeaderSearchesAll", "\r (xfr#1, to-chk=5/10)\nfile\nfile2\n", "5 10\n"},
        {"unfinishedLineJoinsTheLineBefore", "\r x (xfr#1, to-chk=5/10)\n\r 3%", "5 10\n"},
        {"unfinishedHeaderIsNoHeader", "\r (to-chk=1/2)\nf\n--- Backup Item B ---", "1 2\n"},
        {"unfinishedHeaderSwallowsProgress", "\r (to-chk=5/10)\n--- Backup Item B ---", ""},
        {"unfinishedUpdateThenHeader", "\r (to-chk=1/2)\n--- Backup Item B ---\nname\n\r 50%", ""},
        {"noNewlineAtAll", "\r (to-chk=2/4)", "2 4\n"},
        {"carriageReturnNotFirst", "x\r (to-chk=1/2)\n", ""},
        {"parenthesisBeforeChk", "\r (a) -chk=1/2\n", ""},
        {"firstParenthesesWin", "\r (a) -chk=1/2)\n", " \n"},
        {"incrementalRecursion", "\r 1 (xfr#3, ir-chk=10/20)\n", "10 20\n"},
        {"extraFields", "\r (xfr#1, to-chk=5/10/15)\n", "5 10\n"},
        {"crlf", "\r (to-chk=2/4)\r\n", "2 4\n"},
        {"emptyLines", "\n\n\r (to-chk=1/3)\n\n", "1 3\n"},
        {"shortestHeader", "\r (to-chk=1/3)\n---Backup Item---\n", ""},
        {"notAHeader", "\r (to-chk=1/3)\n--Backup Item---\n---Backup Item--\n", "1 3\n"},
        {"headerWithCarriageReturn", "\r (to-chk=1/3)\n--- Backup Item ---\r\n", "1 3\n"},
        {"lineAcrossBlocks", acrossBlocks, "7 9\n"},
        {"overlongReport", "x\n" + overlong + "\n", ""},
        {"reportBeforeAnOverlongLine", "\r (to-chk=3/8)\n" + overlong + "\n", "3 8\n"},
        {"headerBeforeAnOverlongLine", "--- Backup Item A ---\n" + overlong, ""},
        {"gluedPastTheBound",
         "\r (to-chk=3/8)\n" + overlong.substr(0, 40000) + "\n" + overlong.substr(40000), "3 8\n"},
        {"blockBoundaryNewline", std::string(65535, 'x') + "\n\r (to-chk=3/8)\n", "3 8\n"},
    };
}

// Runs the reader on text in memory and compares it with these answers worked out by hand.
TEST(ProgressReader, TrickyLogs) {
    for (const LogCase& c : trickyLogs()) {
        EXPECT_EQ(progressPipelineOutputOfText(c.log), c.answer) << c.name;
    }
}

// The log's bytes, counting what is read of them.
class CountingBytes : public LogBytes {
  public:
    // Keeps a reference, so the test's string must outlive this object; text appended to it later
    // is visible without building a new one.
    explicit CountingBytes(const std::string& text) : text_(text) {}
    // Adds every requested byte to the count, so the test can see how much of the log one call
    // reads.
    std::optional<std::string_view> range(std::uint64_t begin, std::uint64_t end) override {
        read += end - begin;
        return std::string_view(text_).substr(begin, end - begin);
    }
    std::uint64_t read = 0;

  private:
    const std::string& text_;
};

TEST(ProgressReader, AnOverlongUnfinishedLineThatGrowsIsNotReadAgain) {
    // The log ends in an unfinished line three times longer than any report can be.
    std::string log = "\r (to-chk=3/8)\nname\n" + std::string(3 * kLongestProgressLine, 'x');
    CountingBytes bytes(log);
    ProgressLogSummary summary;
    // The summary carries its state from call to call, and each call is given the log's current
    // size.
    ASSERT_TRUE(extendSummary(summary, bytes, log.size()));
    EXPECT_EQ(summary.answer, "3 8\n");
    for (int i = 0; i < 5; ++i) {
        log += std::string(1000, 'y');
        bytes.read = 0;
        ASSERT_TRUE(extendSummary(summary, bytes, log.size()));
        EXPECT_EQ(summary.answer, "3 8\n");
        // Each round adds 1000 bytes, and staying under 1100 shows that only the new bytes and
        // little else were read, never the whole unfinished line again.
        EXPECT_LT(bytes.read, 1100u);
    }
    // Ending the long line and adding a report makes that report the latest one, so the answer
    // changes.
    log += "\n\r (to-chk=1/8)\n";
    ASSERT_TRUE(extendSummary(summary, bytes, log.size()));
    EXPECT_EQ(summary.answer, "1 8\n");
}

// The same cases run through a real file; here a missing file gives "", where ProgressLog::answer
// gives nullopt.
TEST(ProgressReader, ReadsTheFileItIsGiven) {
    TempFolder folder;
    const std::string path = folder.path() + "/temp.log";
    EXPECT_EQ(progressPipelineOutput(path), "");  // missing
    for (const LogCase& c : trickyLogs()) {
        // Truncating gives each case a fresh file, so nothing is left over from the one before.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.log;
        EXPECT_EQ(progressPipelineOutput(path), c.answer) << c.name;
    }
}

}  // namespace
}  // namespace vx::test
