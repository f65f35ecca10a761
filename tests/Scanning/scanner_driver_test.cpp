// The scan driver end to end on folders standing as disks: the decision tree
// driven by scripted alert answers, the serial choice, what an update carries
// over, the undo state, and backing a failed scan out.
#include "Sources/Scanning/scanner_driver.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <thread>
#include <string>
#include <vector>

#include "Sources/Dialogs/dialogs.h"
#include "Sources/Drawing/display_levels.h"
#include "Sources/Palvek/dataMem_undo.h"
#include "Sources/Palvek/filing.h"
#include "Sources/Palvek/filing_prefs.h"
#include "Sources/Palvek/palvek.h"
#include "Sources/Palvek/utilities.h"
#include "Sources/Reports/labelList.h"
#include "Sources/Scanning/scanner.h"
#include "Toolbox/Navigation.h"
#include "Toolbox/Memory.h"
#include "Toolbox/Text.h"
#include "tests/support/MountTableLock.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/CatalogBuilder.h"
#include "tests/support/CatalogDisks.h"
#include "tests/support/DocumentFiles.h"
#include "tests/support/ListedVolumes.h"
#include "tests/support/TempDir.h"
#include "tests/support/TreeBuilder.h"

namespace {

using qvtest::Disk;

std::string ExtText(CatalogWindowInfo* cInfo, const DataPtr& ptr, int16_t id) {
    FileDirInfo rec;
    GetFileData(ptr, rec, cInfo->scratchRefNum);
    char data[300];
    // The length goes in as the size of the buffer and is read again after the call. The returned
    // string is cut at 300 bytes, so a larger length cannot make it read past data.
    int16_t length = sizeof(data);
    if (!GetExtData(ptr, rec, data, id, length, cInfo->extScratchRefNum)) return "<none>";
    return std::string(data, size_t(length < int16_t(sizeof(data)) ? length : int16_t(sizeof(data))));
}

// Gives a copy of the disk's root record. A test that changes the copy has to write it back with
// PutFileData before a scan can see the change.
FileDirInfo Root(VolumeHandle v) {
    FileDirInfo rec;
    GetFileData(DataPtr{v, kRootOffset}, rec, 0);
    return rec;
}

// Takes a snapshot of the linked list in list order, so one comparison checks both which volumes
// are in the catalog and that nothing else is.
std::vector<VolumeHandle> Listed(CatalogWindowInfo* cInfo) {
    std::vector<VolumeHandle> all;
    for (VolumeHandle v = cInfo->volumeListHead; v; v = v->nextVolume) all.push_back(v);
    return all;
}

// The disk is a folder in a temporary directory, listed as a volume, and the catalog is built in
// memory. A test scripts its alert answers, calls Scan, then looks at the catalog, the undo
// globals and the alerts that came up.
class ScanDriveTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetDefaultPreferences();
        // The undo state is global, so a volume left there by an earlier test must not be taken
        // for one of this catalog.
        gUndoMode = 0;
        gUndoStack = nullptr;
        gUndoWinInfo = nullptr;
        disk = dir / "Archive Disk";
        tree = std::make_unique<qvtest::TreeBuilder>(disk);
        // The disk holds three files and one folder. A full scan therefore gives a fileCount of 3
        // and a descendantCount of 4 on the root, numbers the tests below rely on.
        tree->Folder("");
        tree->File("a.txt", 10);
        tree->File("Docs/b.txt", 20);
        tree->File("Docs/c.txt", 30);
        vRefNum = volumes.Add(disk);
        Refresh();
        // Stands in for the user. Each alert's number and first parameter are noted, then the next
        // scripted answer is used up. With none left, the low four bits of the alert's flags are
        // the answer, so an unexpected alert does not block and still shows up in asked.
        SetAlertAnswerer([this](const AlertRequest& r) {
            asked.push_back(r.number);
            params.push_back(r.params[0] ? tb::PStrToUTF8(r.params[0]) : "");
            if (r.number == 21 && r.params[0]) errorText = tb::PStrToUTF8(r.params[0]);
            int16_t answer = answers.empty() ? int16_t(r.flags & 0xF) : answers.front();
            if (!answers.empty()) answers.erase(answers.begin());
            return answer;
        });
    }
    // The order matters: the mount goes before the lock that covers it is released, and the
    // answerer, which captures this, is taken away before the fixture dies.
    void TearDown() override {
        CloseScanProgressWindow();
        if (!readOnlyView.empty()) umount2(readOnlyView.c_str(), MNT_DETACH);
        mounts.reset();
        SetAlertAnswerer(nullptr);
        // The undo stack holds volumes of this test's catalog.
        ClearUndoStack();
        gUndoWinInfo = nullptr;
    }
    // Reads the dates again from the mounted disk. Call it after adding to the tree in a way that
    // may move the root folder's date, and before AddCatalogued, which builds its copy from
    // created and a date worked out from modified. A created of 0 means the file system gives no
    // creation date, and tests that need to recognize the disk are skipped.
    void Refresh() {
        ASSERT_EQ(tb::FSGetVolumeInfo(vRefNum, info), tb::noErr);
        created = UUTCDateTimeToSecs(info.createDate);
        modified = UUTCDateTimeToSecs(info.modifyDate);
    }
    // A scan that may ask questions, with no window. The last argument is the quiet one; a test
    // that wants a quiet scan calls ScanDrive itself.
    OSErr Scan() { return ScanDrive(catalog.info(), nullptr, vRefNum, true, false); }

    // The disk as a read-only volume: a read-only bind mount of its folder
    // takes the folder's place in the volume list. False when mounting is
    // not allowed here.
    bool ViewReadOnly() {
        // The mount point ends in the same folder name as the disk, so the read-only volume still
        // matches the catalogued "Archive Disk".
        const std::string point = dir / "read-only/Archive Disk";
        if (std::system(("mkdir -p '" + point + "'").c_str()) != 0) return false;
        // Held from before the first mount until TearDown has unmounted, also when one of the
        // steps below fails.
        mounts.emplace();
        if (mount(disk.c_str(), point.c_str(), nullptr, MS_BIND, nullptr) != 0) return false;
        // Noted before the second mount call, so that TearDown removes the bind mount even if
        // making it read-only fails.
        readOnlyView = point;
        // Linux does not apply the read-only flag when a bind mount is first made; it takes this
        // second call, a remount of the bind.
        if (mount(nullptr, point.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) return false;
        volumes.Remove(disk);
        // The view is another volume with its own reference number, so the number and the dates
        // must both be taken anew.
        vRefNum = volumes.Add(point);
        Refresh();
        return info.modifyDateCoversVolume;
    }

    // A catalogued copy of the disk, older than the mounted one.
    VolumeHandle AddCatalogued(uint32_t serial, uint32_t modifiedDate) {
        // The note and comment hang on a.txt alone. They can reach a fresh copy only if the scan
        // pairs the catalogued a.txt with the file on disk.
        qvtest::ItemSpec noted = qvtest::File("a.txt", 10);
        noted.note = "keep this note";
        noted.comment = "keep this comment";
        // Items are matched by creation date and name.
        tb::FSRef ref;
        tb::FSCatalogInfo fileInfo;
        EXPECT_EQ(tb::FSPathMakeRef(disk + "/a.txt", ref), tb::noErr);
        EXPECT_EQ(tb::FSGetCatalogInfo(ref, fileInfo), tb::noErr);
        noted.created = UUTCDateTimeToSecs(fileInfo.createDate);
        // c.txt is left out on purpose: the old copy has two files and the disk three, so the
        // counts tell a real rescan from a copy left as it was.
        qvtest::ItemSpec folder = qvtest::Folder("Docs", {qvtest::File("b.txt", 20)});
        // The creation date is the mounted disk's own, which lets the scan recognize it. The
        // modification date is the caller's: modified - 100 makes a copy that is out of date,
        // modified one that looks current. The 35 letters are longer than the name field of the
        // volume keeps.
        qvtest::DiskSpec spec = Disk("Archive Disk", serial, created, modifiedDate, 777, std::string(35, 'U'));
        spec.diskType = 5;
        spec.items = {noted, folder};
        VolumeHandle v = catalog.AddDisk(spec);
        DataPtr root{v, kRootOffset};
        const char note[] = "disk note";
        // The size leaves out the terminating zero, so the text read back by ExtText compares
        // equal to "disk note".
        qvtest::PutItemExtData(catalog.info(), root, catalog.info()->noteExtID, note, sizeof(note) - 1);
        tb::UTF8ToPStr("Boxes", v->labelTemplateName, sizeof(v->labelTemplateName));
        v->labelCopies = 3;
        bool whole = false;
        // The label list entry and the flag on the volume are set separately, and
        // ExpectCarriedOver checks both. An update has to move the entry to the new volume as well
        // as copy the flag.
        LRAddSpecToList(catalog.info(), &root, &whole, false);
        v->volumeFlags |= kOnLabelListFlag;
        return v;
    }

    // Checks what AddCatalogued put in against the volume that took its place. It fits only
    // updates made without alert 63, since an update through that alert resets the label settings.
    void ExpectCarriedOver(VolumeHandle fresh, uint32_t serial) {
        EXPECT_EQ(fresh->serial, serial);
        DataPtr root{fresh, kRootOffset};
        EXPECT_EQ(ExtText(catalog.info(), root, catalog.info()->noteExtID), "disk note");
        // The user's name of 35 letters is kept twice: its first 27 in the volume itself, and the
        // whole of it in the extended data, after one leading byte that substr(1) drops.
        EXPECT_EQ(tb::PStrToUTF8(fresh->userVolumeName), std::string(27, 'U'));
        EXPECT_EQ(ExtText(catalog.info(), root, catalog.info()->userVolumeExtID).substr(1), std::string(35, 'U'));
        EXPECT_EQ(tb::PStrToUTF8(fresh->labelTemplateName), "Boxes");
        EXPECT_EQ(fresh->labelCopies, 3);
        EXPECT_NE(fresh->volumeFlags & kOnLabelListFlag, 0u);
        EXPECT_EQ(catalog.info()->labelListCount, 1);
        // The list still has a single entry, and index 0 must now lead to the fresh volume. Were
        // the old one still there, the count alone would not show it.
        EXPECT_EQ(LRFindInList(catalog.info(), fresh), 0);
        EXPECT_EQ(uint32_t(Root(fresh).diskType), 5u);
        DataPtr a = qvtest::FindItem(catalog.info(), fresh, "a.txt");
        ASSERT_NE(a.volume, nullptr);
        EXPECT_EQ(ExtText(catalog.info(), a, catalog.info()->noteExtID), "keep this note");
        EXPECT_EQ(ExtText(catalog.info(), a, catalog.info()->commentExtID), "keep this comment");
    }

    qvtest::TempDir dir;
    qvtest::ListedVolumes volumes;
    qvtest::CatalogBuilder catalog;
    std::unique_ptr<qvtest::TreeBuilder> tree;
    std::string disk;
    tb::FSVolumeRefNum vRefNum = 0;
    tb::FSVolumeInfo info;
    uint32_t created = 0, modified = 0;
    // Answers are given in order and removed as they are used; asked keeps the alert numbers in
    // the order they came up. A test with several scans clears asked between them.
    std::vector<int16_t> answers, asked;
    // errorText is the first parameter of alert 21, the alert shown for a failed scan.
    // readOnlyView is the path TearDown unmounts, also for the loop-mounted image of one test;
    // empty means nothing is mounted.
    std::string errorText, readOnlyView;
    std::optional<qvtest::MountTableLock> mounts;  // while a mount of this test stands
    std::vector<std::string> params;  // the first parameter of each alert asked
};

TEST_F(ScanDriveTest, ANewDiskJoinsTheCatalogWithTheSmallestFreeSerial) {
    // Serials 1, 2 and 4 are taken, so counting up from 1 the first free one is 3. The creation
    // dates lie more than 1000 seconds from the disk's, so none of the three can be taken for it.
    catalog.info()->startingSerial = 1;
    for (uint32_t serial : {1u, 2u, 4u})
        catalog.AddDisk(Disk("Disk " + std::to_string(serial), serial, created + serial + 1000));
    ASSERT_EQ(Scan(), tb::noErr);
    EXPECT_TRUE(asked.empty());
    auto listed = Listed(catalog.info());
    ASSERT_EQ(listed.size(), 4u);
    VolumeHandle fresh = nullptr;
    for (VolumeHandle v : listed)
        if (v->volumeState & kVolJustAdded) fresh = v;
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->serial, 3u);
    EXPECT_EQ(fresh->fileCount, 3u);
    EXPECT_EQ(tb::PStrToUTF8(Root(fresh).name), "Archive Disk");
    EXPECT_EQ(uint32_t(Root(fresh).descendantCount), 4u);
    EXPECT_EQ(fresh->labelCopies, 1);
    EXPECT_EQ(fresh->volumeFlags & kOnLabelListFlag, 0u);
    EXPECT_EQ(uint32_t(catalog.info()->volumeCount), 4u);
    // Adding a disk can be undone, but it replaced nothing: the mode is set while the stack of
    // replaced volumes stays empty. An update leaves the old copy there instead.
    EXPECT_EQ(gUndoMode, kUndoRescan);
    EXPECT_EQ(gUndoWinInfo, catalog.info());
    EXPECT_EQ(gUndoStack, nullptr);
    EXPECT_EQ(catalog.info()->savedState, 0);
    EXPECT_EQ(scannerMode, kScannerNewDisk);
}

TEST_F(ScanDriveTest, UpdatingWithoutAskingCarriesTheUsersDataOver) {
    if (created == 0) GTEST_SKIP() << "this file system keeps no creation dates";
    gScanFlags |= kScanUpdateWithoutAsking;
    VolumeHandle old = AddCatalogued(8, modified - 100);
    ASSERT_EQ(Scan(), tb::noErr);
    EXPECT_TRUE(asked.empty());
    auto listed = Listed(catalog.info());
    ASSERT_EQ(listed.size(), 1u);
    VolumeHandle fresh = listed[0];
    EXPECT_NE(fresh, old);
    ExpectCarriedOver(fresh, 8);
    EXPECT_EQ(scannerMode, kScannerUpdate);
    EXPECT_EQ(gUndoMode, kUndoRescan);
    // The old copy is not freed by the update. It leaves the catalog's list, is marked deleted and
    // waits on the undo stack, which is why the test may still read its root record.
    EXPECT_EQ(gUndoStack, old);
    EXPECT_NE(Root(old).flags & kFDDeleted, 0);
    // Only the three files of the fresh copy count; the two of the replaced copy must have been
    // taken off the total.
    EXPECT_EQ(uint32_t(catalog.info()->totalFiles), 3u);
}

TEST_F(ScanDriveTest, ARescanWhileInsideAFolderOfThatDiskReturnsToAllDisks) {
    if (created == 0) GTEST_SKIP() << "this file system keeps no creation dates";
    gScanFlags |= kScanUpdateWithoutAsking;
    VolumeHandle old = AddCatalogued(8, modified - 100);
    CatalogWindowInfo* c = catalog.info();
    GoDownInHierarchy(c, nullptr, qvtest::FindItem(c, old, "Docs"), 2);
    // Makes sure a level really was entered, or the check for an empty stack after the scan would
    // prove nothing.
    ASSERT_NE(c->levelStack, nullptr);
    ASSERT_EQ(Scan(), tb::noErr);
    // The level was of the old copy, which the rescan replaced.
    EXPECT_EQ(c->levelStack, nullptr);
    auto listed = Listed(c);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_NE(listed[0], old);
    EXPECT_EQ(gUndoStack, old);
}

TEST_F(ScanDriveTest, Alert63DecidesBetweenUpdateNewDiskAndNothing) {
    if (created == 0) GTEST_SKIP() << "this file system keeps no creation dates";
    struct Case {
        int16_t answer;
        size_t disks;
    };
    // Answer 2 updates, 3 adds a second disk, 1 does nothing. The rounds share one catalog, so
    // their order counts: the first replaces the old copy, the second adds a disk that is removed
    // again, and the third must leave the result of the first for the checks after the loop.
    const Case cases[] = {{2, 1}, {3, 2}, {1, 1}};
    VolumeHandle old = AddCatalogued(8, modified - 100);
    for (const Case& c : cases) {
        answers = {c.answer};
        asked.clear();
        ASSERT_EQ(Scan(), tb::noErr);
        EXPECT_EQ(asked, std::vector<int16_t>{63}) << c.answer;
        EXPECT_EQ(Listed(catalog.info()).size(), c.disks) << c.answer;
        if (c.answer == 3) {
            // Added as a new disk: a new serial, nothing carried; then taken out for the next case.
            VolumeHandle fresh = nullptr;
            for (VolumeHandle v : Listed(catalog.info()))
                if (v != old) fresh = v;
            ASSERT_NE(fresh, nullptr);
            // The updated disk holds 8, so the smallest free serial is 1. A single label copy, not
            // the 3 of the catalogued one, shows that nothing was carried over.
            EXPECT_EQ(fresh->serial, 1u);
            EXPECT_EQ(fresh->labelCopies, 1);
            RemoveVolumeFromList(catalog.info(), fresh);
        }
    }
    // Through alert 63 the disk keeps its serial and the user's data, but its
    // label settings start afresh: one copy, off the label list, the default template.
    VolumeHandle fresh = Listed(catalog.info())[0];
    // This is the copy made by the first round, with answer 2; the two later rounds must not have
    // touched it.
    EXPECT_NE(fresh, old);
    EXPECT_EQ(fresh->serial, 8u);
    EXPECT_EQ(ExtText(catalog.info(), DataPtr{fresh, kRootOffset}, catalog.info()->noteExtID), "disk note");
    EXPECT_EQ(fresh->labelCopies, 1);
    EXPECT_EQ(fresh->volumeFlags & kOnLabelListFlag, 0u);
    EXPECT_EQ(catalog.info()->labelListCount, 0);
    EXPECT_EQ(tb::PStrToUTF8(fresh->labelTemplateName), tb::PStrToUTF8(defaultLabelTemplate));
    DataPtr a = qvtest::FindItem(catalog.info(), fresh, "a.txt");
    ASSERT_NE(a.volume, nullptr);
    EXPECT_EQ(ExtText(catalog.info(), a, catalog.info()->noteExtID), "keep this note");
}

TEST_F(ScanDriveTest, AWritableDiskWithTheSameDateIsUpdatedWithoutAlert64) {
    if (created == 0) GTEST_SKIP() << "this file system keeps no creation dates";
    gScanFlags |= kScanUpdateWithoutAsking;
    // The catalogued date equals the disk's, and the new file changes only the date of Docs. On a
    // writable disk equal dates prove nothing, so the scan has to walk the disk and not ask
    // whether to leave it.
    VolumeHandle old = AddCatalogued(8, modified);
    tree->File("Docs/new.txt", 5);  // deep inside: the root folder's date stands
    ASSERT_EQ(Scan(), tb::noErr);
    EXPECT_TRUE(asked.empty());
    auto listed = Listed(catalog.info());
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_NE(listed[0], old);
    EXPECT_NE(qvtest::FindItem(catalog.info(), listed[0], "Docs/new.txt").volume, nullptr);
}

TEST_F(ScanDriveTest, AnUnchangedDiskAsksAlert64) {
    if (created == 0) GTEST_SKIP() << "this file system keeps no creation dates";
    // Only a read-only disk can be known unchanged by its date.
    if (!ViewReadOnly()) GTEST_SKIP() << "cannot mount a read-only view here: needs root and mount rights";
    gScanFlags |= kScanUpdateWithoutAsking;
    VolumeHandle old = AddCatalogued(8, modified);
    // In alert 64 answer 2 leaves the catalog alone, 1 adds the disk as a new one and 3 updates
    // it. The numbers do not mean the same as in alert 63. The option to update without asking
    // does not suppress this alert.
    answers = {2};
    ASSERT_EQ(Scan(), tb::noErr);
    EXPECT_EQ(asked, std::vector<int16_t>{64});
    EXPECT_EQ(Listed(catalog.info()), std::vector<VolumeHandle>{old});

    asked.clear();
    answers = {1};
    ASSERT_EQ(Scan(), tb::noErr);
    EXPECT_EQ(asked, std::vector<int16_t>{64});
    auto listed = Listed(catalog.info());
    ASSERT_EQ(listed.size(), 2u);
    VolumeHandle added = listed[0] == old ? listed[1] : listed[0];
    EXPECT_EQ(added->serial, 1u);

    // Back to one catalogued copy, so that the next answer has a single disk to update.
    RemoveVolumeFromList(catalog.info(), added);
    asked.clear();
    answers = {3};
    ASSERT_EQ(Scan(), tb::noErr);
    EXPECT_EQ(asked, std::vector<int16_t>{64});
    listed = Listed(catalog.info());
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_NE(listed[0], old);
    EXPECT_EQ(listed[0]->serial, 8u);

    // quiet: no question, so an unchanged disk is left as it is.
    asked.clear();
    Refresh();
    VolumeHandle current = listed[0];
    DataPtr root{current, kRootOffset};
    FileDirInfo rec = Root(current);
    // Puts the disk's present date into the record, so this scan surely meets an unchanged disk
    // whatever the update before it stored.
    rec.modified = modified;
    PutFileData(root, rec, 0);
    ASSERT_EQ(ScanDrive(catalog.info(), nullptr, vRefNum, true, true), tb::noErr);
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(Listed(catalog.info()), std::vector<VolumeHandle>{current});
}

TEST_F(ScanDriveTest, AutomaticScansFollowTheKnownDiskOption) {
    if (created == 0) GTEST_SKIP() << "this file system keeps no creation dates";
    VolumeHandle old = AddCatalogued(8, modified - 100);
    // Marks the scan as an automatic one. With gInBackground at 0 the option for known disks in
    // front decides: off, the scan returns noErr and leaves the old copy; on, it updates without a
    // question. The flag is global and must be cleared again before other tests scan.
    bkgndScannerActivated = 1;
    gInBackground = 0;
    gScanFlags &= ~kScanAutoKnownInFront;
    EXPECT_EQ(Scan(), tb::noErr);
    EXPECT_EQ(Listed(catalog.info()), std::vector<VolumeHandle>{old});
    gScanFlags |= kScanAutoKnownInFront;
    EXPECT_EQ(Scan(), tb::noErr);
    bkgndScannerActivated = 0;
    EXPECT_TRUE(asked.empty());
    auto listed = Listed(catalog.info());
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_NE(listed[0], old);
    EXPECT_EQ(listed[0]->serial, 8u);
}

TEST_F(ScanDriveTest, AFailedUpdateLeavesTheOldCopyInPlaceWithNothingToUndo) {
    if (created == 0) GTEST_SKIP() << "this file system keeps no creation dates";
    gScanFlags |= kScanUpdateWithoutAsking;
    // More items than the first growth of a volume that reports no counts.
    for (int i = 0; i < 2100; ++i) tree->File("many/f" + std::to_string(i));
    Refresh();
    VolumeHandle old = AddCatalogued(8, modified - 100);
    // Free memory and memory in use together make up the present budget, which is put back right
    // after the scan so that the checks do not run short themselves.
    const int64_t saved = tb::FreeMem() + tb::MemoryInUse();
    // Room for the first 2,000 records but not for the next 2,000, and no
    // scratch folder to spill them to.
    qvtest::ScratchFolderGuard noScratch(qvtest::ScratchFolderGuard::kNoFolder);
    // Measured from what is in use now, after the old copy was built; growing the catalog later
    // than this line would eat into the room meant for the scan.
    tb::SetMemoryBudget(tb::MemoryInUse() + 2000 * int64_t(kRecordSize) + 60000 + 51200);
    OSErr err = Scan();
    tb::SetMemoryBudget(saved);
    EXPECT_EQ(err, tb::memFullErr);
    EXPECT_EQ(asked, std::vector<int16_t>{21});
    EXPECT_EQ(errorText, "-108");
    EXPECT_EQ(Listed(catalog.info()), std::vector<VolumeHandle>{old});
    // The old copy must come back whole: in the list, no longer marked deleted, still on the label
    // list, and with nothing on the undo stack that points to it.
    EXPECT_EQ(Root(old).flags & kFDDeleted, 0);
    EXPECT_NE(old->volumeFlags & kOnLabelListFlag, 0u);
    EXPECT_EQ(catalog.info()->labelListCount, 1);
    EXPECT_EQ(uint32_t(catalog.info()->volumeCount), 1u);
    EXPECT_EQ(gUndoMode, kUndoNothing);
    EXPECT_EQ(gUndoStack, nullptr);
    EXPECT_EQ(currentData, nullptr);
    // With nothing to undo, no disk counts as added by the last operation.
    EXPECT_EQ(old->volumeState & kVolJustAdded, 0);
}

TEST_F(ScanDriveTest, ADiskThatGoesAwayDuringTheScanIsBackedOutWithAnAlert) {
    if (created == 0) GTEST_SKIP() << "this file system keeps no creation dates";
    gScanFlags |= kScanUpdateWithoutAsking;
    // 40 folders of 500 files make 20,000, enough of a walk for the other thread to move the disk
    // away before it ends.
    for (int f = 0; f < 40; ++f)
        for (int i = 0; i < 500; ++i) tree->File("bulk " + std::to_string(f) + "/" + std::to_string(i));
    Refresh();
    VolumeHandle old = AddCatalogued(8, modified - 100);
    // The disk disappears once the walk is under way: its folder moves away.
    const std::string gone = dir / "gone";
    std::atomic<bool> moved{false};
    filesScanned = 0;  // before the thread looks, or a count left by an earlier scan sets it off
    std::thread eject([&] {
        const volatile uint32_t* scanned = &filesScanned;
        // The deadline ends the thread even if the scan fails before it counts a file; without it
        // the join below would never return.
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (*scanned == 0 && std::chrono::steady_clock::now() < until) std::this_thread::yield();
        moved = std::rename(disk.c_str(), gone.c_str()) == 0;
    });
    OSErr err = Scan();
    eject.join();
    ASSERT_TRUE(moved);
    // The walk goes on through the folders it holds open; the volume is missed
    // when the root record is made.
    if (err == tb::noErr) GTEST_SKIP() << "the scan finished before the disk went away";
    EXPECT_NE(err, tb::noErr);
    EXPECT_EQ(asked, std::vector<int16_t>{21});
    // The alert shows the same error that the caller gets, as a plain number.
    EXPECT_EQ(errorText, std::to_string(err));
    EXPECT_EQ(Listed(catalog.info()), std::vector<VolumeHandle>{old});
    EXPECT_EQ(Root(old).flags & kFDDeleted, 0);
    EXPECT_EQ(gUndoMode, kUndoNothing);
    EXPECT_EQ(gUndoStack, nullptr);
    // The folder returns to the path the fixture knows before TearDown and the helpers clean up.
    std::rename(gone.c_str(), disk.c_str());
}

// A real disk: an ext4 image, loop-mounted. A file added two folders down
// moves no date of the root folder, and the rescan still takes it in. Once
// the disk is mounted read-only, its date alone tells that nothing changed.
TEST_F(ScanDriveTest, ARescanOfARealDiskSeesAChangeDeepInside) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting an image needs root";
    mounts.emplace();
    const std::string image = dir / "real.img", point = dir / "Real Disk";
    // Inodes of 256 bytes have room for a creation date, which ext4 cannot keep in 128-byte ones.
    // The rescan needs that date to recognize the disk.
    const std::string make = "truncate -s 16M '" + image + "' && mkfs.ext4 -q -I 256 -L 'Real Disk' '" + image +
                             "' >/dev/null 2>&1 && mkdir '" + point + "' && mount -o loop '" + image + "' '" + point +
                             "' 2>/dev/null";
    if (std::system(make.c_str()) != 0) GTEST_SKIP() << "loop mounts are not allowed here";
    readOnlyView = point;  // unmounted at the end
    // The real mount is not in the fixture's list. With the variable gone and the volumes read
    // again, it can be found by its path.
    unsetenv("QUORVANE_ONLY_LISTED_VOLUMES");
    tb::FSRefreshVolumes();
    ASSERT_EQ(tb::FSGetVolumeForPath(point, vRefNum), tb::noErr);
    qvtest::TreeBuilder real(point);
    real.File("Projects/2026/plan.txt", 10);
    Refresh();
    ASSERT_FALSE(info.modifyDateCoversVolume);
    ASSERT_EQ(Scan(), tb::noErr);
    ASSERT_EQ(Listed(catalog.info()).size(), 1u);

    gScanFlags |= kScanUpdateWithoutAsking;
    const uint32_t before = modified;
    real.File("Projects/2026/added.txt", 20);
    Refresh();
    // If the root folder's date had moved, the rescan could have noticed the change by the date
    // alone, and the test would show nothing.
    ASSERT_EQ(modified, before) << "the root folder's date moved; the case is not made";
    ASSERT_EQ(Scan(), tb::noErr);
    EXPECT_TRUE(asked.empty());
    auto listed = Listed(catalog.info());
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_NE(qvtest::FindItem(catalog.info(), listed[0], "Projects/2026/added.txt").volume, nullptr);

    ASSERT_EQ(std::system(("mount -o remount,ro '" + point + "'").c_str()), 0);
    Refresh();
    ASSERT_TRUE(info.modifyDateCoversVolume);
    ASSERT_EQ(Scan(), tb::noErr);
    // No answer is scripted, so the alert gets its default, which leaves the catalog as it is: the
    // same volume, not a new copy.
    EXPECT_EQ(asked, std::vector<int16_t>{64});
    EXPECT_EQ(Listed(catalog.info()), listed);
}

// A folder at the deepest level a catalog holds is catalogued empty, and the
// user is told once, naming the first such folder, after the scan.
TEST_F(ScanDriveTest, FoldersTooDeepForACatalogAreNamedOnceAfterTheScan) {
    // The chain is shared, and each branch adds one folder at the limit with "beyond" inside it.
    // "second" is made before "first", so the name in the alert does not follow the order of
    // creation.
    const std::vector<std::string> chain(kDeepestFolderLevel - 2, "d");
    for (const char* bounded : {"second", "first"}) {
        std::vector<std::string> path = chain;
        path.insert(path.end(), {bounded, "beyond"});
        close(tree->Nest("Docs", path));
    }
    ASSERT_EQ(Scan(), tb::noErr);
    EXPECT_EQ(asked, std::vector<int16_t>{71});
    EXPECT_EQ(params, std::vector<std::string>{"first"});
    auto listed = Listed(catalog.info());
    ASSERT_EQ(listed.size(), 1u);
    // The four items of the plain disk, the shared chain and the two folders at the limit;
    // "beyond" is not counted. With a limit of 10 that would be 4 + 8 + 2 = 14.
    EXPECT_EQ(+Root(listed[0]).descendantCount, 4u + uint32_t(kDeepestFolderLevel - 2) + 2u);
    // What the walk kept is what a document holds: it saves and opens whole.
    std::vector<uint8_t> bytes;
    ASSERT_EQ(qvtest::WriteDocument(catalog.info(), dir / "Deep.qvc", false, &bytes), tb::noErr);
    CatalogWindowInfo* back = nullptr;
    ASSERT_EQ(qvtest::ReadDocument(dir / "Deep read.qvc", bytes, back), tb::noErr);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(+(back->volumeCount), 1u);
    EXPECT_EQ(+Root(back->volumeListHead).descendantCount, +Root(listed[0]).descendantCount);
    DisposeCatalogWindowRecord(back);
    // Still only the one alert: writing and reading the document raised none of their own.
    EXPECT_EQ(asked, std::vector<int16_t>{71});
}

TEST_F(ScanDriveTest, AVolumeThatCannotBeReadReturnsItsErrorAndShowsNothing) {
    // No volume has this number. The error goes back to the caller without alert 21, unlike a scan
    // that fails once it is under way.
    EXPECT_EQ(ScanDrive(catalog.info(), nullptr, tb::FSVolumeRefNum(-32000), true, false), tb::nsvErr);
    EXPECT_TRUE(asked.empty());
    EXPECT_TRUE(Listed(catalog.info()).empty());
}

TEST_F(ScanDriveTest, UpdateVolumeInCatalogRescansTheSelectedDisks) {
    if (created == 0) GTEST_SKIP() << "this file system keeps no creation dates";
    VolumeHandle old = AddCatalogued(8, modified - 100);
    // Its creation date is 50 seconds off, so the mounted disk cannot be mistaken for it.
    VolumeHandle other = catalog.AddDisk(Disk("Not Mounted", 2, created + 50));
    for (VolumeHandle v : {old, other}) {
        DataPtr root{v, kRootOffset};
        FileDirInfo rec = Root(v);
        // The command works on the selected disks, and the selection is a flag in each root
        // record.
        rec.flags |= kFDSelected;
        PutFileData(root, rec, 0);
    }
    // The disk that is not mounted is asked for; the user cancels.
    int findDialogs = 0;
    tb::NavSetShownHookForTests([&] {
        ++findDialogs;
        tb::NavTestRespond(false);
    });
    UpdateVolumeInCatalog(catalog.info(), nullptr);
    // The hook refers to a local variable of this test and must not outlive it.
    tb::NavSetShownHookForTests(nullptr);
    EXPECT_EQ(findDialogs, 1);
    // The disk's date differs from the catalogued one, yet alert 63 does not come up: choosing the
    // command is answer enough. The option to update without asking must be off afterwards, so
    // that later scans ask again.
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(gScanFlags & kScanUpdateWithoutAsking, 0u);
    auto listed = Listed(catalog.info());
    ASSERT_EQ(listed.size(), 2u);
    VolumeHandle fresh = listed[0] == other ? listed[1] : listed[0];
    EXPECT_NE(fresh, old);
    EXPECT_EQ(fresh->serial, 8u);
}

}  // namespace
