// Folders of made-up files for real copies: the demo's, and ones shaped to
// make rsync write what the monitor has to read (many small files in nested
// folders, so that rsync is still building its file list while it copies;
// large files, whose progress takes several updates).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vxsim {

struct SampleFile {
    std::string path;  // relative to the folder
    std::uint64_t bytes;
};

// Writes the files below `folder`, making the folders on their way; the
// bytes are pseudo-random, so that nothing compresses them away.
void writeSampleFiles(const std::string& folder, const std::vector<SampleFile>& files);

// A home folder's worth for the demo: documents, pictures and music, about 32 MB.
std::vector<SampleFile> demoFiles();

// `folders` folders of `filesPerFolder` small files each, every folder with
// a subfolder of as many again, below `under`.
std::vector<SampleFile> nestedFiles(const std::string& under, int folders, int filesPerFolder);

}  // namespace vxsim
