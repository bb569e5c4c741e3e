// The clean-up runs as root in volumes that others can write to: while it runs,
// another thread keeps swapping folders for links to a canary folder outside
// the volume. The canary must come through every trial untouched.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "fns/volumes.h"

namespace {

namespace fs = std::filesystem;

const char* const kStale = "0E4A7C19-D2B8-4E63-9F15-A7C30B6E8D42";
const char* const kOwnFolder = "B7D2E9A4-61C3-4F58-8A0D-2E94C17F5B36";

// Sends standard output to /dev/null while it lives (the clean-up reports each removal).
class QuietStdout {
  public:
    QuietStdout() : saved_(::dup(STDOUT_FILENO)) {
        std::fflush(stdout);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        ::close(null);
    }
    ~QuietStdout() {
        std::fflush(stdout);
        ::dup2(saved_, STDOUT_FILENO);
        ::close(saved_);
    }

  private:
    int saved_;
};

void make_tree(const fs::path& top) {
    fs::create_directories(top / "sub" / "deeper");
    for (const char* f : {"a", "sub/b", "sub/deeper/c"}) std::ofstream(top / f) << f;
}

std::size_t count_entries(const fs::path& p) {
    std::size_t n = 0;
    for (auto it = fs::recursive_directory_iterator(p); it != fs::recursive_directory_iterator();
         ++it)
        ++n;
    return n;
}

TEST(RemovalRace, ALinkSwappedInDuringTheCleanUpIsNeverFollowed) {
    char tmpl[] = "/tmp/vxutil-race-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    const fs::path root = tmpl, vol = root / "vol", canary = root / "canary";
    make_tree(canary);
    const std::size_t canary_entries = count_entries(canary);

    QuietStdout quiet;
    for (int trial = 0; trial < 1000; ++trial) {
        fs::create_directories(vol / kOwnFolder);
        make_tree(vol / kStale);
        std::atomic<bool> done{false};
        // Odd trials swap the top-level folder, even ones a folder inside it.
        const fs::path target = trial % 2 ? vol / kStale : vol / kStale / "sub";
        const fs::path stash = vol / "stash";
        std::thread swapper([&] {
            while (!done.load()) {
                if (::rename(target.c_str(), stash.c_str()) != 0) {
                    std::this_thread::yield();
                    continue;
                }
                ::symlink(canary.c_str(), target.c_str());
                std::this_thread::yield();
                ::unlink(target.c_str());
                ::rename(stash.c_str(), target.c_str());
            }
        });
        fns::remove_other_volume_folders(vol.string(), kOwnFolder, kOwnFolder);
        done = true;
        swapper.join();

        ASSERT_EQ(count_entries(canary), canary_entries) << "trial " << trial;
        ASSERT_TRUE(fs::is_directory(vol / kOwnFolder));
        fs::remove_all(vol);
    }
    fs::remove_all(root);
}

}  // namespace
