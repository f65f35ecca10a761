// Root-folder files are read and rewritten only as regular files of the
// volume's own device, never through a link.
#include "Toolbox/RootFiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "tests/support/TempDir.h"

namespace {

class RootFiles : public ::testing::Test {
protected:
    // Files made in the temporary folder share its device number, which the tests pass as the
    // expected volume. A failed assertion here keeps the test body from running.
    void SetUp() override {
        struct stat st;
        ASSERT_EQ(::stat(dir.path().c_str(), &st), 0);
        device = st.st_dev;
    }
    // Builds the path without looking at the disk, so a test can also name files that do not
    // exist.
    tb::FSRef Ref(const std::string& name) {
        tb::FSRef ref;
        ref.path = dir / name;
        return ref;
    }
    qvtest::TempDir dir;
    uint64_t device = 0;
};

TEST_F(RootFiles, CreateRewriteAndRead) {
    const uint8_t first[] = {1, 2, 3, 4, 5};
    const uint8_t second[] = {9, 8};
    // The last argument chooses the mode: true creates and refuses a name already taken, false
    // rewrites and refuses a missing file.
    EXPECT_EQ(tb::WriteRootFile(Ref("id"), device, first, sizeof first, true), tb::noErr);
    EXPECT_EQ(tb::WriteRootFile(Ref("id"), device, first, sizeof first, true), tb::dupFNErr);
    // The new contents are shorter, so the old tail must go: the read gives {9, 8}, not {9, 8, 3,
    // 4, 5}.
    EXPECT_EQ(tb::WriteRootFile(Ref("id"), device, second, sizeof second, false), tb::noErr);
    std::vector<uint8_t> data;
    EXPECT_EQ(tb::ReadRootFile(Ref("id"), device, 100, data), tb::noErr);
    EXPECT_EQ(data, std::vector<uint8_t>(second, second + 2));
    // A limit of 1 is below the file's 2 bytes; the read fails and does not return a shortened
    // result.
    EXPECT_EQ(tb::ReadRootFile(Ref("id"), device, 1, data), tb::paramErr);
    EXPECT_EQ(tb::ReadRootFile(Ref("missing"), device, 100, data), tb::fnfErr);
    EXPECT_EQ(tb::WriteRootFile(Ref("missing"), device, second, 2, false), tb::fnfErr);
}

TEST_F(RootFiles, LinksFifosFoldersAndOtherDevicesAreRefused) {
    const std::string target = dir / "target";
    std::ofstream(target) << "keep";
    ASSERT_EQ(::symlink(target.c_str(), (dir / "link").c_str()), 0);
    // Nobody holds the fifo's other end, and a plain blocking open would wait for one, so the
    // calls must refuse without hanging.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
    ASSERT_EQ(::mkdir((dir / "folder").c_str(), 0755), 0);
    const uint8_t bytes[] = {0};
    std::vector<uint8_t> data;
    for (const char* name : {"link", "fifo", "folder"}) {
        EXPECT_EQ(tb::ReadRootFile(Ref(name), device, 100, data), tb::paramErr) << name;
        EXPECT_EQ(tb::WriteRootFile(Ref(name), device, bytes, 1, false), tb::paramErr) << name;
    }
    EXPECT_EQ(tb::WriteRootFile(Ref("link"), device, bytes, 1, true), tb::dupFNErr);
    // The file itself is acceptable; just the device number is off by one.
    EXPECT_EQ(tb::WriteRootFile(Ref("target"), device + 1, bytes, 1, false), tb::paramErr);
    std::string kept;
    std::ifstream(target) >> kept;
    EXPECT_EQ(kept, "keep");
}

}  // namespace
