// The integrity check over catalogs built sound and then damaged by hand:
// the summary's counts, the reports of bad records, and links that lead off
// the item area or round in a cycle.
#include "Sources/Palvek/dataMem_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Sources/Dialogs/dialogs.h"
#include "Sources/Dialogs/dialogs_app.h"
#include "Sources/MoreInterface/operationStatus.h"
#include "Sources/Palvek/palvek.h"
#include "Sources/Windows/windows.h"
#include "tests/support/AppHarness.h"
#include "tests/support/CatalogBuilder.h"
#include "Toolbox/Events.h"

using namespace qvtest;

namespace {

// The strings carry their length in the first byte and the text after it, so bytes 3,'a','b','c'
// give "abc". A null parameter gives an empty string.
std::string Text(const unsigned char* p) { return p ? std::string(reinterpret_cast<const char*>(p + 1), p[0]) : ""; }

struct Shown {
    std::string message, detail;
};

// Each test starts from one sound disk of 13 records: the root, folders A and B, four files in A,
// three in B and three at the top. A test damages it through Get and Put or through the volume's
// own fields, runs Check, and compares the alerts gathered in shown.
class IntegrityMalformed : public ::testing::Test {
protected:
    void SetUp() override {
        // The check speaks through alert 54, with the message as first parameter and the summary
        // or the item's path as second. Both are copied into strings here, so the tests can read
        // them after the alert has gone.
        SetAlertAnswerer([this](const AlertRequest& r) -> int16_t {
            EXPECT_EQ(r.number, 54);
            shown.push_back({Text(r.params[0]), Text(r.params[1])});
            return 1;
        });
        DiskSpec disk;
        disk.name = "Disk";
        disk.items = {Folder("A", {File("a1"), File("a2"), File("a3"), File("a4")}),
                      Folder("B", {File("b1"), File("b2"), File("b3")}), File("c1"), File("c2"), File("c3")};
        volume = catalog.AddDisk(disk);
        // Four files in A, three in B and three at the top make ten. The check compares this total
        // with the records, so another value would add an error to the tests that expect a sound
        // catalog.
        catalog.info()->totalFiles = 10;
    }
    void TearDown() override { ResetLongOperation(); }

    // Gives a copy: a change to it reaches the catalog only through Put. Paths here use slashes
    // and leave out the disk's name, while the check reports the same item as "Disk:A:a2". The
    // last argument is the scratch file, 0 here because the volume stays in memory.
    FileDirInfo Get(const std::string& path) {
        FileDirInfo r;
        GetFileData(FindItem(catalog.info(), volume, path), r, 0);
        return r;
    }
    // Overwrites the one record and adjusts neither neighbours nor counts itself, which is how a
    // test leaves the catalog inconsistent.
    void Put(const std::string& path, const FileDirInfo& r) {
        PutFileData(FindItem(catalog.info(), volume, path), r, 0);
    }
    void Check() {
        // Cleared before the check so that a flag left over from earlier work is not taken for an
        // abort of this one.
        longOperationAborted = false;
        VerifyDataIntegrity(catalog.info());
    }

    CatalogBuilder catalog;
    VolumeHandle volume = nullptr;
    std::vector<Shown> shown;
};

TEST_F(IntegrityMalformed, SoundDiskWithAFreeSlotReportsTheSummary) {
    ASSERT_EQ(AllocateMoreMem(catalog.info(), 1, volume), tb::noErr);
    // The new record is the last one, so its offset is the length of the records before it: 14
    // records now, and the slot begins where 13 end.
    const uint32_t slot = VolumeLengthForRecords(VolumeRecordCount(volume) - 1);
    FileDirInfo free{};
    // The slot needs both the deleted flag and its place at the head of the free list. On the list
    // without the flag it would be reported as a non-deleted item.
    free.flags = kFDDeleted;
    PutFileData({volume, slot}, free, 0);
    volume->freeSlotList = slot;
    Check();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].message, "Integrity check complete.  No errors found.");
    // The free slot counts among the items checked as well as among the deleted ones: the root, 12
    // items and the slot make 14.
    EXPECT_EQ(shown[0].detail, "14 items checked - 1 deleted items");
}

TEST_F(IntegrityMalformed, EmptyCatalogCountsNothing) {
    // This catalog has no disks, so not even a root record is counted. The fixture's own catalog
    // takes no part.
    CatalogBuilder empty;
    longOperationAborted = false;
    VerifyDataIntegrity(empty.info());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].detail, "0 items checked - 0 deleted items");
}

TEST_F(IntegrityMalformed, EveryFaultOfOneRecordIsShownAndNoSummary) {
    FileDirInfo r = Get("A/a2");
    // Two faults in one record: a2 no longer leads back to a1, and its depth is wrong. Each gets
    // its own alert, the link before the depth, and the size of 2 proves that no summary follows.
    r.prevSibling = 0;
    r.depth = 7;
    Put("A/a2", r);
    Check();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].message, "Errors found - bad previous link");
    EXPECT_EQ(shown[1].message, "Errors found - bad item depth");
    EXPECT_EQ(shown[0].detail, "Disk:A:a2");
}

TEST_F(IntegrityMalformed, ContainerCountsAreCheckedAfterItsChildren) {
    FileDirInfo r = Get("B");
    // B's children stay sound and only its stored total is one too high, so the error must name B
    // itself and not one of its files.
    r.descendantCount += 1;
    Put("B", r);
    Check();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].message, "Errors found - incorrect total item count");
    EXPECT_EQ(shown[0].detail, "Disk:B");
}

// The counts the status bar shows and a document keeps must be the records':
// a disk's or the catalog's count that is off is an error, named on the disk.
TEST_F(IntegrityMalformed, CountsThatDifferFromTheRecordsAreErrors) {
    // The catalog record is packed, so its counts are reached through
    // functions rather than member pointers, which would load misaligned.
    using Bump = void (*)(VolumeRecord*, CatalogWindowInfo*, int);
    // The change takes its amount as a parameter, so the same function damages a count with 1 and
    // restores it with -1. The catalog's own counts belong to no disk, and their errors come with
    // an empty detail.
    struct Case {
        const char* what;
        Bump bump;
        const char* message;
        const char* detail;
    } cases[] = {
        {"disk files", [](VolumeRecord* v, CatalogWindowInfo*, int d) { v->fileCount += d; },
         "Errors found - incorrect file count", "Disk"},
        {"disk archives", [](VolumeRecord* v, CatalogWindowInfo*, int d) { v->archiveCount += d; },
         "Errors found - incorrect archive count", "Disk"},
        {"catalog files", [](VolumeRecord*, CatalogWindowInfo* c, int d) { c->totalFiles += d; },
         "Errors found - incorrect catalog file count", ""},
        {"catalog archives", [](VolumeRecord*, CatalogWindowInfo* c, int d) { c->totalArchives += d; },
         "Errors found - incorrect catalog archive count", ""},
    };
    // The cases share the fixture's catalog, so each undoes its change before the next begins.
    // Otherwise a second error would join the one expected.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        shown.clear();
        c.bump(volume, catalog.info(), 1);
        Check();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].message, c.message);
        EXPECT_EQ(shown[0].detail, c.detail);
        c.bump(volume, catalog.info(), -1);
    }
    // An archive counts as a file and as an archive: folder A made a Zip
    // archive is sound once both counts have grown by one.
    shown.clear();
    // The file counts go from 10 to 11 and the archive counts from 0 to 1, on the disk and in the
    // catalog alike. No check runs between these steps, since the catalog is inconsistent until
    // the last of them.
    volume->fileCount += 1;
    catalog.info()->totalFiles += 1;
    FileDirInfo a = Get("A");
    a.archiveType = 9;
    Put("A", a);
    volume->archiveCount += 1;
    catalog.info()->totalArchives += 1;
    Check();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].message, "Integrity check complete.  No errors found.");
}

TEST_F(IntegrityMalformed, UnlistedHiddenChildOfAnOpenFolderFailsOnlyWhileHiddenItemsShow) {
    FileDirInfo folder = Get("A");
    // Once A is open its children are expected to carry kFDListed. Without the loop below, the
    // unlisted files would be errors in the first check too.
    folder.flags |= kFDExpanded;
    Put("A", folder);
    for (const char* name : {"A/a1", "A/a2", "A/a3", "A/a4"}) {
        FileDirInfo r = Get(name);
        r.flags |= kFDListed;
        // Only a3 is taken off the list and hidden. The complement widens the flags to int, hence
        // the cast back to 16 bits.
        if (std::string(name) == "A/a3") r.flags = uint16_t((r.flags & ~kFDListed) | kFDHidden);
        Put(name, r);
    }
    Check();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].message, "Integrity check complete.  No errors found.");
    shown.clear();
    // No record changes between the two checks. The view flag alone turns the unlisted a3 from
    // acceptable into an error.
    catalog.info()->viewFlags |= kViewShowHidden;
    Check();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].message, "Errors found - non-visible item in open directory");
    EXPECT_EQ(shown[0].detail, "Disk:A:a3");
}

TEST_F(IntegrityMalformed, NonDeletedRecordOnTheFreeListEndsTheCheck) {
    // c1 is a live record, so the list's first entry is already wrong. One alert and no summary
    // show that the check ends there.
    volume->freeSlotList = FindItem(catalog.info(), volume, "c1").offset;
    Check();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].message, "Errors found - non-deleted item in deleted item list");
    EXPECT_EQ(shown[0].detail, "Disk:c1");
}

TEST_F(IntegrityMalformed, BadLinksAreReportedBeforeBeingFollowed) {
    struct Case {
        const char* what;
        std::string item;  // whose link is damaged
        bool firstChild;   // else nextSibling, which then leads back to A's first child
        uint32_t link;
        std::string message, path;
    };
    const std::vector<Case> cases = {
        {"firstChild past the area", "A", true, 0x7FFFFF00, "Errors found - bad item link", "Disk:A"},
        {"firstChild off the grid", "B", true, kFirstItemOffset + 1, "Errors found - bad item link", "Disk:B"},
        {"firstChild at the root", "B", true, kRootOffset, "Errors found - bad item link", "Disk:B"},
        {"sibling cycle", "A/a4", false, 0, "Errors found - bad previous link", "Disk:A:a1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new catalog for each case, because the damaged link is never put back.
        CatalogBuilder fresh;
        DiskSpec disk;
        disk.name = "Disk";
        disk.items = {Folder("A", {File("a1"), File("a2"), File("a3"), File("a4")}), Folder("B", {File("b1")})};
        VolumeHandle v = fresh.AddDisk(disk);
        const DataPtr at = FindItem(fresh.info(), v, c.item);
        FileDirInfo r;
        GetFileData(at, r, 0);
        // For the cycle, a4 is followed by a1 again. As a1 is the first child, its previous link
        // does not name a4, so the check reports a1 on meeting it the second time and does not go
        // round for ever. The case's own link value is unused there.
        if (c.firstChild) r.firstChild = c.link;
        else r.nextSibling = FindItem(fresh.info(), v, "A/a1").offset;
        PutFileData(at, r, 0);
        shown.clear();
        longOperationAborted = false;
        VerifyDataIntegrity(fresh.info());
        ResetLongOperation();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].message, c.message);
        EXPECT_EQ(shown[0].detail, c.path);
    }
}

TEST_F(IntegrityMalformed, VolumeRootMustBeARootAtDepthZero) {
    FileDirInfo root;
    // The root is addressed by its fixed offset, not looked up by path as the items are.
    GetFileData({volume, kRootOffset}, root, 0);
    root.depth = 1;
    PutFileData({volume, kRootOffset}, root, 0);
    Check();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].message, "Errors found - incorrect volume depth");
}

TEST_F(IntegrityMalformed, SecondButtonOfAFailedSaveRunsTheCheck) {
    std::vector<int16_t> numbers;
    SetAlertAnswerer([&](const AlertRequest& r) -> int16_t {
        numbers.push_back(r.number);
        shown.push_back({Text(r.params[0]), Text(r.params[1])});
        // The check's alert is answered with 1 and the failed save's with 2, the button that
        // starts the check. The check's texts are therefore the second entry in shown.
        return r.number == 54 ? 1 : 2;
    });
    longOperationAborted = false;
    SaveFileError(catalog.info(), 15, tb::ioErr);
    ASSERT_EQ(numbers.size(), 2u);
    EXPECT_EQ(numbers[1], 54);
    EXPECT_EQ(shown[1].detail, "13 items checked - 0 deleted items");
}

// The key row of catalog windows: Shift+Ctrl+Alt+Return checks the catalog in front.
TEST(IntegrityKey, ShiftCtrlAltReturnChecksTheFrontCatalog) {
    StartApplicationForTests();
    // Windows left by earlier tests are closed first, so that the new untitled one is in front.
    CloseAllWindowsForTests();
    ASSERT_TRUE(OpenNewUntitledWindow());
    RunLoopUntilIdle();
    std::vector<std::string> details;
    SetAlertAnswerer([&](const AlertRequest& r) -> int16_t {
        EXPECT_EQ(r.number, 54);
        details.push_back(Text(r.params[1]));
        return 1;
    });
    // The key goes to the catalog window, as a user types it there.
    auto press = [](uint16_t modifiers) {
        tb::EventRecord key;
        key.what = tb::keyDown;
        key.message = '\r';
        key.modifiers = modifiers;
        // Read at each press, so the key goes to whichever window is in front at that moment.
        key.window = theFrontWindow;
        tb::SimulateUserEvent(key);
        RunLoopUntilIdle();
    };
    press(tb::shiftKey | tb::cmdKey);  // without Alt it is no check
    EXPECT_TRUE(details.empty());
    // Here cmdKey stands for Ctrl and optionKey for Alt. The new catalog holds no disks, so the
    // check that runs counts nothing.
    press(tb::shiftKey | tb::cmdKey | tb::optionKey);
    ASSERT_EQ(details.size(), 1u);
    EXPECT_EQ(details[0], "0 items checked - 0 deleted items");
    CloseAllWindowsForTests();
}

}  // namespace
