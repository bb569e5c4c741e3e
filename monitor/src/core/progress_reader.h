// The transfer tool's latest progress report for the current backup item,
// read from the end of the progress log without starting a process.
//
// The answer is byte for byte what this pipeline prints for the same file
// (with a byte-wise locale and a line reverser that, like tac, glues an
// unfinished last line to the line before it):
//
//   tail -r LOG | sed '/^---.*Backup Item.*---$/q' | grep -m1 '^\r.*-chk=.*)'
//       | awk -F'[()]' '{ print $2 }' | awk -F'[=/]' '{ print $2, $3 }'
//
// that is "REMAINING TOTAL\n" from the newest qualifying line, or "" when the
// newest item header (or the log's start) comes first.
#pragma once

#include <string>
#include <string_view>

namespace vx {

std::string progressPipelineOutput(const std::string& logPath);
std::string progressPipelineOutputOfText(std::string_view logText);

// The stages for one line of the reversed log, without its line end.
bool isItemHeader(std::string_view line);
bool isProgressReport(std::string_view line);
std::string progressFields(std::string_view progressLine);

}  // namespace vx
