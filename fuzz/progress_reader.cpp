// The reverse reader of the progress log against the simplest reference that
// follows the shell pipeline it replaces stage by stage:
//
//   tac LOG | sed '/^---.*Backup Item.*---$/q' | grep -m1 '^\r.*-chk=.*)'
//       | awk -F'[()]' '{ print $2 }' | awk -F'[=/]' '{ print $2, $3 }'
//
// in a byte-wise locale, with two differences the reader makes on purpose:
// NUL bytes are bytes like any other (grep would take the input as binary and
// print nothing), and a line longer than a report can be is passed over. The
// longest line is made short here, so that the fuzzer reaches it.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "progress_reader.h"

namespace {

constexpr std::size_t kLongestLine = 48;

// tac: the records (each with its line end, the last perhaps without) in
// reverse order, glued together.
std::string tac(std::string_view text) {
    std::vector<std::string_view> records;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find('\n', start);
        const std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
        records.push_back(text.substr(start, next - start));
        start = next;
    }
    std::string out;
    for (auto it = records.rbegin(); it != records.rend(); ++it) out += *it;
    return out;
}

std::vector<std::string_view> lines(std::string_view text) {
    std::vector<std::string_view> out;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// sed's /^---.*Backup Item.*---$/
bool is_header(std::string_view line) {
    if (line.size() < 6 || line.substr(0, 3) != "---" || line.substr(line.size() - 3) != "---")
        return false;
    const std::size_t at = line.find("Backup Item", 3);
    return at != std::string_view::npos && at + 11 <= line.size() - 3;
}

// grep's '^\r.*-chk=.*)'
bool is_report(std::string_view line) {
    if (line.empty() || line[0] != '\r') return false;
    const std::size_t chk = line.find("-chk=", 1);
    return chk != std::string_view::npos && line.find(')', chk + 5) != std::string_view::npos;
}

// awk -F'[...]' '{ print $n }' for one line: the n-th field, 1-based.
std::string_view field(std::string_view line, std::string_view separators, std::size_t n) {
    if (line.empty()) return {};  // an empty record has no fields
    std::size_t start = 0;
    for (std::size_t i = 1; i < n; ++i) {
        const std::size_t sep = line.find_first_of(separators, start);
        if (sep == std::string_view::npos) return {};
        start = sep + 1;
    }
    const std::size_t end = line.find_first_of(separators, start);
    return line.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

std::string reference(std::string_view log) {
    const std::string reversed = tac(log);
    for (std::string_view line : lines(reversed)) {
        if (line.size() > kLongestLine) continue;
        if (is_report(line)) {
            const std::string_view inside = field(line, "()", 2);
            return std::string(field(inside, "=/", 2)) + " " + std::string(field(inside, "=/", 3)) +
                   "\n";
        }
        if (is_header(line)) break;  // sed prints the header, then quits
    }
    return "";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view log(reinterpret_cast<const char*>(data), size);
    const std::string expected = reference(log);
    if (vx::progressPipelineOutputOfText(log, kLongestLine) != expected) std::abort();

    // The same log read as it grows: first up to a cut, then to its end.
    vx::TextBytes bytes(log);
    vx::ProgressLogSummary summary;
    const std::size_t cut = size == 0 ? 0 : data[0] % (size + 1);
    if (!vx::extendSummary(summary, bytes, cut, kLongestLine) ||
        !vx::extendSummary(summary, bytes, size, kLongestLine) || summary.answer != expected)
        std::abort();
    return 0;
}
