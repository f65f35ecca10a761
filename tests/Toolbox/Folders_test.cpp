// The preferences folder, the program's folder and appending to a file.
#include "Toolbox/Folders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/DocumentBuilder.h"
#include "tests/support/TempDir.h"

using namespace tb;
using qvtest::ReadFileBytes;
using qvtest::TempDir;
using qvtest::WriteFileBytes;

namespace {

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    // The name pointer is kept, not copied, so it must outlive the object; the callers here pass
    // literals. A null value unsets the variable.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // The old value is copied before the change, since setenv may invalidate what getenv
        // returned. The flag tells a variable that was set but empty from one that was not set.
        if (const char* old = std::getenv(name)) old_ = old, had_ = true;
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~ScopedEnv() {
        if (had_) setenv(name_, old_.c_str(), 1);
        else unsetenv(name_);
    }

private:
    const char* name_;
    std::string old_;
    bool had_ = false;
};

// Masking with 0777 drops the file type, so a private folder's 040700 becomes 0700. A path that
// cannot be examined gives 0, which matches none of the expected modes.
mode_t ModeOf(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
}

// The config folder does not exist at first, so the first call has to make two levels, both with
// mode 0700.
TEST(Folders, ThePreferencesFolderIsMadePrivateWhereXDGSays) {
    TempDir dir;
    const std::string config = dir / "config";
    {
        ScopedEnv env("XDG_CONFIG_HOME", config.c_str());
        FSRef folder;
        ASSERT_EQ(FSFindPreferencesFolder(folder), noErr);
        EXPECT_EQ(folder.path, config + "/quorvane");
        EXPECT_EQ(ModeOf(config), 0700u);
        EXPECT_EQ(ModeOf(config + "/quorvane"), 0700u);
        chmod((config + "/quorvane").c_str(), 0755);  // a folder that is there is left as it is
        ASSERT_EQ(FSFindPreferencesFolder(folder), noErr);
        EXPECT_EQ(ModeOf(config + "/quorvane"), 0755u);
    }
    // Unset or relative: the home folder's .config.
    for (const char* value : {static_cast<const char*>(nullptr), "relative/config"}) {
        ScopedEnv env("XDG_CONFIG_HOME", value);
        ScopedEnv home("HOME", dir.path().c_str());
        FSRef folder;
        ASSERT_EQ(FSFindPreferencesFolder(folder), noErr);
        EXPECT_EQ(folder.path, dir / ".config/quorvane");
    }
    // A file where the folder should be.
    ScopedEnv env("XDG_CONFIG_HOME", (dir / "file").c_str());
    // The file takes the place of the config folder itself, so no subfolder can be made beneath
    // it.
    WriteFileBytes(dir / "file", {1});
    FSRef folder;
    EXPECT_NE(FSFindPreferencesFolder(folder), noErr);
}

TEST(Folders, TheApplicationFolderHoldsTheRunningProgram) {
    FSRef folder;
    ASSERT_EQ(FSFindApplicationFolder(folder), noErr);
    struct stat st;
    // The test binary's own name serves as the probe: it must be found in the folder returned.
    EXPECT_EQ(stat((folder.path + "/quorvane_tests").c_str(), &st), 0) << folder.path;
    TempDir dir;
    SetApplicationFolderForTesting(dir.path());
    ASSERT_EQ(FSFindApplicationFolder(folder), noErr);
    EXPECT_EQ(folder.path, dir.path());
    SetApplicationFolderForTesting("");
}

TEST(Folders, AppendingAddsAtTheEndAndFollowsNoLink) {
    TempDir dir;
    WriteFileBytes(dir / "list", {1, 2});
    FSRef ref;
    ASSERT_EQ(FSPathMakeRef(dir / "list", ref), noErr);
    const uint8_t more[3] = {3, 4, 5};
    ASSERT_EQ(FSAppendToFile(ref, more, 3), noErr);
    EXPECT_EQ(ReadFileBytes(dir / "list"), (std::vector<uint8_t>{1, 2, 3, 4, 5}));

    ASSERT_EQ(symlink((dir / "list").c_str(), (dir / "link").c_str()), 0);
    // The path is put straight into the reference, so the append call itself meets the link.
    FSRef link{dir / "link"};
    EXPECT_EQ(FSAppendToFile(link, more, 3), paramErr);
    FSRef missing{dir / "missing"};
    EXPECT_EQ(FSAppendToFile(missing, more, 3), fnfErr);
    // Still 5 bytes, not 8: the refused append through the link did not reach its target.
    EXPECT_EQ(ReadFileBytes(dir / "list").size(), 5u);
}

}  // namespace
