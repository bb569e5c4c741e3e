// A stale folder on a hidden volume may have another file system mounted
// somewhere inside it. That file system is not the volume's: the clean-up
// neither enters nor empties it, says so in its line, removes the rest, and
// goes on with the next folder. Mounting needs root: the test is skipped where
// it is not permitted.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "fns/platform.h"
#include "fns/volumes.h"

namespace {

namespace fs = std::filesystem;

const char* const kOwn = "B7D2E9A4-61C3-4F58-8A0D-2E94C17F5B36";
const char* const kMounted = "0E4A7C19-D2B8-4E63-9F15-A7C30B6E8D42";
const char* const kPlain = "5C1F8B2E-93A7-4D06-B4E8-7F2A9C6D1E03";

// What standard output receives while it lives (the clean-up reports there).
class CapturedStdout {
  public:
    CapturedStdout() : saved_(::dup(STDOUT_FILENO)) {
        std::fflush(stdout);
        std::FILE* file = std::tmpfile();
        file_ = file;
        ::dup2(::fileno(file), STDOUT_FILENO);
    }
    ~CapturedStdout() { restore(); }
    std::string text() {
        restore();
        std::rewind(file_);
        std::ostringstream out;
        for (int c; (c = std::fgetc(file_)) != EOF;) out.put(static_cast<char>(c));
        return out.str();
    }

  private:
    void restore() {
        if (saved_ < 0) return;
        std::fflush(stdout);
        ::dup2(saved_, STDOUT_FILENO);
        ::close(saved_);
        saved_ = -1;
    }
    int saved_;
    std::FILE* file_ = nullptr;
};

void write_file(const fs::path& p, const std::string& text) {
    std::ofstream(p) << text;
}

// Every path below root with its file's text, sorted.
std::string fingerprint(const fs::path& root) {
    std::vector<std::string> lines;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        std::string line = fs::relative(entry.path(), root).string();
        if (entry.is_regular_file()) {
            std::ifstream in(entry.path());
            line += " " + std::string(std::istreambuf_iterator<char>(in), {});
        }
        lines.push_back(line);
    }
    std::sort(lines.begin(), lines.end());
    std::string all;
    for (const auto& line : lines) all += line + "\n";
    return all;
}

class ForeignMounts : public ::testing::Test {
  public:
    void TearDown() override { clean(); }

    // A volume with the system's own folder and two stale ones.
    void make_volume() {
        clean();
        char tmpl[] = "/tmp/vxutil-mounts-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        root = tmpl;
        vol = root / "vol";
        fs::create_directories(vol / kOwn);
        for (const char* stale : {kMounted, kPlain}) {
            fs::create_directories(vol / stale / "sub" / "mnt");
            write_file(vol / stale / "a", "a");
            write_file(vol / stale / "sub" / "b", "b");
        }
    }
    void clean() {
        for (auto it = mounted.rbegin(); it != mounted.rend(); ++it)
            ::umount2(it->c_str(), MNT_DETACH);
        mounted.clear();
        std::error_code ignored;
        if (!root.empty()) fs::remove_all(root, ignored);
    }

    // Mounts and remembers it; false where mounting is not permitted.
    bool mount(const fs::path& source, const fs::path& target, const char* type,
               unsigned long flags) {
        if (::mount(source.c_str(), target.c_str(), type, flags, nullptr) != 0) return false;
        mounted.push_back(target);
        return true;
    }
    // A fresh file system at `at`, with files.
    bool other_file_system(const fs::path& at) {
        fs::create_directories(at);
        if (!mount("tmpfs", at, "tmpfs", 0)) return false;
        fs::create_directories(at / "data" / "deeper");
        write_file(at / "data" / "c", "on another file system");
        write_file(at / "data" / "deeper" / "d", "on another file system");
        return true;
    }

    fs::path root, vol;
    std::vector<fs::path> mounted;
};

struct Mounting {
    const char* what;
    // Mounts something below `inside` (the stale folder); what it shows
    // lives below the returned folder. Empty where it cannot be done here.
    std::function<fs::path(ForeignMounts&, const fs::path& inside)> mount;
};

TEST_F(ForeignMounts, AreNeitherEnteredNorEmptied) {
    const std::vector<Mounting> mountings = {
        {"another file system bound inside",
         [](ForeignMounts& t, const fs::path& inside) -> fs::path {
             if (!t.other_file_system(t.root / "other")) return {};
             if (!t.mount(t.root / "other" / "data", inside / "sub" / "mnt", nullptr, MS_BIND))
                 return {};
             return t.root / "other" / "data";
         }},
        {"another file system bound over the stale folder itself",
         [](ForeignMounts& t, const fs::path& inside) -> fs::path {
             if (!t.other_file_system(t.root / "other")) return {};
             if (!t.mount(t.root / "other", inside, nullptr, MS_BIND)) return {};
             return t.root / "other";
         }},
#ifdef VXUTIL_MOUNT_ID
        // The same device inside and out: only the mount tells them apart.
        {"a folder of the volume's own file system bound inside",
         [](ForeignMounts& t, const fs::path& inside) -> fs::path {
             fs::create_directories(t.root / "outside" / "deeper");
             write_file(t.root / "outside" / "c", "outside the volume");
             write_file(t.root / "outside" / "deeper" / "d", "outside the volume");
             if (!t.mount(t.root / "outside", inside / "sub" / "mnt", nullptr, MS_BIND)) return {};
             return t.root / "outside";
         }},
#endif
    };
    for (const Mounting& m : mountings) {
        make_volume();
        const fs::path shown = m.mount(*this, vol / kMounted);
        if (shown.empty()) GTEST_SKIP() << "mounting is not permitted here (" << m.what << ")";
        const std::string before = fingerprint(shown);

        CapturedStdout out;
        fns::remove_other_volume_folders(vol.string(), kOwn, kOwn);
        const std::string said = out.text();

        EXPECT_EQ(fingerprint(shown), before) << m.what;
        EXPECT_NE(said.find("vxutil: Unable to delete directory: another file system is mounted "
                            "in \"" +
                            (vol / kMounted).string() + "\", and is left as it is\n"),
                  std::string::npos)
            << m.what << "\n"
            << said;
        // The rest of that folder goes, and so does the next folder.
        EXPECT_FALSE(fs::exists(vol / kMounted / "a")) << m.what;
        EXPECT_EQ(said.find("Deleted \"" + (vol / kMounted).string()), std::string::npos) << m.what;
        EXPECT_NE(said.find("vxutil: Deleted \"" + (vol / kPlain).string() + "\"\n"),
                  std::string::npos)
            << m.what << "\n"
            << said;
        EXPECT_FALSE(fs::exists(vol / kPlain)) << m.what;
        EXPECT_TRUE(fs::exists(vol / kOwn)) << m.what;
    }
}

}  // namespace
