// Tests of the private scratch folder: files created there stay with their
// creator while another run clears the left-overs of runs that ended.
#include "Toolbox/ScratchFiles.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/TempDir.h"

namespace {

// Points the cache folder into a test folder for the test's time.
class CacheHome {
public:
    explicit CacheHome(const std::string& path) {
        if (const char* old = std::getenv("XDG_CACHE_HOME")) saved_ = old, had_ = true;
        setenv("XDG_CACHE_HOME", path.c_str(), 1);
    }
    ~CacheHome() {
        if (had_) setenv("XDG_CACHE_HOME", saved_.c_str(), 1);
        else unsetenv("XDG_CACHE_HOME");
    }

private:
    std::string saved_;
    bool had_ = false;
};

bool Exists(const tb::FSRef& ref) { return access(ref.path.c_str(), F_OK) == 0; }

}  // namespace

// Another run clears left-overs over and over while files are created: it
// takes none of them (a file is in use from the moment it exists), and a
// file whose creator has closed it is a left-over it takes.
TEST(ScratchFiles, AClearingRunNeverTakesAFileBeingCreated) {
    qvtest::TempDir cache;
    CacheHome home(cache.path());
    tb::FSRef folder;
    ASSERT_EQ(tb::FSFindScratchFolder(0, folder), tb::noErr);

    std::atomic<bool> done{false};
    std::thread clearer([&] {
        while (!done) tb::FSRemoveLeftoverScratchFiles(0);
    });
    std::vector<tb::FSRef> files;
    std::vector<tb::FSIORefNum> forks;
    for (int i = 0; i < 500; ++i) {
        tb::FSRef file;
        tb::FSIORefNum fork = 0;
        ASSERT_EQ(tb::FSCreateScratchFile(folder, "busy-" + std::to_string(i), file, fork), tb::noErr) << i;
        files.push_back(file);
        forks.push_back(fork);
    }
    done = true;
    clearer.join();
    int taken = 0;
    for (const tb::FSRef& file : files) taken += Exists(file) ? 0 : 1;
    EXPECT_EQ(taken, 0);

    // Closed, the files are left-overs.
    for (tb::FSIORefNum fork : forks) tb::FSCloseFork(fork);
    tb::FSRemoveLeftoverScratchFiles(0);
    for (const tb::FSRef& file : files) EXPECT_FALSE(Exists(file)) << file.path;
}
