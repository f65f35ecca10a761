/*
 * Copies, cuts, clears, pastes and drags whole disks between catalogs and checks what lands in the
 * scrap, the target and the undo state. Source disks are built with CatalogBuilder, their roots
 * are put into the selection, and the scrap code then works from that selection. The scrap and the
 * undo stack are process-wide, so both fixtures reset them before and after a test. The first
 * fixture uses tiny disks; the second limits memory so that the scrap moves to a file, and
 * compares the pasted disks with their sources byte by byte.
 */
#include "Sources/Palvek/dataMem_scrap.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

#include <string>
#include <vector>

#include "Sources/Dialogs/dialogs.h"
#include "Sources/Interface/selection.h"
#include "Sources/MoreInterface/utilization.h"
#include "Sources/Palvek/dataMem_undo.h"
#include "Sources/Windows/windows.h"
#include "Toolbox/Files.h"
#include "Toolbox/Memory.h"
#include "tests/support/CatalogBuilder.h"
#include "tests/support/ClipboardLock.h"
#include "tests/support/MemoryBudget.h"
#include "tests/support/ScratchFolder.h"

using namespace qvtest;

namespace {

// The names of the catalog's disks in list order, each with its items' names.
std::vector<std::string> Disks(CatalogWindowInfo* c) {
    std::vector<std::string> out;
    for (VolumeHandle v = c->volumeListHead; v; v = v->nextVolume) {
        // A line reads name:serial:item, for instance "A:11:x". The item path is fixed, so the
        // helper fits disks that were built with a file x in a folder F.
        std::string line = ItemName(c, {v, kRootOffset}) + ":" + std::to_string(v->serial);
        line += ":" + ItemName(c, FindItem(c, v, "F/x"));
        out.push_back(line);
    }
    return out;
}

// Entries are released by the selection code, as in a window.
void Select(CatalogWindowInfo* c, const DataPtr& spec) {
    auto* e = new SelectionEntry();
    e->spec = spec;
    // Lines are numbered on from the tail: the first entry gets 1, the next 2. The entry is handed
    // to the list and not deleted here.
    e->line = c->selectionTail ? c->selectionTail->line + 1 : 1;
    InsertSelectionIntoList(c, e);
    // A disk's root counts as a selected line but not as a selected item.
    if (spec.offset != kRootOffset) c->selectedItems += 1;
}

class DiskScrapTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Scrap and undo stack outlive a test, so leftovers of an earlier one would change the
        // counts and undo modes checked here.
        ResetMyScrap();
        ClearUndoStack();
        // Serials 11 and 12 are free in dst, whose only disk has serial 1, so a first paste raises
        // no clash.
        DiskSpec a{"A", 11, 1'000'000, 0, 0, 0, 0, 1, "", {Folder("F", {File("x", 5)})}};
        a.items[0].children[0].comment = "a comment";
        va = src.AddDisk(a);
        vb = src.AddDisk({"B", 12, 1'000'000, 0, 0, 0, 0, 1, "", {Folder("F", {File("x", 7)})}});
        dst.AddDisk({"C", 1, 1'000'000, 0, 0, 0, 0, 1, "", {Folder("F", {File("x", 1)})}});
    }
    void TearDown() override {
        // This runs before the catalogs below are destroyed, so the selection lists and anything
        // the undo stack holds are released while their catalogs still exist.
        ClearSelectionList(src.info(), nullptr, false);
        ClearSelectionList(dst.info(), nullptr, false);
        ClearUndoStack();
        ResetMyScrap();
    }
    // Members are destroyed in reverse order, so the clipboard lock is let go last, after both
    // catalogs.
    ClipboardLock clipboard;  // Copy and Cut put text on the desktop clipboard
    CatalogBuilder src, dst;
    VolumeHandle va = nullptr, vb = nullptr;
};

TEST_F(DiskScrapTest, TwoDisksPasteTwiceAndACopyOfAFileEmptiesTheScrap) {
    Select(src.info(), {va, kRootOffset});
    Select(src.info(), {vb, kRootOffset});
    DoCopy(src.info(), false);
    ASSERT_EQ(CountScrapDisks(), 2u);

    // dst now holds serials 1, 11 and 12, three disks in all.
    DoPaste(dst.info(), nullptr);
    EXPECT_EQ(gUndoMode, kUndoPaste);
    // The second paste meets the serials in use: the user gives them new ones.
    int alerts = 0;
    SetAlertAnswerer([&](const AlertRequest& r) -> int16_t {
        EXPECT_EQ(r.number, 60);
        ++alerts;
        // Answer 1 gives the pasted disk a serial of its own.
        return 1;
    });
    DoPaste(dst.info(), nullptr);
    EXPECT_EQ(alerts, 2);
    // One disk of its own plus two from each paste makes five.
    EXPECT_EQ(dst.info()->volumeCount, 5u);
    EXPECT_EQ(CountScrapDisks(), 2u);
    std::vector<std::string> disks = Disks(dst.info());
    // Exactly one match shows that the first paste kept serial 11 and the second copy of A got
    // another one. The next line does the same for B.
    EXPECT_EQ(std::count(disks.begin(), disks.end(), "A:11:x"), 1);
    EXPECT_EQ(std::count(disks.begin(), disks.end(), "B:12:x"), 1);
    // Items and ext data came whole; the pasted disks are linked to nothing of the source.
    for (VolumeHandle v = dst.info()->volumeListHead; v; v = v->nextVolume) {
        EXPECT_NE(v, va);
        EXPECT_NE(v, vb);
    }
    // C brings one file, and each of the two pastes brings A and B with one file each: 1 + 4 = 5.
    // Folders are not counted.
    EXPECT_EQ(dst.info()->totalFiles, 1u + 2u * 2u);

    // With a file in the selection the copy leaves no disk in the scrap, not even the two that
    // were pasted from it before.
    Select(src.info(), FindItem(src.info(), va, "F/x"));
    DoCopy(src.info(), false);
    EXPECT_EQ(scrapInUse, 0);
    EXPECT_EQ(CountScrapDisks(), 0u);
}

TEST_F(DiskScrapTest, CutTakesTheDiskOutAndUndoBringsItBack) {
    Select(src.info(), {vb, kRootOffset});
    DoCut(src.info(), nullptr, false);
    EXPECT_EQ(gUndoMode, kUndoCut);
    EXPECT_EQ(src.info()->volumeCount, 1u);
    // The cut also releases the selection entry of the disk it takes out, so no entry points at a
    // disk outside the list.
    EXPECT_EQ(src.info()->selectionHead, nullptr);
    EXPECT_EQ(CountScrapDisks(), 1u);
    DoUndo();
    EXPECT_EQ(src.info()->volumeCount, 2u);
    EXPECT_EQ(gUndoMode, kUndoUndoneCut);

    // Clear takes disks out without touching the scrap; a file in the
    // selection is left where it is.
    ClearSelectionList(src.info(), nullptr, false);
    Select(src.info(), {va, kRootOffset});
    // Only B, put there by the cut, is in the scrap. A goes to the undo stack instead, so the
    // count below stays at 1.
    DoClear(src.info(), nullptr);
    EXPECT_EQ(gUndoMode, kUndoClear);
    EXPECT_EQ(src.info()->volumeCount, 1u);
    EXPECT_EQ(CountScrapDisks(), 1u);
}

TEST_F(DiskScrapTest, ASpilledDiskPastesEqualToTheSource) {
    ASSERT_TRUE(MoveVolumeToScratch(src.info(), va));
    // From here on the items of A are in the scratch file and memory holds just the root, so the
    // copy has to read them from the file.
    ASSERT_TRUE(va->volumeState & kVolItemsSpilled);
    Select(src.info(), {va, kRootOffset});
    DoCopy(src.info(), false);
    ASSERT_EQ(CountScrapDisks(), 1u);
    CatalogBuilder empty;
    DoPaste(empty.info(), nullptr);
    ASSERT_EQ(empty.info()->volumeCount, 1u);
    VolumeHandle pasted = empty.info()->volumeListHead;
    EXPECT_EQ(ItemName(empty.info(), {pasted, kRootOffset}), "A");
    EXPECT_EQ(ItemName(empty.info(), FindItem(empty.info(), pasted, "F/x")), "x");
    FileDirInfo record;
    GetFileData(FindItem(empty.info(), pasted, "F/x"), record, empty.info()->scratchRefNum);
    // Size 5 is the one given to A's file; B's file of the same path has 7.
    EXPECT_EQ(record.size, 5u);
}

// A disk of 30 folders of 100 files, every third file with a comment: some
// 250 KB of items and their ext data.
DiskSpec BigDisk(const std::string& name, uint32_t serial) {
    // One root, 30 folders and 3000 files make 3031 records. In a folder i = 0, 3, ... 99 get
    // comments, 34 files, so the disk has 1020 comments.
    DiskSpec d{name, serial, 1'000'000, 0, 0, 0, 0, 1, "", {}};
    for (int f = 0; f < 30; ++f) {
        ItemSpec folder = Folder("folder " + std::to_string(f));
        for (int i = 0; i < 100; ++i) {
            // Both the name and the size depend on the disk, so A and B never compare equal: file
            // 10 has size 51 with serial 21 and 52 with serial 22.
            ItemSpec file = File(name + " file " + std::to_string(i), uint64_t(i * 3 + serial));
            if (i % 3 == 0) file.comment = "comment " + std::to_string(f * 100 + i);
            folder.children.push_back(file);
        }
        d.items.push_back(folder);
    }
    return d;
}

std::vector<uint8_t> ReadAt(tb::FSIORefNum refNum, int32_t pos, uint32_t length) {
    std::vector<uint8_t> out(length);
    size_t actual = 0;
    // A failed or short read is reported but does not stop the test; the bytes that were not read
    // stay zero.
    EXPECT_EQ(tb::FSReadFork(refNum, uint64_t(pos), out.data(), length, &actual), tb::noErr);
    EXPECT_EQ(actual, length);
    return out;
}

// The items below the root and the ext area of a disk, wherever they live.
std::vector<uint8_t> ItemsBelowRoot(CatalogWindowInfo* c, VolumeHandle v) {
    // A spilled disk keeps only its root in v->items, so the length must come from areaLength and
    // the bytes from the file.
    std::vector<uint8_t> area = (v->volumeState & kVolItemsSpilled)
                                    ? ReadAt(c->scratchRefNum, v->scratchPos, v->areaLength)
                                    : std::vector<uint8_t>(v->items->bytes, v->items->bytes + v->items->size);
    // The root record is left out because inserting a disk into a list changes the root's flags,
    // so it may rightly differ between source and copy.
    return std::vector<uint8_t>(area.begin() + kRecordSize, area.end());
}

std::vector<uint8_t> ExtArea(CatalogWindowInfo* c, VolumeHandle v) {
    // Memory is asked first, then the file. A disk with neither gives an empty vector.
    if (v->extData) return std::vector<uint8_t>(v->extData->bytes, v->extData->bytes + v->extData->size);
    if (v->volumeState & kVolExtSpilled) return ReadAt(c->extScratchRefNum, v->extScratchPos, v->extLength);
    return {};
}

// The pasted disk `copy` holds what `source` holds, byte for byte.
void ExpectSameDisk(CatalogWindowInfo* sc, VolumeHandle source, CatalogWindowInfo* cc, VolumeHandle copy) {
    EXPECT_EQ(ItemName(cc, {copy, kRootOffset}), ItemName(sc, {source, kRootOffset}));
    EXPECT_EQ(copy->serial, source->serial);
    EXPECT_EQ(copy->fileCount, source->fileCount);
    // Comparing inside EXPECT_TRUE reports a difference by the disk's name instead of printing the
    // contents of two large areas.
    EXPECT_TRUE(ItemsBelowRoot(cc, copy) == ItemsBelowRoot(sc, source)) << ItemName(sc, {source, kRootOffset});
    const std::vector<uint8_t> ext = ExtArea(sc, source);
    // Two empty areas would also compare equal, so a source without ext data would prove nothing.
    EXPECT_FALSE(ext.empty());
    EXPECT_TRUE(ExtArea(cc, copy) == ext);
}

// The disk scrap files in the scratch folder.
std::vector<std::string> ScrapFiles(const std::string& folder) {
    std::vector<std::string> out;
    DIR* d = opendir(folder.c_str());
    // A folder that cannot be opened gives an empty list. The rfind from position 0 accepts names
    // that begin with the prefix and does not search further into them.
    for (dirent* e; d && (e = readdir(d));)
        if (std::string(e->d_name).rfind("Quorvane disk scrap", 0) == 0) out.push_back(folder + "/" + e->d_name);
    if (d) closedir(d);
    return out;
}

class DiskScrapUnderASmallBudget : public ::testing::Test {
protected:
    void SetUp() override {
        ResetMyScrap();
        ClearUndoStack();
        // Every alert gets answer 1, and the numbers other than 17 are collected in order. The
        // lambda holds this, so TearDown must take it out before the fixture is gone.
        SetAlertAnswerer([this](const AlertRequest& r) {
            if (r.number != 17) alerts.push_back(r.number);  // memory is low by design
            return int16_t(1);
        });
    }
    void TearDown() override {
        ClearSelectionList(src.info(), nullptr, false);
        ClearUndoStack();
        ResetMyScrap();
        SetAlertAnswerer(nullptr);
    }
    void StartWithFree(int64_t bytes) { budget.StartWithFree(bytes); }
    void CopyDisks(std::initializer_list<VolumeHandle> disks) {
        // Select appends to the list, so disks left from an earlier copy would otherwise be copied
        // again.
        ClearSelectionList(src.info(), nullptr, false);
        for (VolumeHandle v : disks) Select(src.info(), {v, kRootOffset});
        DoCopy(src.info(), false);
    }

    ClipboardLock clipboard;
    MemoryBudgetGuard budget;
    ScratchFolderGuard folder;
    // Declared after the guards, the catalog is destroyed before them, while the memory budget and
    // scratch folder of the test still apply.
    CatalogBuilder src;
    std::vector<int16_t> alerts;
};

TEST_F(DiskScrapUnderASmallBudget, ASpilledDiskAndAScrapInItsFilePasteEqualToTheSource) {
    VolumeHandle a = src.AddDisk(BigDisk("A", 21)), b = src.AddDisk(BigDisk("B", 22));
    ASSERT_TRUE(MoveVolumeToScratch(src.info(), a));
    ASSERT_TRUE(MoveExtDataToScratch(src.info(), a));
    // One disk needs some 250 KB, so with 150,000 bytes free the scrap cannot stay in memory. A is
    // read from two scratch files and B from memory.
    StartWithFree(150'000);

    CopyDisks({a, b});
    EXPECT_TRUE(ScrapIsInFile());
    ASSERT_EQ(CountScrapDisks(), 2u);
    const std::vector<std::string> files = ScrapFiles(folder.folder());
    ASSERT_EQ(files.size(), 1u);
    struct stat st;
    // lstat looks at the directory entry itself and does not follow a link. The mode must give
    // access to the owner alone.
    ASSERT_EQ(lstat(files[0].c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    CatalogBuilder target;
    DoPaste(target.info(), nullptr);
    ASSERT_EQ(target.info()->volumeCount, 2u);
    ExpectSameDisk(src.info(), a, target.info(), target.info()->volumeListHead);
    ExpectSameDisk(src.info(), b, target.info(), target.info()->volumeListHead->nextVolume);
    EXPECT_TRUE(alerts.empty());

    // Emptying the scrap deletes its file.
    ResetMyScrap();
    EXPECT_TRUE(ScrapFiles(folder.folder()).empty());
    // The paste left undo data for target, which is destroyed at the end of this body and so
    // before TearDown. The same holds for the tests below.
    ClearUndoStack();
}

TEST_F(DiskScrapUnderASmallBudget, ADragBetweenCatalogsKeepsTheUsersScrap) {
    VolumeHandle a = src.AddDisk(BigDisk("A", 21)), b = src.AddDisk(BigDisk("B", 22));
    StartWithFree(150'000);
    CopyDisks({a});
    ASSERT_TRUE(ScrapIsInFile());

    // A drop of B on another catalog goes through a temporary scrap, in a
    // file of its own.
    CatalogBuilder dropTarget;
    // The user's scrap with A is set aside and an empty one takes its place until
    // RestoreScrapInfo.
    SaveScrapInfo();
    EXPECT_EQ(CountScrapDisks(), 0u);
    ASSERT_TRUE(AddDiskToMyScrap(src.info(), b));
    EXPECT_TRUE(ScrapIsInFile());
    EXPECT_EQ(ScrapFiles(folder.folder()).size(), 2u);
    AddMyScrapToList(dropTarget.info());
    // Restoring drops the temporary scrap together with its file, which is why one file is left
    // below. It must come after B was added to the target.
    RestoreScrapInfo();
    ASSERT_EQ(dropTarget.info()->volumeCount, 1u);
    ExpectSameDisk(src.info(), b, dropTarget.info(), dropTarget.info()->volumeListHead);

    EXPECT_EQ(ScrapFiles(folder.folder()).size(), 1u);
    ASSERT_EQ(CountScrapDisks(), 1u);
    CatalogBuilder target;
    // Pasting A whole shows that writing B did not touch the saved file.
    DoPaste(target.info(), nullptr);
    ASSERT_EQ(target.info()->volumeCount, 1u);
    ExpectSameDisk(src.info(), a, target.info(), target.info()->volumeListHead);
    EXPECT_TRUE(alerts.empty());
    ClearUndoStack();
}

TEST_F(DiskScrapUnderASmallBudget, AnExtImageThatCannotFollowItsVolumeImageLeavesOnlyWholeDisks) {
    VolumeHandle a = src.AddDisk(BigDisk("A", 21)), b = src.AddDisk(BigDisk("B", 22));
    StartWithFree(150'000);
    CopyDisks({a});
    ASSERT_TRUE(ScrapIsInFile());
    const std::vector<std::string> files = ScrapFiles(folder.folder());
    ASSERT_EQ(files.size(), 1u);
    struct stat st;
    ASSERT_EQ(stat(files[0].c_str(), &st), 0);
    const off_t oneDisk = st.st_size;

    // The file may grow by B's volume image but not by its ext image.
    rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    // By default SIGXFSZ ends the process. Ignored, it lets the write fail with an error that the
    // scrap code can handle.
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // The sum covers the file as it is, B's volume image and two bytes more, so the first image
    // can be written and the ext image fails part of the way.
    small.rlim_cur = rlim_t(oneDisk) + 4 + sizeof(VolumeHeader) + b->items->size + 2;
    setrlimit(RLIMIT_FSIZE, &small);
    // The result is kept and checked later, because limit and signal hold for the whole process
    // and must be put back before an assertion can leave the test.
    const bool added = AddDiskToMyScrap(src.info(), b);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(added);
    EXPECT_EQ(alerts, std::vector<int16_t>{20});
    ASSERT_EQ(stat(files[0].c_str(), &st), 0);
    EXPECT_EQ(st.st_size, oneDisk) << "B's volume image went again";
    EXPECT_EQ(CountScrapDisks(), 1u);

    // With the limit lifted the same disk can be added after A, so the failed attempt left the
    // scrap usable.
    ASSERT_TRUE(AddDiskToMyScrap(src.info(), b));
    CatalogBuilder target;
    DoPaste(target.info(), nullptr);
    ASSERT_EQ(target.info()->volumeCount, 2u);
    ExpectSameDisk(src.info(), a, target.info(), target.info()->volumeListHead);
    ExpectSameDisk(src.info(), b, target.info(), target.info()->volumeListHead->nextVolume);
    ClearUndoStack();
}

TEST_F(DiskScrapUnderASmallBudget, MemoryOutAtTheSecondPastedDiskStopsThePasteWithTheFirstWhole) {
    ScratchFolderGuard noFolder(ScratchFolderGuard::kNoFolder);  // nothing can spill
    VolumeHandle a = src.AddDisk(BigDisk("A", 21)), b = src.AddDisk(BigDisk("B", 22));
    // The copy comes before memory is limited, so both disks are in the scrap in memory.
    CopyDisks({a, b});
    ASSERT_FALSE(ScrapIsInFile());
    ASSERT_EQ(CountScrapDisks(), 2u);
    const int64_t oneDisk = int64_t(a->items->size + a->extData->size);

    // The first disk fits and leaves about 120,000 bytes, less than the second one needs.
    StartWithFree(oneDisk + 120'000);
    CatalogBuilder target;
    DoPaste(target.info(), nullptr);
    EXPECT_EQ(alerts, std::vector<int16_t>{20});
    ASSERT_EQ(target.info()->volumeCount, 1u);
    ExpectSameDisk(src.info(), a, target.info(), target.info()->volumeListHead);
    EXPECT_EQ(CountScrapDisks(), 2u) << "the scrap is kept for another paste";
    ClearUndoStack();
}

}  // namespace
