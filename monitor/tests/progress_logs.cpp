/*
 * Supplies the reference side of the differential tests. pipelineToolsPresent checks that the four
 * tools exist at the absolute paths the command uses, so callers can skip before comparing.
 * pipelineOutput runs the shell pipeline on a log file through popen and collects all of its
 * standard output. generatedLog builds random logs from real-looking report lines, headers and
 * near misses. It draws only from the caller's generator, so a fixed seed gives the same sequence
 * of logs every time.
 */
#include "progress_logs.h"

#include <stdio.h>
#include <unistd.h>

namespace vx::test {

bool pipelineToolsPresent() {
    // Only these exact paths count: a tool found elsewhere on PATH would not be the one the
    // command runs.
    for (const char* tool : {"/usr/bin/tac", "/usr/bin/sed", "/usr/bin/grep", "/usr/bin/awk"}) {
        if (::access(tool, X_OK) != 0) return false;
    }
    return true;
}

std::string pipelineOutput(const std::string& logPath) {
    // The stages reverse the lines and stop after the latest header. They keep the first line that
    // starts with a carriage return and holds "-chk=" and a later ")", take the text inside the
    // first parentheses, and print fields two and three split on "=" or "/". For example, "\r 1
    // (xfr#7, to-chk=250/1000)" gives "xfr#7, to-chk=250/1000" and then "250 1000".
    const std::string command =
        "LC_ALL=C; export LC_ALL; /usr/bin/tac '" + logPath +
        "' | /usr/bin/sed '/^---.*Backup Item.*---$/q' | /usr/bin/grep -m1 '^\r.*-chk=.*)'"
        " | /usr/bin/awk -F'[()]' '{ print $2 }' | /usr/bin/awk -F'[=/]' '{ print $2, $3 }'";
    FILE* pipe = ::popen(command.c_str(), "r");
    // Returns a marker instead of empty output, which would otherwise match a reader that answers
    // "".
    if (!pipe) return "(popen failed)";
    std::string out;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    ::pclose(pipe);
    return out;
}

std::string generatedLog(std::mt19937& random) {
    const auto pick = [&random](int n) {
        return static_cast<int>(std::uniform_int_distribution<int>(0, n - 1)(random));
    };
    // One draw in three is 0 to 4, so zero and equal counts come up often; otherwise the number
    // goes up to 99999.
    const auto number = [&] { return std::to_string(pick(3) == 0 ? pick(5) : pick(100000)); };
    std::string log;
    // Gives 0 to 39 lines, so the log can be empty.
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
                // A run of up to 69999 copies of one character that matters to the awk splits.
                // pick(6) stays within the six visible characters and never reaches the literal's
                // terminating NUL.
                log += std::string(static_cast<std::size_t>(pick(70000)), "ab(/=)"[pick(6)]);
                break;
            case 13:
                // Holds Latin-1 bytes that are not valid UTF-8 next to valid UTF-8; the C locale
                // makes both plain bytes.
                log += "Users/\xe9t\xe9/r\xc3\xa9sum\xc3\xa9.txt";
                break;
            case 14:
                log += "\r=/()\r";
                break;
            default:
                log += "file" + number() + ".txt";
                break;
        }
        // The last line lacks its newline half the time, leaving an unfinished line for tac to
        // glue onto the line before it.
        if (i + 1 < lines || pick(2) == 0) log += '\n';
    }
    return log;
}

}  // namespace vx::test
