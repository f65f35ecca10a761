// Opening catalog documents into windows: a long open shows its progress,
// and its Stop button ends it with no window left holding half a catalog.
#include <gtest/gtest.h>

#include <string>

#include "Sources/MoreInterface/operationStatus.h"
#include "Sources/Palvek/filing.h"
#include "Sources/Palvek/palvek.h"
#include "Sources/Windows/windows.h"
#include "Toolbox/Dialogs.h"
#include "tests/support/AppFixture.h"
#include "tests/support/CatalogBuilder.h"
#include "tests/support/DocumentFiles.h"
#include "tests/support/ProgressClock.h"

namespace {

using namespace qvtest;

// Enough files for the progress window to show under the test clock.
constexpr int kFolders = 20, kFilesPerFolder = 30;
// The total is 20 * 30 = 600 files. Folders are left out, because the tests compare this number
// with totalFiles and with the range of the progress bar.
constexpr uint32_t kFiles = kFolders * kFilesPerFolder;

class OpeningCatalogs : public AppWindowsTest {
protected:
    std::string WriteLargeDocument(const std::string& name) {
        CatalogBuilder catalog;
        DiskSpec disk;
        disk.name = "Large";
        for (int f = 0; f < kFolders; ++f) {
            ItemSpec folder = Folder("Folder " + std::to_string(f));
            for (int i = 0; i < kFilesPerFolder; ++i) folder.children.push_back(File("file " + std::to_string(i), 10));
            disk.items.push_back(folder);
        }
        catalog.AddDisk(disk);
        const std::string path = dir / name;
        // EXPECT_EQ is used because the ASSERT macros return without a value and so cannot stand
        // in a function that returns a string. A failed write is reported and the test goes on.
        EXPECT_EQ(WriteDocument(catalog.info(), path, false), tb::noErr);
        return path;
    }
    // A failed ASSERT leaves only this helper, not the test that called it, so callers still check
    // the window they expect.
    void Open(const std::string& path) {
        tb::FSRef ref;
        ASSERT_EQ(tb::FSPathMakeRef(path, ref), tb::noErr);
        OpenFileRef(ref, true, false);
    }
};

}  // namespace

TEST_F(OpeningCatalogs, ALongOpenShowsItsProgressWithAStopButton) {
    const std::string path = WriteLargeDocument("Large.qvc");
    ProgressClock clock;
    Open(path);
    EXPECT_TRUE(clock.seen().shown);
    EXPECT_EQ(clock.seen().title, "Large.qvc");
    // The progress maximum is one less than the number of files, 599 for these 600.
    EXPECT_EQ(clock.seen().maximum, int32_t(kFiles) - 1);
    EXPECT_TRUE(clock.seen().stopButton);
    EXPECT_FALSE(tb::ProgressWindowIsOpen()) << "the window goes with the open";
    CatalogWindowInfo* c = Catalog(theFrontWindow);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(+c->totalFiles, kFiles);
}

TEST_F(OpeningCatalogs, StopEndsAnOpenLeavingNoWindowBehind) {
    const std::string path = WriteLargeDocument("Stopped.qvc");
    const WindowRef front = theFrontWindow;
    {
        // This clock presses Stop. Its scope closes before the second open, which must run to the
        // end without being stopped.
        ProgressClock clock(true);
        Open(path);
        EXPECT_TRUE(clock.seen().shown);
    }
    EXPECT_EQ(gFirstWindow, nullptr);
    EXPECT_EQ(theFrontWindow, front) << "the window in front before stays in front";
    EXPECT_FALSE(tb::ProgressWindowIsOpen());
    // The abort flag has to be down again once the stopped open has returned, so that the next
    // long operation does not start out as aborted.
    EXPECT_FALSE(longOperationAborted);
    // Stopped once, the document opens whole the next time.
    Open(path);
    CatalogWindowInfo* c = Catalog(theFrontWindow);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(+c->totalFiles, kFiles);
}
