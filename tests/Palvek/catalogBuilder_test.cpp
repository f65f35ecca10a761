// The test catalog builder lays volumes out as a scan does: depth-first from
// the root at 136, links, depths, counts, sizes and names as the records hold them.
#include "tests/support/CatalogBuilder.h"

#include <gtest/gtest.h>

#include "Toolbox/Endian.h"

using namespace qvtest;

namespace {

// The result is a copy; changing it does not change the catalog.
FileDirInfo Read(CatalogWindowInfo* cInfo, const DataPtr& ptr) {
    FileDirInfo rec;
    GetFileData(ptr, rec, cInfo->scratchRefNum);
    return rec;
}

}  // namespace

TEST(CatalogBuilder, NewCatalogHeaderHasTheNewCatalogValues) {
    CatalogBuilder b;
    CatalogWindowInfo* c = b.info();
    // The unary plus passes the macro a plain value instead of a reference to the record's field.
    EXPECT_EQ(+c->signature1, tb::FourCC("disk"));
    EXPECT_EQ(+c->signature2, tb::FourCC("vorn"));
    EXPECT_EQ(+c->signature3, tb::FourCC("1.00"));
    EXPECT_EQ(+c->signature4, tb::FourCC("bryl"));
    EXPECT_EQ(+c->fileFormat, 2);
    EXPECT_EQ(+c->startingSerial, 1);
    EXPECT_EQ(+c->fileSortMethod, 1);
    EXPECT_EQ(+c->volumeSortMethod, 1);
    EXPECT_EQ(c->nameExtID, 4);
    EXPECT_EQ(c->noteExtID, 2);
    EXPECT_EQ(c->volumeListHead, nullptr);
    // The default columns are name, size, kind, modified in slots 0..3.
    EXPECT_EQ(c->columnSlotOfKind[kColumnName], 0);
    EXPECT_EQ(c->columnSlotOfKind[kColumnSize], 1);
    EXPECT_EQ(c->columnSlotOfKind[kColumnKind], 2);
    EXPECT_EQ(c->columnSlotOfKind[kColumnModified], 3);
    EXPECT_EQ(c->columnSlotOfKind[kColumnComment], -1);
    EXPECT_EQ(c->columns[0].kind, kColumnName);
    EXPECT_EQ(c->columnWidths[kColumnName], 240);
}

TEST(CatalogBuilder, LaysOutTheTreeDepthFirstWithLinksCountsAndSizes) {
    CatalogBuilder b;
    CatalogWindowInfo* c = b.info();
    DiskSpec disk;
    disk.name = "Work";
    disk.serial = 7;
    disk.capacity = 5000;
    disk.diskType = 3;
    // Docs comes with a folder between two files, so the records of its children are not adjacent,
    // and Empty covers a folder without a first child.
    disk.items = {Folder("Docs", {File("a.txt", 10), Folder("Inner", {File("deep", 5)}), File("b.txt", 20)}),
                  File("top", 100), Folder("Empty")};
    VolumeHandle v = b.AddDisk(disk);

    // The root and seven items make eight records. The file count leaves folders out: a.txt, deep,
    // b.txt and top.
    EXPECT_EQ(VolumeRecordCount(v), 8u);
    EXPECT_EQ(v->serial, 7u);
    EXPECT_EQ(v->labelCopies, 1);
    EXPECT_EQ(v->fileCount, 4u);
    EXPECT_EQ(v->archiveCount, 0u);
    EXPECT_EQ(c->volumeListHead, v);
    EXPECT_EQ(c->volumeListTail, v);
    EXPECT_EQ(+c->volumeCount, 1u);
    EXPECT_EQ(+c->totalFiles, 4u);

    FileDirInfo root = Read(c, {v, kRootOffset});
    EXPECT_EQ(+root.archiveType, kVolumeRootType);
    EXPECT_EQ(+root.sortKey, kNeverSorted);
    EXPECT_TRUE(root.flags & kFDContainer);
    // Records are 84 bytes long, so the first item follows the root at 136 + 84 = 220 and the last
    // of the seven lies at 136 + 7 * 84 = 724.
    EXPECT_EQ(+root.firstChild, 220u);
    // The root's size is the disk's capacity, not the sum of its contents, which would be 135.
    EXPECT_EQ(+root.size, 5000u);
    EXPECT_EQ(+root.diskType, 3u);
    EXPECT_EQ(+root.depth, 0);
    EXPECT_EQ(+root.childCount, 3u);
    // childCount takes only the top level, here 3, while descendantCount takes every item below at
    // any depth.
    EXPECT_EQ(+root.descendantCount, 7u);
    EXPECT_EQ(ItemName(c, {v, kRootOffset}), "Work");

    // offset, name, parent, depth, prev, next, firstChild, childCount, descendants, size
    struct Row { uint32_t off; const char* name; uint32_t parent; uint16_t depth; uint32_t prev, next, first, kids, desc;
                 uint64_t size; };
    // Offsets rise by 84 in depth-first order. A folder's size is the total of what it holds: Docs
    // has 10 + 5 + 20 = 35, and its four descendants include "deep", two levels down.
    const Row rows[] = {
        {220, "Docs", 136, 1, 0, 556, 304, 3, 4, 35},
        {304, "a.txt", 220, 2, 0, 388, 0, 0, 0, 10},
        {388, "Inner", 220, 2, 304, 472, 472 /* its first child */, 1, 1, 5},
        {472, "deep", 388, 3, 0, 0, 0, 0, 0, 5},
        {556, "b.txt", 220, 2, 388, 0, 0, 0, 0, 20},
        {640, "top", 136, 1, 220, 724, 0, 0, 0, 100},
        {724, "Empty", 136, 1, 640, 0, 0, 0, 0, 0},
    };
    // b.txt follows Inner's subtree; Docs' next sibling is "top" at 640.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        FileDirInfo rec = Read(c, {v, r.off});
        const bool container = rec.flags & kFDContainer;
        EXPECT_EQ(ItemName(c, {v, r.off}), r.name);
        EXPECT_EQ(+rec.parent, +r.parent);
        EXPECT_EQ(+rec.depth, +r.depth);
        // Sibling links pass over subtrees: b.txt at 556 points back to Inner at 388, not to the
        // record just before it, "deep" at 472.
        EXPECT_EQ(+rec.prevSibling, r.prev);
        EXPECT_EQ(+rec.extOffset, kNoExtData);
        EXPECT_EQ(+rec.size, +r.size);
        if (container) {
            EXPECT_EQ(+rec.archiveType, 0);
            EXPECT_EQ(+rec.sortKey, kNeverSorted);
            EXPECT_EQ(+rec.childCount, r.kids);
            EXPECT_EQ(+rec.descendantCount, r.desc);
            // In depth-first order a folder's first child is the very next record. A folder
            // without children stores 0, which cannot be an item's offset because the root already
            // lies at 136.
            if (r.kids) EXPECT_EQ(+rec.firstChild, r.off + 84);
            else EXPECT_EQ(+rec.firstChild, 0u);
        } else {
            EXPECT_EQ(+rec.fileType, tb::FourCC("TEXT"));
            EXPECT_EQ(+rec.fileCreator, tb::FourCC("ttxt"));
        }
    }
    EXPECT_EQ(+Read(c, {v, 220}).nextSibling, 640u);
    // A next sibling of 0 ends the chain, as b.txt is the last child of Docs.
    EXPECT_EQ(+Read(c, {v, 556}).nextSibling, 0u);

    EXPECT_TRUE(DataEqual(FindItem(c, v, "Docs/Inner/deep"), DataPtr{v, 472}));
    // An empty path means the disk's root.
    EXPECT_TRUE(DataEqual(FindItem(c, v, ""), DataPtr{v, kRootOffset}));
    // A failed search is told by a null volume, both for a name that does not exist and for a path
    // that tries to go on below a file.
    EXPECT_EQ(FindItem(c, v, "Docs/missing").volume, nullptr);
    EXPECT_EQ(FindItem(c, v, "top/under-a-file").volume, nullptr);
}

TEST(CatalogBuilder, LongNamesNotesCommentsVersionsAndArchivesGoWhereAScanPutsThem) {
    CatalogBuilder b;
    CatalogWindowInfo* c = b.info();
    // 40 characters are more than the name field of an item record holds, so the full name has to
    // be kept outside the record.
    const std::string longName(40, 'n');
    ItemSpec noted = File("noted", 1);
    noted.note = "my note";
    noted.comment = "finder comment";
    noted.version = 0x01020000;
    ItemSpec archive = File("pack.sit", 0);
    archive.archiveType = 2;
    archive.children = {File("inside", 3)};
    DiskSpec disk;
    disk.name = std::string(30, 'V');
    // The user name of 28 characters is one too long for the root's own name field, which holds
    // 27.
    disk.userName = std::string(28, 'U');
    disk.items = {Folder("F", {noted}), File(longName, 2), archive};
    VolumeHandle v = b.AddDisk(disk);

    EXPECT_EQ(ItemName(c, FindItem(c, v, longName)), longName);
    FileDirInfo rec = Read(c, FindItem(c, v, longName));
    // The record itself holds only the first 31 characters, while ItemName above returned all 40.
    EXPECT_EQ(rec.name[0], 31);

    // The root shows the user name; the real name is kept whole as well.
    DataPtr root{v, kRootOffset};
    FileDirInfo rootRec = Read(c, root);
    EXPECT_EQ(ItemName(c, root), std::string(28, 'U'));
    Str255 real;
    // This call reports success with 0, whereas GetExtData below returns 1 when it has found the
    // data.
    ASSERT_EQ(GetRealVolumeName(c, root, rootRec, real), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(real + 1), real[0]), std::string(30, 'V'));
    EXPECT_EQ(rootRec.name[0], 27);

    DataPtr notedPtr = FindItem(c, v, "F/noted");
    rec = Read(c, notedPtr);
    char buffer[64];
    // The length goes in as the buffer's size and comes back as the number of bytes found, so it
    // must be set again before each call; otherwise the next read would be limited to the previous
    // length.
    int16_t length = sizeof buffer;
    ASSERT_EQ(GetExtData(notedPtr, rec, buffer, c->noteExtID, length, c->extScratchRefNum), 1);
    EXPECT_EQ(std::string(buffer, length), "my note");
    length = sizeof buffer;
    ASSERT_EQ(GetExtData(notedPtr, rec, buffer, c->commentExtID, length, c->extScratchRefNum), 1);
    EXPECT_EQ(std::string(buffer, length), "finder comment");
    length = sizeof buffer;
    ASSERT_EQ(GetExtData(notedPtr, rec, buffer, c->versionExtID, length, c->extScratchRefNum), 1);
    EXPECT_EQ(length, 4);
    // The version is stored as four bytes, high byte first, so it is read with GetBE32 and not as
    // a native integer.
    EXPECT_EQ(tb::GetBE32(reinterpret_cast<uint8_t*>(buffer)), 0x01020000u);
    // An item note marks the item and its ancestors custom.
    EXPECT_TRUE(rec.flags & kFDCustom);
    EXPECT_TRUE(Read(c, FindItem(c, v, "F")).flags & kFDCustom);
    EXPECT_TRUE(rootRec.flags & kFDCustom);

    FileDirInfo arc = Read(c, FindItem(c, v, "pack.sit"));
    // The item was made as a file of size 0; its archive type and children make it a container,
    // and its size becomes the 3 bytes of what is inside.
    EXPECT_TRUE(arc.flags & kFDContainer);
    EXPECT_TRUE(arc.flags & kFDCustom);
    EXPECT_EQ(+arc.archiveType, 2);
    EXPECT_EQ(+arc.size, 3u);
    // Nothing was noted on this item: being inside an archive is enough for the custom flag.
    EXPECT_TRUE(Read(c, FindItem(c, v, "pack.sit/inside")).flags & kFDCustom);
    // An archive counts as a file and so does each file inside it; the folder F does not count.
    EXPECT_EQ(v->fileCount, 4u);  // noted, long, the archive, inside
    EXPECT_EQ(v->archiveCount, 1u);
}

TEST(CatalogBuilder, DisksAreLinkedAtTheTailAndCounted) {
    CatalogBuilder b;
    CatalogWindowInfo* c = b.info();
    DiskSpec one;
    one.name = "One";
    one.items = {File("x")};
    DiskSpec two;
    two.name = "Two";
    two.serial = 2;
    two.items = {File("y"), File("z")};
    VolumeHandle v1 = b.AddDisk(one);
    VolumeHandle v2 = b.AddDisk(two);
    // New disks go in at the tail, so the list keeps the order of the AddDisk calls. Both
    // directions are checked, and null marks either end.
    EXPECT_EQ(c->volumeListHead, v1);
    EXPECT_EQ(c->volumeListTail, v2);
    EXPECT_EQ(v1->nextVolume, v2);
    EXPECT_EQ(v2->prevVolume, v1);
    EXPECT_EQ(v1->prevVolume, nullptr);
    EXPECT_EQ(v2->nextVolume, nullptr);
    EXPECT_EQ(+c->volumeCount, 2u);
    // One file on the first disk and two on the second.
    EXPECT_EQ(+c->totalFiles, 3u);
}
