// The logs and histories the benchmarks read, made by the stand-in engine.
// Big ones are made from a piece the engine wrote, repeated, and end with
// what the engine writes last, so their ends are real engine output. One log
// is rsync's own, written while the engine copied a folder with it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vxbench {

// One engine root per file, each named after what it holds:
//   near-<label>   a long copy whose latest progress report is at the end
//   far-<label>    an item header, then only deletions (no report) for the whole size
//   rsync-<label>  rsync's progress while copying that many small files in
//                  nested folders; its latest report is at the end
//   history-<label> a history log of that many lines
void makeNearLog(const std::string& root, std::uint64_t bytes);
void makeFarLog(const std::string& root, std::uint64_t bytes);
void makeRsyncLog(const std::string& root, std::uint64_t files);
void makeHistory(const std::string& root, std::uint64_t lines);

// What the engine appends to the progress log for each of `count` files
// (name, an update, the closing report), one string per file; each report
// gives the same percentage.
std::vector<std::string> engineFileRecords(int count);
// About `bytes` of deletion lines as the engine writes them.
std::string engineDeletions(std::uint64_t bytes);

// A folder of its own under $TMPDIR (or /tmp).
std::string temporaryFolder(const std::string& name);
void removeTree(const std::string& path);
std::string readWhole(const std::string& path);
void appendTo(const std::string& path, const std::string& bytes);

}  // namespace vxbench
