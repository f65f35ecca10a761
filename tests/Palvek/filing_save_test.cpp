// Saving, saving as (both formats) and reverting catalog windows over real
// files, with the save dialog driven as a user would under the virtual display.
#include "Sources/Palvek/filing_save.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>

#include "Sources/MoreInterface/operationStatus.h"
#include "Sources/Palvek/filing.h"
#include "Sources/Palvek/palvek.h"
#include "Toolbox/Dialogs.h"
#include "Toolbox/FinderInfo.h"
#include "Toolbox/Navigation.h"
#include "Toolbox/Printing.h"
#include "Toolbox/Windows.h"
#include "tests/support/AppFixture.h"
#include "tests/support/CatalogBuilder.h"
#include "tests/support/CatalogDump.h"
#include "tests/support/DocumentBuilder.h"
#include "tests/support/DocumentFiles.h"
#include "tests/support/MemoryBudget.h"
#include "tests/support/ProgressClock.h"
#include "tests/support/TempDir.h"

namespace {

using namespace qvtest;

uint64_t InodeOf(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? uint64_t(st.st_ino) : 0;
}

bool Exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

uint32_t DisksIn(const std::string& path) {
    CatalogWindowInfo* record = nullptr;
    if (ReadDocumentFile(path, record) != tb::noErr || !record) return 0;
    uint32_t n = 0;
    for (VolumeHandle v = record->volumeListHead; v; v = v->nextVolume) ++n;
    DisposeCatalogWindowRecord(record);
    return n;
}

class SavingCatalogs : public AppWindowsTest {
protected:
    // The next save dialog answers with a name in the test folder (empty: Cancel),
    // choosing the old format when asked.
    void AnswerSaveDialog(const std::string& name, bool oldFormat = false) {
        tb::NavSetShownHookForTests([this, name, oldFormat] {
            if (name.empty()) return tb::NavTestRespond(false);
            if (oldFormat) tb::NavTestClickControl(0, 2);
            tb::NavTestSetSaveName(dir.path(), name);
            tb::NavTestRespond(true);
        });
    }
};

}  // namespace

TEST_F(SavingCatalogs, SaveWritesABoundDocumentByReplacingIt) {
    WindowRef w = OpenTestCatalog("Bound.qvc");
    CatalogWindowInfo* c = Catalog(w);
    ASSERT_NE(c->documentRefNum, 0);
    const uint64_t before = InodeOf(dir / "Bound.qvc");
    const tb::FSIORefNum oldFork = c->documentRefNum;
    EXPECT_FALSE(DoSave(c, w));  // nothing to save
    USetFileSavedState(c, w, false);
    ASSERT_TRUE(DoSave(c, w));
    EXPECT_EQ(c->savedState, 1);
    EXPECT_FALSE(tb::IsWindowModified(w));
    EXPECT_NE(InodeOf(dir / "Bound.qvc"), before);  // a new file took the old one's name
    EXPECT_NE(c->documentRefNum, 0);
    EXPECT_NE(c->documentRefNum, oldFork);
    EXPECT_EQ(DisksIn(dir / "Bound.qvc"), 2u);
}

// A save shows its progress, titled with the document's name, and offers no
// Stop: Esc leaves it to write the whole catalog.
TEST_F(SavingCatalogs, ALongSaveShowsItsProgressAndCannotBeStopped) {
    CatalogBuilder catalog;
    DiskSpec disk;
    disk.name = "Large";
    for (int i = 0; i < 400; ++i) disk.items.push_back(File("file " + std::to_string(i), 10));
    catalog.AddDisk(disk);
    ASSERT_EQ(WriteDocument(catalog.info(), dir / "Large.qvc", false), tb::noErr);
    tb::FSRef ref;
    ASSERT_EQ(tb::FSPathMakeRef(dir / "Large.qvc", ref), tb::noErr);
    OpenFileRef(ref, true, false);
    WindowRef w = theFrontWindow;
    CatalogWindowInfo* c = Catalog(w);
    ASSERT_NE(c, nullptr);
    USetFileSavedState(c, w, false);
    {
        ProgressClock clock(true);
        ASSERT_TRUE(DoSave(c, w));
        EXPECT_TRUE(clock.seen().shown);
        EXPECT_EQ(clock.seen().title, "Large.qvc");
        EXPECT_EQ(clock.seen().maximum, 399);
        EXPECT_FALSE(clock.seen().stopButton);
        EXPECT_FALSE(longOperationAborted);
        EXPECT_FALSE(tb::ProgressWindowIsOpen());
    }
    CatalogWindowInfo* back = nullptr;
    ASSERT_EQ(ReadDocumentFile(dir / "Large.qvc", back), tb::noErr);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(+back->totalFiles, 400u);
    DisposeCatalogWindowRecord(back);
}

TEST_F(SavingCatalogs, UntitledAndReadOnlyCatalogsSaveThroughSaveAs) {
    // Untitled: Save asks for a file and binds the window to it.
    ASSERT_TRUE(OpenNewUntitledWindow());
    WindowRef w = theFrontWindow;
    CatalogWindowInfo* c = Catalog(w);
    AnswerSaveDialog("");
    EXPECT_FALSE(DoSave(c, w));  // cancelled
    EXPECT_EQ(c->documentRefNum, 0);
    AnswerSaveDialog("First.qvc");
    USetFileSavedState(c, w, false);
    ASSERT_TRUE(DoSave(c, w));
    EXPECT_NE(c->documentRefNum, 0);
    EXPECT_EQ(TitleOf(w), "First.qvc");
    EXPECT_TRUE(Exists(dir / "First.qvc"));

    // Read-only with changes: the save question's Save goes to Save As, which
    // leaves the read-only document alone and makes the window writable.
    WindowRef r = OpenTestCatalog("Locked.qvc", true);
    CatalogWindowInfo* rc = Catalog(r);
    ASSERT_EQ(rc->readOnly, 1);
    EXPECT_TRUE(DoSave(rc, r));  // unchanged: nothing to do
    USetFileSavedState(rc, r, false);
    const uint64_t lockedInode = InodeOf(dir / "Locked.qvc");
    AnswerSaveDialog("Copy.qvc");
    ASSERT_TRUE(DoSave(rc, r));
    EXPECT_EQ(rc->readOnly, 0);
    EXPECT_NE(rc->documentRefNum, 0);
    EXPECT_EQ(rc->documentRef.path, dir / "Copy.qvc");
    EXPECT_EQ(InodeOf(dir / "Locked.qvc"), lockedInode);
    EXPECT_EQ(DisksIn(dir / "Copy.qvc"), 2u);
}

TEST_F(SavingCatalogs, SaveAsInTheOldFormatLeavesTheWindowUnbound) {
    WindowRef w = OpenTestCatalog("Current.qvc");
    CatalogWindowInfo* c = Catalog(w);
    USetFileSavedState(c, w, false);
    AnswerSaveDialog("Old.qvc", true);
    ASSERT_TRUE(DoSaveAs(c, w));
    EXPECT_EQ(c->documentRefNum, 0);  // the old document's fork was closed
    EXPECT_EQ(c->savedState, 0);
    EXPECT_EQ(TitleOf(w), "Current.qvc");
    tb::FSRef old;
    ASSERT_EQ(tb::FSPathMakeRef(dir / "Old.qvc", old), tb::noErr);
    tb::FSCatalogInfo info;
    ASSERT_EQ(tb::FSGetCatalogInfo(old, info), tb::noErr);
    EXPECT_EQ(info.finderInfo.fdType, kOldCatalogFileType);
    bool imported = false;
    CatalogWindowInfo* back = nullptr;
    ASSERT_EQ(ReadDocumentFile(dir / "Old.qvc", back, &imported), tb::noErr);
    EXPECT_TRUE(imported);
    DisposeCatalogWindowRecord(back);
}

TEST_F(SavingCatalogs, AFailedSaveAsKeepsTheDocumentOfThatName) {
    WindowRef w = OpenTestCatalog("Source.qvc");
    CatalogWindowInfo* c = Catalog(w);
    const std::string target = WriteTestCatalog(dir / "Keep.qvc");
    const uint64_t inode = InodeOf(target);
    // Every name the new file could take beside the target is taken.
    for (int n = 0; n < 100; ++n) {
        std::string name = dir / (".Keep.qvc.saving" + (n ? "-" + std::to_string(n) : ""));
        std::FILE* f = std::fopen(name.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    }
    AlertScript answers(15, {1});
    AnswerSaveDialog("Keep.qvc");
    EXPECT_FALSE(DoSaveAs(c, w));
    EXPECT_EQ(answers.shown(), std::vector<int16_t>{15});
    EXPECT_EQ(InodeOf(target), inode);
    EXPECT_EQ(DisksIn(target), 2u);
    EXPECT_TRUE(Exists(dir / ".Keep.qvc.saving-99"));
}

TEST_F(SavingCatalogs, RevertOpensTheSavedDocumentAgainAfterItsQuestion) {
    WindowRef w = OpenTestCatalog("Revert.qvc");
    CatalogWindowInfo* c = Catalog(w);
    // The window Revert opens may take the closed one's address; its serial is new.
    const uint64_t serial = tb::GetWindowSerial(w);
    {
        AlertScript none(87, {});
        DoRevert(c, w);  // no changes: nothing happens
        EXPECT_TRUE(none.shown().empty());
    }
    USetFileSavedState(c, w, false);
    {
        AlertScript cancel(87, {2});
        DoRevert(c, w);
        EXPECT_EQ(tb::WindowFromSerial(serial), w);
    }
    AlertScript revert(87, {1});
    DoRevert(c, w);
    EXPECT_EQ(tb::WindowFromSerial(serial), nullptr);
    WindowRef again = theFrontWindow;
    ASSERT_NE(again, nullptr);
    EXPECT_GT(tb::GetWindowSerial(again), serial);
    EXPECT_EQ(TitleOf(again), "Revert.qvc");
    EXPECT_EQ(Catalog(again)->savedState, 1);
    EXPECT_NE(Catalog(again)->documentRefNum, 0);
}

TEST_F(SavingCatalogs, ADocumentReadInPartIsNotBoundToItsFile) {
    DocumentBuilder d;
    DocDisk first, bad;
    first.serial = 1;
    bad.serial = 2;
    bad.name = "Bad";
    first.items = bad.items = {DocFolder("f", {DocFile("a")}), DocFile("b")};
    d.disks = {first, bad};
    DocLayout layout;
    std::vector<uint8_t> bytes = d.Build(&layout);
    bytes[layout.itemStart[5] + 31] = 7;  // the second disk's third item claims the wrong depth
    const std::string path = dir / "Damaged.qvc";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);

    AlertScript skip(80, {1});
    tb::FSRef ref;
    ASSERT_EQ(tb::FSPathMakeRef(path, ref), tb::noErr);
    OpenFileRef(ref, true, false);
    EXPECT_EQ(skip.shown(), std::vector<int16_t>{80});
    WindowRef w = theFrontWindow;
    CatalogWindowInfo* c = Catalog(w);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->documentRefNum, 0);
    // Saving asks for a new file; the damaged document keeps both its disks.
    USetFileSavedState(c, w, false);
    AnswerSaveDialog("");
    EXPECT_FALSE(DoSave(c, w));
    std::FILE* g = std::fopen(path.c_str(), "rb");
    ASSERT_NE(g, nullptr);
    std::vector<uint8_t> after(bytes.size() + 1);
    EXPECT_EQ(std::fread(after.data(), 1, after.size(), g), bytes.size());
    std::fclose(g);
    after.resize(bytes.size());
    EXPECT_EQ(after, bytes);
}

TEST_F(SavingCatalogs, ADocumentIsHeldForItsWindowAndOpensReadOnlyWhereItIsInUse) {
    WindowRef w = OpenTestCatalog("Held.qvc");
    CatalogWindowInfo* c = Catalog(w);
    ASSERT_NE(c->documentRefNum, 0);
    tb::FSIORefNum other = 0;
    ASSERT_EQ(tb::FSOpenFork(c->documentRef, tb::fsRdWrPerm, other), tb::noErr);
    EXPECT_EQ(tb::FSLockForkExclusive(other), tb::opWrErr);
    tb::FSCloseFork(other);
    // Saved in place, the new file is held the same way.
    USetFileSavedState(c, w, false);
    ASSERT_TRUE(DoSave(c, w));
    ASSERT_EQ(tb::FSOpenFork(c->documentRef, tb::fsRdWrPerm, other), tb::noErr);
    EXPECT_EQ(tb::FSLockForkExclusive(other), tb::opWrErr);
    tb::FSCloseFork(other);
    CloseAnyWindow(w);

    // Held elsewhere: the document opens read-only after note alert 48 with -49.
    const std::string path = WriteTestCatalog(dir / "Busy.qvc");
    tb::FSRef ref;
    ASSERT_EQ(tb::FSPathMakeRef(path, ref), tb::noErr);
    ASSERT_EQ(tb::FSOpenFork(ref, tb::fsRdWrPerm, other), tb::noErr);
    ASSERT_EQ(tb::FSLockForkExclusive(other), tb::noErr);
    AlertScript note(48, {1});
    OpenFileRef(ref, true, false);
    EXPECT_EQ(note.shown(), std::vector<int16_t>{48});
    ASSERT_NE(Catalog(theFrontWindow), nullptr);
    EXPECT_EQ(Catalog(theFrontWindow)->readOnly, 1);
    EXPECT_EQ(Catalog(theFrontWindow)->documentRefNum, 0);
    tb::FSCloseFork(other);
}

// A catalog opened under a small memory budget has its areas in the scratch
// files; Save As writes it whole, and the document reads back as the same
// catalog saved with memory to spare.
TEST_F(SavingCatalogs, ASpilledCatalogSavesThroughSaveAs) {
    const std::vector<uint8_t> built = SpillableCatalogDocument(dir / "Built.qvc");
    ASSERT_FALSE(built.empty());
    std::string expected;
    {
        CatalogWindowInfo* record = nullptr;
        ASSERT_EQ(ReadDocumentFile(dir / "Built.qvc", record), tb::noErr);
        expected = DumpCatalog(record);
        DisposeCatalogWindowRecord(record);
    }
    {
        MemoryBudgetGuard budget;
        budget.StartWithBudget(1'500'000, true);
        tb::FSRef ref;
        ASSERT_EQ(tb::FSPathMakeRef(dir / "Built.qvc", ref), tb::noErr);
        OpenFileRef(ref, true, false);
        WindowRef w = theFrontWindow;
        CatalogWindowInfo* c = Catalog(w);
        ASSERT_NE(c, nullptr);
        ASSERT_NE(c->volumeListHead, nullptr);
        EXPECT_EQ(c->volumeListHead->volumeState & (kVolItemsSpilled | kVolExtSpilled),
                  kVolItemsSpilled | kVolExtSpilled);
        AlertScript answers(15, {1});
        USetFileSavedState(c, w, false);
        AnswerSaveDialog("Saved.qvc");
        EXPECT_TRUE(DoSaveAs(c, w));
        EXPECT_TRUE(std::none_of(answers.shown().begin(), answers.shown().end(), [](int16_t a) { return a != 17; }))
            << "no alert but the low-memory caution";
        EXPECT_EQ(c->savedState, 1);
        EXPECT_EQ(TitleOf(w), "Saved.qvc");
        CloseAllWindowsForTests();
    }
    CatalogWindowInfo* back = nullptr;
    ASSERT_EQ(ReadDocumentFile(dir / "Saved.qvc", back), tb::noErr);
    const std::string saved = DumpCatalog(back);
    DisposeCatalogWindowRecord(back);
    // The print blocks swap places on every save; the disks are what matter.
    auto disks = [](const std::string& dump) { return dump.substr(dump.find("\ndisk ")); };
    EXPECT_TRUE(disks(saved) == disks(expected)) << "the saved catalog differs";
}

// The page format edited in Page Setup is kept in the document.
TEST_F(SavingCatalogs, ThePageFormatTravelsWithTheDocument) {
    WindowRef w = OpenTestCatalog("Paper.qvc");
    CatalogWindowInfo* c = Catalog(w);
    tb::PMSetCustomPaperForTests(c->pageFormat, 400, 500);
    USetFileSavedState(c, w, false);
    ASSERT_TRUE(DoSave(c, w));
    CatalogWindowInfo* back = nullptr;
    ASSERT_EQ(ReadDocumentFile(dir / "Paper.qvc", back), tb::noErr);
    ASSERT_NE(back, nullptr);
    tb::CGFloat width = 0, height = 0;
    tb::PMGetAdjustedPageSize(back->pageFormat, width, height);
    EXPECT_DOUBLE_EQ(width, 400);
    EXPECT_DOUBLE_EQ(height, 500);
    DisposeCatalogWindowRecord(back);
}
