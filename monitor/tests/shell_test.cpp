// Shell commands answer through the event loop: their first lines, whatever
// they print, within the bounded wait, and never after the handle is dropped.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <fstream>
#include <optional>

#include "shell.h"

namespace vx {
namespace {

struct Answer {
    std::optional<std::string> output;
    std::unique_ptr<ShellCommand> command;
};

void start(Answer& answer, const std::string& command, std::size_t keptLines,
           int waitMs = kChildWaitMs) {
    answer.command = startShellCommand(
        command, keptLines, [&answer](std::string output) { answer.output = std::move(output); },
        waitMs);
}

// Gone, or a zombie that nobody reaps.
bool ended(const std::string& pid) {
    std::ifstream stat("/proc/" + pid + "/stat");
    std::string number, name, state;
    return !(stat >> number >> name >> state) || state == "Z";
}

bool answered(const Answer& answer) {
    return QTest::qWaitFor([&answer] { return answer.output.has_value(); }, 20000);
}

TEST(ShellCommand, KeepsTheFirstLinesOfAnOutputReadToItsEnd) {
    Answer many;
    start(many, "seq 100000; echo done >&2", 10);
    Answer few;
    start(few, "printf 'a\\nb'", 10);
    ASSERT_TRUE(answered(many));
    EXPECT_EQ(*many.output, "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n");
    ASSERT_TRUE(answered(few));
    EXPECT_EQ(*few.output, "a\nb");
}

TEST(ShellCommand, AHangingPipelineIsStoppedWholeAndAnswersWithWhatItWrote) {
    QTemporaryDir dir;
    const std::string pidFile = dir.filePath("sleeper").toStdString();
    Answer answer;
    QElapsedTimer clock;
    clock.start();
    start(answer, "echo early; sleep 60 & echo $! > '" + pidFile + "'; wait", 10, 300);
    ASSERT_TRUE(answered(answer));
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_EQ(*answer.output, "early\n");
    // The pipeline's other members went down with it.
    std::string pid;
    std::ifstream(pidFile) >> pid;
    ASSERT_FALSE(pid.empty());
    EXPECT_TRUE(QTest::qWaitFor([&pid] { return ended(pid); }, 5000));
}

TEST(ShellCommand, RunsNicerThanTheMonitor) {
    Answer answer;
    // The niceness is the 19th field; the command's name is "cut".
    start(answer, "cut -d' ' -f19 /proc/self/stat", 10);
    ASSERT_TRUE(answered(answer));
    EXPECT_EQ(std::stoi(*answer.output),
              std::min(::getpriority(PRIO_PROCESS, 0) + kChildNiceness, 19));
}

TEST(ShellCommand, ADroppedHandleNeverAnswers) {
    Answer dropped;
    start(dropped, "echo late", 10);
    dropped.command.reset();
    Answer later;
    start(later, "sleep 0.2; echo after", 10);
    ASSERT_TRUE(answered(later));
    EXPECT_FALSE(dropped.output.has_value());
}

TEST(ShellCommand, AHandleDroppedWhileItRunsEndsItQuietly) {
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { warnings << text; });
    QTemporaryDir dir;
    const std::string pidFile = dir.filePath("shell").toStdString();
    Answer answer;
    start(answer, "echo $$ > '" + pidFile + "'; sleep 30", 10);
    std::string pid;
    ASSERT_TRUE(QTest::qWaitFor([&] { return bool(std::ifstream(pidFile) >> pid); }, 10000));
    // As at quit: the handle goes while the shell still runs.
    answer.command.reset();
    qInstallMessageHandler(previous);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
    // Ended and reaped, not left to a later wait.
    EXPECT_FALSE(std::ifstream("/proc/" + pid + "/stat").good());
    EXPECT_FALSE(answer.output.has_value());
}

}  // namespace
}  // namespace vx
