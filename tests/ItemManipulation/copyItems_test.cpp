// Copying and moving catalog entries over catalogs built in memory: links,
// counts, sizes, free space, listing and the integrity check after each.
#include "Sources/ItemManipulation/copyItems.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Sources/Dialogs/dialogs.h"
#include "Sources/Drawing/sorting.h"
#include "Sources/Interface/selection.h"
#include "Sources/ItemManipulation/deleteItems.h"
#include "Sources/MoreInterface/operationStatus.h"
#include "Sources/Palvek/dataMem_check.h"
#include "Sources/Palvek/dataMem_scrap.h"
#include "tests/support/CatalogBuilder.h"

using namespace qvtest;

namespace {

std::string Text(const unsigned char* p) { return p ? std::string(reinterpret_cast<const char*>(p + 1), p[0]) : ""; }

FileDirInfo Rec(CatalogWindowInfo* c, const DataPtr& p) {
    FileDirInfo r;
    GetFileData(p, r, c->scratchRefNum);
    return r;
}

// The integrity check's verdict on a catalog.
std::string Integrity(CatalogWindowInfo* c) {
    std::string said;
    SetAlertAnswerer([&](const AlertRequest& r) -> int16_t {
        said = Text(r.params[0]);
        return 1;
    });
    longOperationAborted = false;
    VerifyDataIntegrity(c);
    ResetLongOperation();
    // The answerer holds a reference to the local string, so it must be taken out before the
    // function returns; a later alert would otherwise write to a string that is gone.
    SetAlertAnswerer(nullptr);
    return said;
}
const std::string kSound = "Integrity check complete.  No errors found.";

// The names of a container's children in list order.
std::vector<std::string> Children(CatalogWindowInfo* c, const DataPtr& container) {
    std::vector<std::string> names;
    // Follows the chain kept in the records: the parent's firstChild, then nextSibling from record
    // to record, with 0 as the end. Offsets count within the container's own volume.
    for (uint32_t at = Rec(c, container).firstChild; at != 0; at = Rec(c, {container.volume, at}).nextSibling)
        names.push_back(ItemName(c, {container.volume, at}));
    return names;
}

std::string Comment(CatalogWindowInfo* c, const DataPtr& p) {
    char buffer[256];
    int16_t length = sizeof buffer;
    if (!GetExtData(p, Rec(c, p), buffer, c->commentExtID, length, c->extScratchRefNum)) return "";
    return std::string(buffer, size_t(length));
}

// The source catalog holds two disks, the target one disk with an empty Inbox. Disk One has five
// files adding up to 26 bytes but 600 bytes in use, 1000 less 400 free, so a test can tell whether
// a size came from the files or from the disk.
class Copying : public ::testing::Test {
protected:
    void SetUp() override {
        ResetLongOperation();
        DiskSpec one;
        one.name = "One";
        one.serial = 1;
        one.capacity = 1000;
        one.freeBytes = 400;
        one.items = {Folder("A", {File("a1", 10), Folder("Sub", {File("s1", 5), File("s2", 7)})}),
                     Folder("B", {File("b1", 1)}), File("top", 3)};
        first = source.AddDisk(one);
        DiskSpec two;
        two.name = "Two";
        two.serial = 2;
        two.capacity = 5000;
        two.freeBytes = 4000;
        two.items = {Folder("T", {File("t1", 2)})};
        second = source.AddDisk(two);
        DiskSpec other;
        other.name = "Other";
        other.serial = 9;
        other.capacity = 9000;
        other.freeBytes = 8000;
        other.items = {Folder("Inbox")};
        third = target.AddDisk(other);
    }
    void TearDown() override { ResetLongOperation(); }

    DataPtr At(VolumeHandle v, const std::string& path) { return FindItem(source.info(), v, path); }

    CatalogBuilder source, target;
    VolumeHandle first = nullptr, second = nullptr, third = nullptr;
};

// Sub is three records and 12 bytes. A drops from 22 bytes and 4 descendants to 10 and 1; B rises
// from 1 byte and 1 descendant to 13 and 4. Records are relinked in place, so the record and file
// counts hold still.
TEST_F(Copying, MoveWithinADiskChangesLinksCountsAndSizesOnly) {
    CatalogWindowInfo* c = source.info();
    const uint32_t records = VolumeRecordCount(first);
    const FileDirInfo rootBefore = Rec(c, At(first, ""));
    const DataPtr sub = At(first, "A/Sub");
    // The last argument picks the operation: false moves, true copies.
    ASSERT_EQ(CIMoveWithinVolume(c, nullptr, sub, At(first, "B"), false), tb::noErr);

    EXPECT_EQ(FindItem(c, first, "B/Sub").offset, sub.offset);  // the record stays where it was
    EXPECT_EQ(FindItem(c, first, "A/Sub").volume, nullptr);
    EXPECT_EQ(Children(c, At(first, "A")), std::vector<std::string>{"a1"});
    const FileDirInfo a = Rec(c, At(first, "A")), b = Rec(c, At(first, "B"));
    EXPECT_EQ(a.size, 10u);
    EXPECT_EQ(a.childCount, 1u);
    EXPECT_EQ(a.descendantCount, 1u);
    EXPECT_EQ(b.size, 13u);
    EXPECT_EQ(b.childCount, 2u);
    EXPECT_EQ(b.descendantCount, 4u);
    EXPECT_EQ(Rec(c, At(first, "B/Sub")).depth, 2);
    EXPECT_EQ(Rec(c, At(first, "B/Sub/s2")).depth, 3);
    // The root is a common ancestor: nothing changes there.
    const FileDirInfo root = Rec(c, At(first, ""));
    EXPECT_EQ(root.descendantCount, rootBefore.descendantCount);
    EXPECT_EQ(root.childCount, rootBefore.childCount);
    EXPECT_EQ(uint64_t{first->freeBytes}, 400u);
    EXPECT_EQ(VolumeRecordCount(first), records);
    EXPECT_EQ(uint32_t{first->fileCount}, 5u);
    EXPECT_EQ(Integrity(c), kSound);
}

// Comments are read through each catalog's own extension storage, so the copy has to carry them
// across. Inbox gains 1 + 2 + 4 = 7 bytes and 4 descendants, F and its three files, while the file
// counts rise by 3, since a folder does not count as a file.
TEST_F(Copying, FolderCopiedToADiskOfAnotherCatalogKeepsItsDataAndSortsWhenOpened) {
    CatalogWindowInfo* s = source.info();
    CatalogWindowInfo* t = target.info();
    const std::vector<std::string> names = {"c", "a", "b"};
    DiskSpec disk;
    disk.name = "Three";
    disk.serial = 3;
    disk.items = {Folder("F", {File("c", 1), File("a", 2), File("b", 4)})};
    VolumeHandle v = source.AddDisk(disk);
    for (const std::string& n : names) {
        const std::string text = "comment of " + n;
        PutItemExtData(s, FindItem(s, v, "F/" + n), s->commentExtID, text.data(), uint16_t(text.size()));
    }
    const uint32_t sourceFiles = s->totalFiles, targetFiles = t->totalFiles;
    const DataPtr inbox = FindItem(t, third, "Inbox");
    ASSERT_EQ(CICopyBetweenVolumes(s, nullptr, FindItem(s, v, "F"), t, nullptr, inbox), tb::noErr);

    const DataPtr copy = FindItem(t, third, "Inbox/F");
    ASSERT_NE(copy.volume, nullptr);
    FileDirInfo record = Rec(t, copy);
    EXPECT_EQ(record.childCount, 3u);
    EXPECT_EQ(record.size, 7u);
    EXPECT_EQ(record.depth, 2);
    EXPECT_FALSE(record.flags & kFDListed);  // the inbox is closed
    // A sort key other than the current one leaves the folder marked as not yet sorted; the
    // ordering waits until it is opened.
    EXPECT_NE(record.sortKey, CurrentSortKey(t));
    for (const std::string& n : names) EXPECT_EQ(Comment(t, FindItem(t, third, "Inbox/F/" + n)), "comment of " + n);
    EXPECT_EQ(Rec(t, inbox).size, 7u);
    EXPECT_EQ(Rec(t, inbox).descendantCount, 4u);
    EXPECT_EQ(uint64_t{third->freeBytes}, 8000u - 7u);
    EXPECT_EQ(uint32_t{third->fileCount}, 3u);
    EXPECT_EQ(uint32_t{t->totalFiles}, targetFiles + 3);
    EXPECT_EQ(uint32_t{s->totalFiles}, sourceFiles);

    EXPECT_EQ(Integrity(t), kSound);
    EXPECT_EQ(Integrity(s), kSound);

    // Puts the folder in its opened state by hand: the flags are stored first, then SortDirectory
    // relinks the children, which were given as c, a, b.
    record.flags |= kFDExpanded | kFDListed;
    PutFileData(copy, record, t->scratchRefNum);
    SortDirectory(t, copy, record);
    EXPECT_EQ(Children(t, copy), (std::vector<std::string>{"a", "b", "c"}));
}

// The folder's size is the disk's used space, 1000 - 400 = 600, not the 26 bytes of its files. T
// goes from 2 to 602 and its disk loses 600 free bytes, while the copied disk's own free space
// stays.
TEST_F(Copying, DiskRowCopiedIntoAFolderBecomesAPlainFolderOfItsUsedBytes) {
    CatalogWindowInfo* s = source.info();
    const DataPtr t = At(second, "T");
    ASSERT_EQ(CICopyBetweenVolumes(s, nullptr, At(first, ""), s, nullptr, t), tb::noErr);
    const DataPtr copy = At(second, "T/One");
    ASSERT_NE(copy.volume, nullptr);
    const FileDirInfo record = Rec(s, copy);
    EXPECT_TRUE(record.flags & kFDContainer);
    EXPECT_EQ(record.archiveType, 0);
    EXPECT_EQ(record.size, 600u);
    EXPECT_EQ(record.depth, 2);
    EXPECT_EQ(Children(s, copy).size(), 3u);
    EXPECT_EQ(Rec(s, t).size, 602u);
    EXPECT_EQ(uint64_t{second->freeBytes}, 4000u - 600u);
    EXPECT_EQ(uint64_t{first->freeBytes}, 400u);
    EXPECT_EQ(uint32_t{second->fileCount}, 1u + 5u);
    EXPECT_EQ(Integrity(s), kSound);
}

// Deleting top frees one record slot, and copying b1 needs just one, so it lands at the same
// offset and the volume does not grow. Sub then needs three, for itself and two files, with none
// free. Files on the disk come to 5 - 1 + 1 + 2 = 7, and the one on Two makes the catalog's 8.
TEST_F(Copying, CopyAfterADeletionReusesTheFreedSlot) {
    CatalogWindowInfo* c = source.info();
    const DataPtr gone = At(first, "top");
    ASSERT_TRUE(CDeleteItem(c, nullptr, first, gone.offset, false, false, false));
    const uint32_t records = VolumeRecordCount(first);
    ASSERT_EQ(CIMoveWithinVolume(c, nullptr, At(first, "B/b1"), At(first, "A"), true), tb::noErr);
    EXPECT_EQ(At(first, "A/b1").offset, gone.offset);
    EXPECT_EQ(VolumeRecordCount(first), records);
    EXPECT_EQ(first->freeSlotList, 0u);
    // The next copy grows the area by exactly what it needs.
    ASSERT_EQ(CIMoveWithinVolume(c, nullptr, At(first, "A/Sub"), At(first, "B"), true), tb::noErr);
    EXPECT_EQ(VolumeRecordCount(first), records + 3);
    EXPECT_EQ(Children(c, At(first, "B/Sub")).size(), 2u);
    EXPECT_EQ(uint32_t{first->fileCount}, 4u + 1u + 2u);
    EXPECT_EQ(uint32_t{c->totalFiles}, 7u + 1u);
    EXPECT_EQ(Integrity(c), kSound);
}

TEST_F(Copying, ListingFollowsTheTargetAndAMoveOutOfSightLeavesTheSelection) {
    CatalogWindowInfo* c = source.info();
    // The disk and A open, B closed, as the list shows them.
    const std::pair<const char*, uint16_t> shown[] = {{"", kFDExpanded},        {"A", kFDExpanded | kFDListed},
                                                      {"A/a1", kFDListed},      {"A/Sub", kFDListed},
                                                      {"B", kFDListed},         {"top", kFDListed}};
    for (const auto& [path, flags] : shown) {
        FileDirInfo r = Rec(c, At(first, path));
        r.flags |= flags;
        PutFileData(At(first, path), r, c->scratchRefNum);
    }
    // The flags were set by hand, so the check first confirms that they agree with each other; a
    // failure at the end then comes from the operations.
    ASSERT_EQ(Integrity(c), kSound);
    struct Case {
        const char* item;
        const char* target;
        bool copy;
        const char* result;
        bool listed;
    };
    // The rows run in order on one catalog, each on what the last one left. The target decides:
    // open A lists what arrives, closed B does not, even when the item was listed where it came
    // from.
    const Case cases[] = {
        {"B/b1", "A", true, "A/b1", true},
        {"top", "B", true, "B/top", false},
        {"A/Sub", "B", true, "B/Sub", false},
        {"top", "A", false, "A/top", true},
    };
    for (const Case& k : cases) {
        ASSERT_EQ(CIMoveWithinVolume(c, nullptr, At(first, k.item), At(first, k.target), k.copy), tb::noErr);
        const DataPtr made = At(first, k.result);
        ASSERT_NE(made.volume, nullptr) << k.result;
        EXPECT_EQ((Rec(c, made).flags & kFDListed) != 0, k.listed) << k.result;
    }
    EXPECT_FALSE(Rec(c, At(first, "B/Sub/s1")).flags & kFDListed);

    const DataPtr moved = At(first, "A/a1");
    AddASelection(c, nullptr, moved, Rec(c, moved), 1, false, 0, false);
    ASSERT_EQ(c->selectionHead != nullptr, true);
    // B is closed, so the moved item leaves the list. It must not stay selected out of sight, so
    // both its flag and its place in the selection list have to go.
    ASSERT_EQ(CIMoveWithinVolume(c, nullptr, moved, At(first, "B"), false), tb::noErr);
    EXPECT_FALSE(Rec(c, At(first, "B/a1")).flags & kFDListed);
    EXPECT_FALSE(Rec(c, At(first, "B/a1")).flags & kFDSelected);
    EXPECT_EQ(c->selectionHead, nullptr);
    EXPECT_EQ(Integrity(c), kSound);
}

TEST_F(Copying, IntoItsOwnSubtreeChangesNothing) {
    CatalogWindowInfo* c = source.info();
    const uint32_t records = VolumeRecordCount(first);
    // A folder into itself, a folder into its child, and the root into a folder beneath it: moving
    // any of them would make a loop in the tree. A refusal must also leave no half-made records,
    // so the count and A's children are compared afterwards.
    const struct {
        const char* item;
        const char* target;
    } cases[] = {{"A", "A"}, {"A", "A/Sub"}, {"", "B"}};
    for (const auto& k : cases) {
        for (bool copy : {false, true}) {
            EXPECT_EQ(CIMoveWithinVolume(c, nullptr, At(first, k.item), At(first, k.target), copy), tb::paramErr)
                << k.item << " -> " << k.target << " copy " << copy;
        }
    }
    EXPECT_EQ(VolumeRecordCount(first), records);
    EXPECT_EQ(Children(c, At(first, "A")), (std::vector<std::string>{"a1", "Sub"}));
    EXPECT_EQ(Integrity(c), kSound);
}

TEST_F(Copying, WholeDiskGoesIntoAnotherCatalogAndTheUserScrapStays) {
    CatalogWindowInfo* t = target.info();
    // The scrap outlives a single test, so it is emptied first and again at the end. Copying a
    // whole disk must leave the one disk placed there alone.
    ASSERT_EQ(ResetMyScrap(), tb::noErr);
    ASSERT_TRUE(AddDiskToMyScrap(t, third));
    const uint32_t files = t->totalFiles;
    EXPECT_EQ(CICopyVolumeCatalog(source.info(), second, t), tb::noErr);
    // The copied disk is expected at the end of the volume list. If the last one is still the disk
    // that was there before, nothing was added.
    VolumeHandle last = t->volumeListHead;
    while (last->nextVolume) last = last->nextVolume;
    ASSERT_NE(last, third);
    EXPECT_EQ(ItemName(t, FindItem(t, last, "T/t1")), "t1");
    EXPECT_EQ(uint32_t{t->totalFiles}, files + 1);
    EXPECT_EQ(CountScrapDisks(), 1u);
    EXPECT_EQ(Integrity(t), kSound);
    ResetMyScrap();
}

}  // namespace
