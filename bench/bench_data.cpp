/*
 * Builds the files the benchmarks read by driving a vxsim::Engine. A short stretch of real engine
 * output is captured in a throwaway Scratch root, then repeated with fillWith or by string appends
 * up to the requested size. For the near and far logs, the target engine then writes its own last
 * lines, so each log ends in genuine output. The history is seeded with up to 100 finishRun calls
 * and then grown by copying its leading lines. The file helpers at the end are also used by the
 * benchmark programs.
 */
#include "bench_data.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "engine.h"
#include "sample_folder.h"
#include "transfer.h"

namespace vxbench {
namespace {

// Upper bound on a captured piece, so that a large target size does not make the scratch engine
// write the whole log itself.
constexpr std::uint64_t kPieceSize = 1 << 20;

// The engine writes into a scratch root; what it wrote is taken from there.
class Scratch {
  public:
    // engine_ is built from root_, which works only because root_ is declared first; swapping the
    // two fields would hand the engine an empty string.
    Scratch() : root_(temporaryFolder("vxbench-scratch")), engine_(root_) {
        engine_.startRun("daily");
    }
    ~Scratch() { removeTree(root_); }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    const vxsim::Engine& engine() const { return engine_; }
    std::string log() const { return readWhole(engine_.workFile("temp.log")); }
    // Truncating drops whatever startRun left, so a later log() holds only what the following
    // calls wrote.
    void clearLog() const { std::ofstream(engine_.workFile("temp.log"), std::ios::trunc); }

  private:
    std::string root_;
    vxsim::Engine engine_;
};

std::string fileName(long n) {
    return "Users/demo/Documents/Projects/report-" + std::to_string(n) + ".txt";
}

// Writes `piece` again and again after what the file holds until it has at
// least `bytes` (whole pieces, then whole lines of the last one).
void fillWith(const std::string& path, const std::string& piece, std::uint64_t bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("cannot open " + path);
    // Seeking to the end gives the current size, so content already in the file counts toward
    // `bytes`.
    auto size = static_cast<std::uint64_t>(::lseek(fd, 0, SEEK_END));
    while (size < bytes) {
        std::string_view part = piece;
        if (bytes - size < part.size()) {
            // Example: 30 bytes short with a 100-byte piece whose first newline at or after offset
            // 30 is at 41: 42 bytes are written and the file ends 12 past `bytes` on a line end.
            // With no later newline, the whole piece is written.
            const std::size_t cut = part.find('\n', bytes - size);
            part = part.substr(0, cut == std::string_view::npos ? part.size() : cut + 1);
        }
        if (::write(fd, part.data(), part.size()) != static_cast<ssize_t>(part.size()))
            throw std::runtime_error("cannot write " + path);
        size += part.size();
    }
    ::close(fd);
}

}  // namespace

std::string temporaryFolder(const std::string& name) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + name + "-XXXXXX";
    // mkdtemp fills in the X's in place, so pattern is now the created folder's path.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

void removeTree(const std::string& path) {
    std::error_code ignored;
    // Errors, including a missing path, are swallowed.
    std::filesystem::remove_all(path, ignored);
}

std::string readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void appendTo(const std::string& path, const std::string& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    // A failed open or a short write ends the process instead of throwing.
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        std::abort();
    ::close(fd);
}

std::vector<std::string> engineFileRecords(int count) {
    const Scratch scratch;
    scratch.clearLog();
    std::vector<std::string> records;
    std::size_t done = 0;
    for (int n = 0; n < count; ++n) {
        // 94,999 down to 94,000 of 100,000 left: 6 % done all along.
        scratch.engine().transferFile(fileName(n), 94999 - n % 1000, 100000);
        const std::string log = scratch.log();
        // Each record is only what this call added: the log from the previous call's end (done) to
        // its new end.
        records.push_back(log.substr(done));
        done = log.size();
    }
    return records;
}

std::string engineDeletions(std::uint64_t bytes) {
    const Scratch scratch;
    scratch.clearLog();
    // The engine appends one line a call: a piece of 64 KiB, repeated.
    for (long n = 0; scratch.log().size() < std::min<std::uint64_t>(bytes, 65536); n += 64)
        for (long i = n; i < n + 64; ++i) scratch.engine().beginFile("deleting " + fileName(i));
    const std::string piece = scratch.log();
    std::string out;
    while (out.size() < bytes) out += piece;
    return out;
}

void makeNearLog(const std::string& root, std::uint64_t bytes) {
    const vxsim::Engine engine(root);
    engine.startRun("daily");
    engine.setStatus("CopyingStatus");
    std::string piece;
    {
        const Scratch scratch;
        scratch.clearLog();
        // Each volume reports 500 files counting down from 500 left to 1. The piece stops growing
        // at the first volume boundary past min(bytes, 1 MiB). The scratch root is removed when
        // the block ends.
        for (int item = 1; scratch.log().size() < std::min(bytes, kPieceSize); ++item) {
            scratch.engine().beginItem("Volume " + std::to_string(item), item, 1000);
            for (long file = 0; file < 500; ++file)
                scratch.engine().transferFile(fileName(file), 500 - file, 500);
        }
        piece = scratch.log();
    }
    const std::string log = engine.workFile("temp.log");
    // Room left for the real engine: half the size, at most 16 KiB. For 10 MiB, filling stops at
    // 10 MiB − 16384 and the loop below adds files until the size is reached or 1000 have been
    // written.
    const std::uint64_t tail = std::min<std::uint64_t>(bytes / 2, 16384);
    fillWith(log, piece, bytes - tail);
    engine.beginItem("Macintosh HD", 1000, 1000);
    for (long file = 0; std::filesystem::file_size(log) < bytes && file < 1000; ++file)
        engine.transferFile(fileName(file), 90000 - file, 100000);
}

void makeFarLog(const std::string& root, std::uint64_t bytes) {
    const vxsim::Engine engine(root);
    engine.startRun("daily");
    engine.setStatus("CopyingStatus");
    engine.beginItem("Data", 1, 2);
    for (long file = 0; file < 20; ++file) engine.transferFile(fileName(file), 20 - file, 20);
    engine.beginItem("Macintosh HD", 2, 2);
    const std::string log = engine.workFile("temp.log");
    // Only deletions follow the "Macintosh HD" header, and two real deletion lines close the log.
    fillWith(log, engineDeletions(std::min(bytes, kPieceSize)), bytes - 200);
    for (long file = 0; file < 2; ++file) engine.beginFile("deleting " + fileName(file));
}

void makeRsyncLog(const std::string& root, std::uint64_t files) {
    const std::string scratch = temporaryFolder("vxbench-rsync");
    constexpr int kFilesPerFolder = 50;  // half of them in a subfolder
    // Example: 1000 files gives 20 folders of 25 each; fewer than 100 still gives one folder.
    const int folders = static_cast<int>(std::max<std::uint64_t>(1, files / kFilesPerFolder));
    vxsim::writeSampleFiles(scratch + "/home",
                            vxsim::nestedFiles("Projects", folders, kFilesPerFolder / 2));
    const vxsim::Engine engine(root);
    engine.startRun("daily");
    engine.setStatus("CopyingStatus");
    const vxsim::CopyResult copied =
        vxsim::copyFolder(engine, {scratch + "/home", scratch + "/backup"});
    // The scratch tree is removed before the outcome is checked, so a failed copy leaves nothing
    // behind.
    removeTree(scratch);
    if (copied.outcome != vxsim::Outcome::Success)
        throw std::runtime_error("rsync failed: " + copied.errors);
}

void makeHistory(const std::string& root, std::uint64_t lines) {
    const vxsim::Engine engine(root);
    engine.prepare();
    // Runs of every type and outcome, one a day, as the engine records them.
    constexpr int kRuns = 100;
    const char* const types[] = {"daily", "weekly", "monthly"};
    const vxsim::Outcome outcomes[] = {vxsim::Outcome::Success, vxsim::Outcome::Success,
                                       vxsim::Outcome::Success, vxsim::Outcome::Failure,
                                       vxsim::Outcome::Stopped};
    const std::uint64_t seeded = std::min<std::uint64_t>(lines, kRuns);
    // Fixed start with one day (86400 s) between runs, so repeated builds give identical
    // histories.
    std::time_t when = 1700000000;
    for (std::uint64_t run = 0; run < seeded; ++run, when += 86400)
        engine.finishRun(types[run % 3], outcomes[run % 5], when);
    const std::string piece = readWhole(engine.historyLog());
    std::uint64_t have = seeded;
    std::string more;
    while (have < lines) {
        const std::size_t take =
            static_cast<std::size_t>(std::min<std::uint64_t>(lines - have, kRuns));
        std::size_t cut = 0;
        // Scans `take` newlines from the start of the piece, so only whole leading lines are
        // copied; for lines = 250 this takes 100, then 50.
        for (std::size_t i = 0; i < take; ++i) cut = piece.find('\n', cut) + 1;
        more.append(piece, 0, cut);
        have += take;
        // Flushing past 8 MiB bounds the memory used; the append after the loop writes the
        // remainder.
        if (more.size() > (8 << 20)) {
            appendTo(engine.historyLog(), more);
            more.clear();
        }
    }
    appendTo(engine.historyLog(), more);
}

}  // namespace vxbench
