/*
 * Writes lists of files with set sizes and pseudo-random contents below a folder, and builds two
 * such lists: a demo home folder and nested folders of small files. The generator is seeded with
 * the list's length, so the same list always yields the same bytes.
 */
#include "sample_folder.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>

namespace vxsim {
namespace {

std::string numbered(const char* prefix, int n, const char* suffix) {
    std::string digits = std::to_string(n);
    // Numbers below 10 get a leading zero: 3 gives "03" and 12 stays "12", so "IMG_10" with 1
    // makes "IMG_1001".
    if (digits.size() < 2) digits.insert(0, 1, '0');
    return prefix + digits + suffix;
}

}  // namespace

void writeSampleFiles(const std::string& folder, const std::vector<SampleFile>& files) {
    std::mt19937_64 random(files.size());
    std::vector<std::uint64_t> words;
    for (const SampleFile& file : files) {
        const std::filesystem::path path = std::filesystem::path(folder) / file.path;
        std::filesystem::create_directories(path.parent_path());
        // Whole 64-bit words are drawn, ceil(bytes / 8) of them, and only bytes bytes are written:
        // 10 bytes take 2 words, 16 bytes, and write 10.
        words.resize((file.bytes + 7) / 8);
        for (std::uint64_t& word : words) word = random();
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(words.data()), std::streamsize(file.bytes));
        if (!out) throw std::runtime_error("cannot write " + path.string());
    }
}

std::vector<SampleFile> demoFiles() {
    std::vector<SampleFile> files = {
        {"Documents/Taxes 2025.pdf", 420000},
        {"Documents/Garden plan.odg", 96000},
        {"Documents/Reading list.txt", 3100},
    };
    for (int n = 1; n <= 8; ++n)
        files.push_back({numbered("Documents/Letters/letter-", n, ".odt"), 18000u + 7000u * n});
    for (int n = 1; n <= 10; ++n)
        files.push_back({numbered("Pictures/Holidays/IMG_10", n, ".jpg"), 900000u + 210000u * n});
    for (int n = 1; n <= 3; ++n)
        files.push_back(
            {numbered("Music/Live at home/track-", n, ".flac"), 2600000u + 500000u * n});
    return files;
}

std::vector<SampleFile> nestedFiles(const std::string& under, int folders, int filesPerFolder) {
    std::vector<SampleFile> files;
    for (int folder = 1; folder <= folders; ++folder) {
        const std::string path = under + "/" + numbered("folder-", folder, "");
        for (int file = 1; file <= filesPerFolder; ++file) {
            // Sizes run from 1 to 500 bytes, e.g. file 14 gives 518 % 500 + 1 = 19, and the inner
            // twin gets the same size.
            const auto bytes = static_cast<std::uint64_t>(file * 37 % 500 + 1);
            files.push_back({path + numbered("/note-", file, ".txt"), bytes});
            files.push_back({path + numbered("/inner/note-", file, ".txt"), bytes});
        }
    }
    return files;
}

}  // namespace vxsim
