// The volume walk over real folder trees scanned as volumes: records, links,
// depth-first order, counts, sizes, names, flags, exclusions, extension data,
// carry-over of user data on an update, growth and stopped scans.
#include "Sources/Scanning/scanner.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/fsuid.h>
#include <sys/xattr.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Sources/Dialogs/dialogs.h"
#include "Sources/DiskTypes/diskTypes.h"
#include "Sources/Palvek/filing_prefs.h"
#include "Sources/Palvek/utilities.h"
#include "Sources/Scanning/updater_customList.h"
#include "Toolbox/Memory.h"
#include "Toolbox/Text.h"
#include "Toolbox/Volumes.h"
#include "tests/support/MemoryBudget.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/ScanHarness.h"
#include "tests/support/TempDir.h"
#include "tests/support/TreeBuilder.h"

using namespace qvtest;

namespace {

// Turns a Pascal string into a std::string: the first byte is the length and the characters follow
// it, so the bytes 3, a, b, c give "abc". The length byte decides where the text ends, so zero
// bytes inside the name are kept.
std::string PStr(const unsigned char* p) {
    return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

// Checks the links of a container against the depth-first layout: children
// follow their parent at once, each subtree in one run, counts and sizes
// summed. `next` is the offset the next record must have.
void CheckSubtree(VolumeHandle volume, uint32_t offset, const FileDirInfo& container, uint32_t& next) {
    uint32_t children = 0;
    uint32_t records = 0;
    uint64_t size = 0;
    uint32_t prev = 0;
    uint32_t child = container.firstChild;
    // Depth-first order puts a container's first child directly behind it, so the link can be
    // computed from the container's own offset. A container with no descendants must hold 0, which
    // stands for no record. The unary plus hands the macro a copied value instead of a reference
    // to the record's field.
    EXPECT_EQ(+container.firstChild, +container.descendantCount > 0 ? offset + kRecordSize : 0u);
    // The second condition bounds the loop if the sibling links run in a circle: each pass adds at
    // least one to records, so the walk ends soon after the promised number and the count checks
    // below then report the mismatch.
    while (child != 0 && records <= container.descendantCount) {
        EXPECT_EQ(child, next) << "records are not depth-first at " << offset;
        // Set from the child's real offset, not from the expected one, so one misplaced record
        // gives one failure here and does not make each record after it fail too.
        next = child + kRecordSize;
        FileDirInfo r = RecordAt(volume, child);
        EXPECT_EQ(+r.parent, offset);
        EXPECT_EQ(r.depth, container.depth + 1);
        EXPECT_EQ(+r.prevSibling, prev);
        // The two counters differ once there are subfolders: children counts direct items, records
        // counts the whole subtree. For a folder holding c.txt and d, where d holds two items,
        // they end at 2 and 4.
        children++;
        records++;
        if (r.flags & kFDContainer) {
            // The recursive call moves next past the last record of the child's subtree, which is
            // where the child's next sibling has to be. It also checks r.descendantCount against
            // the links, so the line after it can add that count without walking again.
            CheckSubtree(volume, child, r, next);
            records += r.descendantCount;
        }
        // A folder's size already contains its contents, so direct children are enough for the
        // sum. Adding deeper records as well would count them twice.
        size += r.size;
        prev = child;
        child = r.nextSibling;
    }
    EXPECT_EQ(children, +container.childCount) << "at " << offset;
    EXPECT_EQ(records, +container.descendantCount) << "at " << offset;
    // The volume root is left out because its size field holds the capacity of the volume, not the
    // sum of its items.
    if (container.archiveType != kVolumeRootType) {
        EXPECT_EQ(size, +container.size) << "at " << offset;
    }
}

// Fixture for whole scans of real folders. A test fills tree_, calls ScanOk or Scan, and then
// reads the finished volume through the helpers below. Volumes stay alive until TearDown, so a
// test may scan several times and still use the earlier results, which the update tests depend on.
class ScannerWalk : public ::testing::Test {
protected:
    void SetUp() override {
        // The scan options are global and many tests change them, so they are saved here and put
        // back in TearDown. Logical sizes are switched on so that a file written with 10 bytes is
        // expected to have size 10, whatever block size the disk uses.
        savedFlags_ = gScanFlags;
        gScanFlags = kDefaultScanFlags | kScanLogicalSizes;
        tree_ = std::make_unique<TreeBuilder>(temp_ / "Scan Volume");
        // The empty path names the tree's root. The folder then exists to be mounted even when a
        // test adds no items.
        tree_->Folder("");
    }
    void TearDown() override {
        gScanFlags = savedFlags_;
        // Releases the results of all scans of the test together, including the bare volumes made
        // by BeginBareScan. A test must not dispose of such a volume itself, or it would be
        // released twice.
        for (VolumeHandle v : volumes_) DisposeVolume(v);
    }

    // Scans the tree as a volume; the volume record is released at the end.
    ScanOutcome Scan(ScanOptions options = {}) {
        // Each scan mounts the current tree_ again and overwrites vRefNum_, so a test that asks
        // for volume information afterwards gets that of the latest scan.
        vRefNum_ = MountFolderAsVolume(tree_->root());
        EXPECT_NE(vRefNum_, 0);
        ScanOutcome out = ScanVolumeForTest(&winInfo_, vRefNum_, options);
        // A stopped scan may hand back no volume, so null is not recorded for release.
        if (out.volume) volumes_.push_back(out.volume);
        return out;
    }
    // For scans that are expected to finish. The checks here do not end the test, so callers still
    // have to test out.volume before they read records from it.
    ScanOutcome ScanOk(ScanOptions options = {}) {
        ScanOutcome out = Scan(options);
        EXPECT_FALSE(out.aborted) << "scan stopped with " << out.error;
        EXPECT_NE(out.volume, nullptr);
        return out;
    }
    // Checks the whole volume: the root's subtree must start at the first item offset, follow the
    // depth-first layout, and together with the root itself account for all records. Seven
    // descendants therefore mean eight records.
    void CheckLayout(VolumeHandle volume) {
        FileDirInfo root = RecordAt(volume, kRootOffset);
        uint32_t next = kFirstItemOffset;
        CheckSubtree(volume, kRootOffset, root, next);
        EXPECT_EQ(VolumeRecordCount(volume), +root.descendantCount + 1);
    }
    // The child of `parent` with this full name, 0 when absent.
    uint32_t FindChild(VolumeHandle volume, uint32_t parent, const std::string& name) {
        // Follows the sibling links from the first child and compares whole names in the catalog's
        // form, including those too long for the record. It can therefore find names that contain
        // a slash, which Find cannot.
        uint32_t child = RecordAt(volume, parent).firstChild;
        while (child != 0 && ItemNameAt(&winInfo_, volume, child) != name) child = RecordAt(volume, child).nextSibling;
        return child;
    }
    // The offset of the item at `path` ("a/b/c", full names), 0 when absent.
    uint32_t Find(VolumeHandle volume, const std::string& path) {
        // Goes down one path component per pass. For "b/d/e.txt" it looks up b below the root, d
        // below b and e.txt below d, and stops with 0 at the first component that is missing.
        // Since a slash separates components, an item whose own name holds one must be looked up
        // with FindChild.
        uint32_t offset = kRootOffset;
        size_t start = 0;
        for (;;) {
            size_t slash = path.find('/', start);
            // When no slash is left, npos is passed on as the length, and substr then takes the
            // rest of the path.
            offset = FindChild(volume, offset, path.substr(start, slash == std::string::npos ? slash : slash - start));
            if (offset == 0 || slash == std::string::npos) return offset;
            start = slash + 1;
        }
    }
    std::vector<std::string> ChildNames(VolumeHandle volume, uint32_t offset) {
        std::vector<std::string> names;
        for (uint32_t c = RecordAt(volume, offset).firstChild; c != 0; c = RecordAt(volume, c).nextSibling)
            names.push_back(ItemNameAt(&winInfo_, volume, c));
        return names;
    }
    bool Xattrs() { return XattrsSupported(tree_->root()); }

    // Changes an item of a catalogued copy the way the user's commands do:
    // the record changed, then kFDCustom on it and its ancestors.
    void ChangeItem(VolumeHandle volume, const std::string& path, const std::function<void(FileDirInfo&)>& change) {
        // The item is changed in a copy of its record, and PutFileData at the end stores it. The
        // assertion leaves this helper but not the calling test, so with a wrong path the test
        // goes on with the volume unchanged.
        DataPtr item{volume, Find(volume, path)};
        ASSERT_NE(item.offset, 0u) << path;
        FileDirInfo r = RecordAt(volume, item.offset);
        change(r);
        UpdateCustomBits(&winInfo_, item, r);
        PutFileData(item, r, 0);
    }
    // Scans the tree again as an update of the catalogued copy `old`.
    ScanOutcome Rescan(VolumeHandle old) {
        // The options point at this local variable, which is valid because the scan is over before
        // the function returns. The old volume must still be alive, as it is while volumes_ holds
        // it.
        DataPtr oldRoot{old, kRootOffset};
        ScanOptions options;
        options.oldRoot = &oldRoot;
        return ScanOk(options);
    }
    // A bare volume record and scan state for calling the walk's parts alone.
    VolumeHandle BeginBareScan(uint32_t slots) {
        // The walk's functions take their state from globals, so these are set as for a scan that
        // has just begun: the mark stands on the root and one record is in use. The slots given to
        // memoryAllocated must match the length allocated. The abort flag and error are cleared,
        // so a test that wants them set must do it after this call.
        VolumeHandle volume = nullptr;
        EXPECT_EQ(AllocateMem(&winInfo_, VolumeLengthForRecords(slots), volume), 0);
        if (volume) volumes_.push_back(volume);
        currentData = volume;
        markSpec = DataPtr{volume, kRootOffset};
        totalFiles = 1;
        memoryAllocated = slots;
        diskScanAborted = 0;
        scanningError = 0;
        return volume;
    }

    // Declared before tree_, and members are destroyed in reverse order, so the folder outlives
    // the builder that works inside it.
    TempDir temp_;
    std::unique_ptr<TreeBuilder> tree_;
    // Shared by all scans of a test. The ids of the extension entries, such as winInfo_.nameExtID,
    // are read from here when a volume is searched for them.
    CatalogWindowInfo winInfo_;
    tb::FSVolumeRefNum vRefNum_ = 0;
    std::vector<VolumeHandle> volumes_;
    uint32_t savedFlags_ = 0;
};

// Builds a tree three levels deep whose counts can be followed by hand: a.txt, b with c.txt and d,
// d with e.txt and an empty folder, and f.txt. That makes 3 items at the root and 7 in all.
TEST_F(ScannerWalk, NestedFoldersAreLaidOutDepthFirst) {
    tree_->File("a.txt", 10);
    tree_->File("b/c.txt", 20);
    tree_->File("b/d/e.txt", 5);
    tree_->Folder("b/d/empty");
    tree_->File("f.txt", 7);
    ScanOutcome out = ScanOk();
    ASSERT_NE(out.volume, nullptr);
    VolumeHandle v = out.volume;
    CheckLayout(v);

    // Sorted by name, each folder followed at once by its subtree.
    const char* order[] = {"a.txt", "b", "c.txt", "d", "e.txt", "empty", "f.txt"};
    // All records have the same length and lie without gaps, so the index in the list gives the
    // offset. Item 4, e.txt, lies four record lengths after the first item.
    for (size_t i = 0; i < std::size(order); i++)
        EXPECT_EQ(ItemNameAt(&winInfo_, v, kFirstItemOffset + uint32_t(i) * kRecordSize), order[i]) << i;

    FileDirInfo root = RecordAt(v, kRootOffset);
    EXPECT_EQ(+root.childCount, 3u);
    EXPECT_EQ(+root.descendantCount, 7u);
    EXPECT_EQ(+out.childCount, 3u);
    EXPECT_EQ(out.records, 7u);
    EXPECT_EQ(+root.firstChild, kFirstItemOffset);

    FileDirInfo b = RecordAt(v, Find(v, "b"));
    EXPECT_TRUE(b.flags & kFDContainer);
    EXPECT_EQ(b.archiveType, 0);
    EXPECT_EQ(b.sortKey, kNeverSorted);
    EXPECT_EQ(+b.childCount, 2u);
    // The four are c.txt, d, e.txt and empty, while childCount covers just c.txt and d. The size
    // of 25 is 20 for c.txt plus 5 that reaches b through d.
    EXPECT_EQ(+b.descendantCount, 4u);
    EXPECT_EQ(+b.size, 25u);
    EXPECT_EQ(b.depth, 1);
    FileDirInfo e = RecordAt(v, Find(v, "b/d/e.txt"));
    EXPECT_EQ(e.depth, 3);
    EXPECT_EQ(+e.size, 5u);
    FileDirInfo empty = RecordAt(v, Find(v, "b/d/empty"));
    EXPECT_EQ(+empty.firstChild, 0u);
    EXPECT_EQ(+empty.childCount, 0u);
    // The folder is the last item of d, so it has no next sibling, although the record of f.txt
    // lies directly behind it. Links, not neighbouring records, tell where a folder ends.
    EXPECT_EQ(+empty.nextSibling, 0u);

    // Files are counted; folders are not.
    EXPECT_EQ(v->fileCount, 4u);
    EXPECT_EQ(howManyFiles, 4u);
    // Stored size: 98 for the header, 80 for the root, 37 + name per item.
    uint32_t names = 5 + 1 + 5 + 1 + 5 + 5 + 5;
    // Here that is 98 + 80 + 259 + 27 = 464. The names are counted by their real length, not by
    // the fixed room they have in a record.
    EXPECT_EQ(v->storedSize, 98u + 80u + 7u * 37u + names);
    // Unlike the two file counts above, this counter includes the three folders.
    EXPECT_EQ(filesScanned, 7u);
}

// With nothing below the root, the links and counts must be 0, and the root is the single record
// of the volume.
TEST_F(ScannerWalk, EmptyVolumeHasAnEmptyRoot) {
    ScanOutcome out = ScanOk();
    ASSERT_NE(out.volume, nullptr);
    FileDirInfo root = RecordAt(out.volume, kRootOffset);
    EXPECT_EQ(+root.firstChild, 0u);
    EXPECT_EQ(+root.childCount, 0u);
    EXPECT_EQ(+root.descendantCount, 0u);
    EXPECT_EQ(VolumeRecordCount(out.volume), 1u);
}

// Checks what the root record holds apart from its links: fields taken from the volume
// information, the fixed marks of a root, and the volume alias in the extension data.
TEST_F(ScannerWalk, VolumeRootRecord) {
    tree_->File("x", 1);
    ScanOptions options;
    options.diskTypeOverride = 7;
    ScanOutcome out = ScanOk(options);
    ASSERT_NE(out.volume, nullptr);
    FileDirInfo root = RecordAt(out.volume, kRootOffset);
    tb::FSVolumeInfo info;
    ASSERT_EQ(tb::FSGetVolumeInfo(vRefNum_, info), tb::noErr);

    EXPECT_EQ(root.flags & (kFDContainer | kFDListed), kFDContainer | kFDListed);
    EXPECT_FALSE(root.flags & kFDCustom);
    EXPECT_EQ(root.archiveType, kVolumeRootType);
    EXPECT_EQ(root.sortKey, kNeverSorted);
    EXPECT_EQ(+root.diskType, 7u);
    // The capacity of the volume is stored here, which is why CheckSubtree does not compare a
    // root's size with the sum of its items.
    EXPECT_EQ(+root.size, info.totalBytes);
    EXPECT_EQ(root.depth, 0);
    EXPECT_EQ(+root.prevSibling, 0u);
    EXPECT_EQ(+root.nextSibling, 0u);
    EXPECT_EQ(+root.created, UUTCDateTimeToSecs(info.createDate));
    EXPECT_EQ(+root.modified, UUTCDateTimeToSecs(info.modifyDate));
    EXPECT_EQ(PStr(root.name), "Scan Volume");
    // Other programs write to the same file system meanwhile.
    EXPECT_GT(out.volume->freeBytes, 0u);
    // Free space is read at two different moments, so a difference of up to 1 GiB (1 << 30 bytes)
    // is accepted.
    EXPECT_NEAR(double(out.volume->freeBytes), double(info.freeBytes), double(1 << 30));
    EXPECT_EQ(out.volume->labelCopies, 1);

    // The volume alias is kept whole.
    std::vector<uint8_t> alias;
    ASSERT_EQ(tb::FSNewVolumeAlias(vRefNum_, alias), tb::noErr);
    std::string stored;
    ASSERT_TRUE(ExtEntryAt(out.volume, kRootOffset, winInfo_.aliasExtID, stored));
    // Compared over its full length, since an alias is binary data and may contain zero bytes.
    EXPECT_EQ(stored, std::string(alias.begin(), alias.end()));

    // Without an override the disk type is the medium's.
    options.diskTypeOverride = -1;
    // The same tree is scanned again with the override off. The first volume is not lost when out
    // is overwritten, because Scan has put it on the release list.
    out = ScanOk(options);
    ASSERT_NE(out.volume, nullptr);
    EXPECT_EQ(+RecordAt(out.volume, kRootOffset).diskType, GetDiskType(vRefNum_));
    EXPECT_NE(+RecordAt(out.volume, kRootOffset).diskType, 0u);
}

// A root record has room for 27 characters of the name, while other items have 31. A volume name
// of 30 characters is therefore cut in the record and kept whole in an extension entry.
TEST_F(ScannerWalk, LongVolumeNameKeeps27CharactersAndTheWholeName) {
    const std::string name = "Volume Name Of Thirty Chars 0";  // 29
    const std::string longName = name + "X";                     // 30
    // The volume takes its name from the folder that is mounted, so the tree is built anew under
    // the long name before the first scan.
    tree_ = std::make_unique<TreeBuilder>(temp_ / longName);
    tree_->Folder("");
    ScanOutcome out = ScanOk();
    ASSERT_NE(out.volume, nullptr);
    FileDirInfo root = RecordAt(out.volume, kRootOffset);
    EXPECT_EQ(PStr(root.name), longName.substr(0, 27));
    std::string whole;
    ASSERT_TRUE(ExtEntryAt(out.volume, kRootOffset, winInfo_.nameExtID, whole));
    // The entry is a Pascal string too: one byte with the length, 30, and then the 30 characters,
    // 31 bytes in all.
    EXPECT_EQ(whole, std::string(1, char(30)) + longName);
    Str255 real;
    // Putting the two parts together is left to GetRealVolumeName, which must return the whole
    // name and not the 27 characters in the record.
    ASSERT_EQ(GetRealVolumeName(&winInfo_, DataPtr{out.volume, kRootOffset}, root, real), 0);
    EXPECT_EQ(PStr(real), longName);
}

TEST_F(ScannerWalk, NamesAreKeptInTheCatalogForm) {
    const std::string forty(40, 'n');
    struct Case {
        std::string onDisk;
        std::string inCatalog;
    };
    Str255 latin1;
    // The expected name is made with the toolbox's own conversion, so the test compares the scan
    // with that function instead of repeating the bytes it should give.
    tb::FileNameToPStr("bad\xff\xfe", 5, latin1);
    const std::vector<Case> cases = {
        {"plain.txt", "plain.txt"},
        {"a:b", "a/b"},                       // ':' and '/' trade places
        {"caf\xc3\xa9", "caf\x8e"},           // UTF-8 to Mac Roman
        {"bad\xff\xfe", PStr(latin1)},        // invalid UTF-8 read as Latin-1
        {"   ", "   "},                       // a blank name is kept
        {std::string(31, 'm'), std::string(31, 'm')},
        {forty, forty},
    };
    for (const Case& c : cases) tree_->File(c.onDisk, 1);
    ScanOutcome out = ScanOk();
    ASSERT_NE(out.volume, nullptr);
    for (const Case& c : cases) {
        // FindChild is used instead of Find because one of the names, a/b, contains a slash and
        // would be taken for a path of two components.
        uint32_t offset = FindChild(out.volume, kRootOffset, c.inCatalog);
        ASSERT_NE(offset, 0u) << c.onDisk;
        FileDirInfo r = RecordAt(out.volume, offset);
        std::string ext;
        bool hasLong = ExtEntryAt(out.volume, offset, winInfo_.nameExtID, ext);
        // The limit is 31 characters. The name of 31 letters fits and must leave no extension
        // entry. The one of 40 is cut to 31 in the record, and its entry holds the length byte 40
        // followed by all 40 letters.
        if (c.inCatalog.size() > 31) {
            EXPECT_EQ(PStr(r.name), c.inCatalog.substr(0, 31));
            ASSERT_TRUE(hasLong);
            EXPECT_EQ(ext, std::string(1, char(c.inCatalog.size())) + c.inCatalog);
        } else {
            EXPECT_EQ(PStr(r.name), c.inCatalog) << c.onDisk;
            EXPECT_FALSE(hasLong) << c.onDisk;
        }
    }
}

TEST_F(ScannerWalk, NamesMacRomanCannotHoldAreKeptWholeAsUTF8AndOnlyThey) {
    const std::string photo = "\xE5\x86\x99\xE7\x9C\x9F";          // 写真
    const std::string photoOld = "\xE5\x86\x99\xE7\x9C\x9E";       // 写眞: one character apart
    const std::string greek = "\xCE\x98\xCE\xB5\xCF\x83\xCF\x83\xCE\xB1\xCE\xBB\xCE\xBF\xCE\xBD\xCE\xAF"
                              "\xCE\xBA\xCE\xB7.txt";                    // Θεσσαλονίκη.txt
    const std::string korean = "\xEB\xB3\xB4\xEA\xB3\xA0\xEC\x84\x9C \xEC\xB5\x9C\xEC\xA2\x85.doc";  // 보고서 최종.doc
    std::string longJapanese;
    // Takes the two characters of photo in turn. Each is 3 bytes long in UTF-8, so the offsets are
    // 0 and 3, and the 40 characters make a name of 120 bytes.
    for (int i = 0; i < 40; ++i) longJapanese += photo.substr(3 * (i % 2), 3);
    struct Case {
        std::string onDisk;
        std::string macName;   // the whole Mac Roman name
        std::string utf8;      // the kept UTF-8 name, empty: none
    };
    const std::vector<Case> cases = {
        {photo, "??", photo},
        {photoOld, "??", photoOld},
        {greek, "?" + std::string(10, '?') + ".txt", greek},
        {korean, "??? ??.doc", korean},
        {"a:" + photo, "a/??", "a/" + photo},     // the catalog's form in both
        {longJapanese, std::string(40, '?'), longJapanese},
        {"caf\xC3\xA9", "caf\x8E", ""},          // Mac Roman holds it
        {"plain?.txt", "plain?.txt", ""},
    };
    // The first is a folder, as in a photo collection.
    tree_->File(photo + "/inside", 2);
    // Starts at 1 because the first name has already been created as a folder with a file inside.
    for (size_t i = 1; i < cases.size(); ++i) tree_->File(cases[i].onDisk, 1);
    ScanOutcome out = ScanOk();
    ASSERT_NE(out.volume, nullptr);
    std::set<uint32_t> seen;
    uint32_t folder = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.macName);
        uint32_t offset = 0;
        // Items are looked up by their UTF-8 name because the Mac Roman form is not unique here:
        // photo and photoOld both become two question marks. The loop goes through all items.
        for (uint32_t o = RecordAt(out.volume, kRootOffset).firstChild; o; o = RecordAt(out.volume, o).nextSibling) {
            const DataPtr item{out.volume, o};
            // Without a kept UTF-8 name the function has to derive one from the Mac Roman name, so
            // such cases are compared with that conversion.
            if (GetItemNameUTF8(&winInfo_, item, RecordAt(out.volume, o)) == (c.utf8.empty() ? tb::MacRomanToUTF8(
                    reinterpret_cast<const uint8_t*>(c.macName.data()), c.macName.size()) : c.utf8))
                offset = o;
        }
        ASSERT_NE(offset, 0u);
        if (c.onDisk == photo) folder = offset;
        // The set fails the test if two different names on disk lead to the same record, which
        // would mean that one of them had been lost or mixed up.
        EXPECT_TRUE(seen.insert(offset).second) << "two names found one item";
        EXPECT_EQ(ItemNameAt(&winInfo_, out.volume, offset), c.macName);
        std::string kept;
        // The entry must be present for names with characters that Mac Roman lacks and absent for
        // the others. "plain?.txt" is the edge case: its question mark is real and not a
        // replacement, so nothing extra is kept.
        EXPECT_EQ(ExtEntryAt(out.volume, offset, winInfo_.unicodeNameExtID, kept), !c.utf8.empty());
        EXPECT_EQ(kept, c.utf8);
        // Leads back to the name on disk, where the slash of the catalog's form is a colon again.
        EXPECT_EQ(GetItemFileName(&winInfo_, DataPtr{out.volume, offset}, RecordAt(out.volume, offset)), c.onDisk);
    }
    // The folder is walked like any other.
    ASSERT_NE(folder, 0u);
    EXPECT_NE(ChildNamed(&winInfo_, out.volume, folder, "inside"), 0u);
}

TEST_F(ScannerWalk, UTF8NamesCountInTheStoredSize) {
    // Two volumes alike but for one name (and their names, of one length).
    tree_ = std::make_unique<TreeBuilder>(temp_ / "Volume 1");
    tree_->Folder("");
    tree_->File("ab", 1);
    const uint32_t plain = ScanOk().volume->extStoredSize;
    const std::string photo = "\xE5\x86\x99\xE7\x9C\x9F";
    tree_ = std::make_unique<TreeBuilder>(temp_ / "Volume 2");
    tree_->Folder("");
    tree_->File(photo, 1);
    // The Mac Roman name ab needs no extension data, so the second volume has one block more: 4
    // bytes of block header, 4 of entry header and the 6 bytes of the name, 14 in all.
    EXPECT_EQ(ScanOk().volume->extStoredSize, plain + 8 + photo.size());
}

// The rule for item names holds for the volume's own name too: question marks in the root record
// and the whole UTF-8 name in its extension data.
TEST_F(ScannerWalk, AVolumeNameMacRomanCannotHoldIsKeptWhole) {
    const std::string name = "\xE5\x86\x99\xE7\x9C\x9F Disk";
    tree_ = std::make_unique<TreeBuilder>(temp_ / name);
    tree_->Folder("");
    ScanOutcome out = ScanOk();
    ASSERT_NE(out.volume, nullptr);
    FileDirInfo root = RecordAt(out.volume, kRootOffset);
    EXPECT_EQ(PStr(root.name), "?? Disk");
    EXPECT_EQ(GetItemNameUTF8(&winInfo_, DataPtr{out.volume, kRootOffset}, root), name);
}

TEST_F(ScannerWalk, EmptyNameBecomesOneBlank) {
    // The record is zeroed by hand, so the mark for no extension data has to be set as well. An
    // offset of 0 would otherwise mean a block at the start of the area.
    FileDirInfo record{};
    record.extOffset = kNoExtData;
    VolumeHandle volume = nullptr;
    ASSERT_EQ(AllocateMem(&winInfo_, VolumeLengthForRecords(2), volume), 0);
    volumes_.push_back(volume);
    const unsigned char empty[1] = {0};
    EXPECT_EQ(ScanItemName(&winInfo_, DataPtr{volume, kFirstItemOffset}, record, empty), 0);
    EXPECT_EQ(PStr(record.name), " ");
    // A volume root is named by the root builder, not here.
    const unsigned char name[] = "\x03" "abc";
    FileDirInfo root{};
    // Here the offset is that of the root, and the call must return 1 and leave the name alone,
    // where a named item gave 0.
    EXPECT_EQ(ScanItemName(&winInfo_, DataPtr{volume, kRootOffset}, root, name), 1);
    EXPECT_EQ(root.name[0], 0);
}

// Links and pipes become plain records without children. Their targets must not be opened or
// walked through them, or items would appear twice.
TEST_F(ScannerWalk, LinksAndFifosAreFilesAndAreNotFollowed) {
    tree_->File("folder/inside", 3);
    tree_->Symlink("link to folder", "folder");
    // A link to the folder that contains it. A walk that followed it would meet the same folder
    // again at each level.
    tree_->Symlink("loop", ".");
    tree_->Fifo("pipe");
    ScanOutcome out = ScanOk();
    ASSERT_NE(out.volume, nullptr);
    CheckLayout(out.volume);
    EXPECT_EQ(ChildNames(out.volume, kRootOffset),
              (std::vector<std::string>{"folder", "link to folder", "loop", "pipe"}));
    for (const char* name : {"link to folder", "loop", "pipe"}) {
        FileDirInfo r = RecordAt(out.volume, Find(out.volume, name));
        EXPECT_FALSE(r.flags & kFDContainer) << name;
        EXPECT_EQ(+r.childCount, 0u) << name;
    }
    EXPECT_EQ(+RecordAt(out.volume, Find(out.volume, "pipe")).size, 0u);
    // The five are folder, inside, the two links and the pipe. If the first link had been
    // followed, inside would be counted a second time.
    EXPECT_EQ(+RecordAt(out.volume, kRootOffset).descendantCount, 5u);
}

TEST_F(ScannerWalk, FinderInfoGivesTypeCreatorAndFlags) {
    if (!Xattrs()) GTEST_SKIP() << "the temporary folder's file system keeps no user xattrs";
    struct Case {
        const char* name;
        FinderInfoSpec fi;
        uint32_t type;
        uint16_t flagsSet;
        uint16_t flagsClear;
    };
    const uint32_t blanks = FourCC("    ");
    // Each case gives the Finder information written to a file and the record expected from it. A
    // type of 0, one that begins with FFFF and one whose upper half is 0 must all turn into four
    // blanks. The label bits 000E move up by 6 places, so 000C becomes 0300 and 000E fills the
    // whole label mask.
    const std::vector<Case> cases = {
        {"text", {FourCC("TEXT"), FourCC("ttxt"), 0}, FourCC("TEXT"), 0, kFDLabelMask | kFDHidden | kFDAlias},
        {"no type", {0, FourCC("ttxt"), 0}, blanks, 0, 0},
        {"root-like type", {0xFFFF4142, 0, 0}, blanks, 0, 0},
        {"low type", {0x00004142, 0, 0}, blanks, 0, 0},
        {"red", {FourCC("TEXT"), 0, 0x000C}, FourCC("TEXT"), 0x0300, 0x0080},
        {"all label bits", {FourCC("TEXT"), 0, 0x000E}, FourCC("TEXT"), kFDLabelMask, 0},
        {"invisible", {FourCC("TEXT"), 0, 0x4000}, FourCC("TEXT"), kFDInvisible | kFDHidden, 0},
        {"alias", {FourCC("fdrp"), FourCC("MACS"), 0x8000}, FourCC("fdrp"), kFDAlias, 0},
    };
    for (const Case& c : cases) {
        tree_->File(c.name, 4);
        ASSERT_TRUE(tree_->SetFinderInfo(c.name, c.fi));
    }
    tree_->File(".dot", 1);
    tree_->Folder("invisible folder");
    // Combines the invisible bit 4000 with the label bits 0004, which become 0100 in the record.
    // Folders must take both from the Finder information just as files do.
    FinderInfoSpec hiddenFolder{0, 0, 0x4004};
    ASSERT_TRUE(tree_->SetFinderInfo("invisible folder", hiddenFolder));

    ScanOutcome out = ScanOk();
    ASSERT_NE(out.volume, nullptr);
    for (const Case& c : cases) {
        uint32_t offset = Find(out.volume, c.name);
        ASSERT_NE(offset, 0u) << c.name;
        FileDirInfo r = RecordAt(out.volume, offset);
        EXPECT_EQ(+r.fileType, c.type) << c.name;
        EXPECT_EQ(+r.fileCreator, c.fi.creator) << c.name;
        EXPECT_EQ(r.flags & c.flagsSet, c.flagsSet) << c.name;
        EXPECT_EQ(r.flags & c.flagsClear, 0) << c.name;
    }
    // Hidden because of the leading dot in its name, as no Finder information was written for it.
    EXPECT_TRUE(RecordAt(out.volume, Find(out.volume, ".dot")).flags & kFDHidden);
    FileDirInfo folder = RecordAt(out.volume, Find(out.volume, "invisible folder"));
    EXPECT_EQ(folder.flags & (kFDContainer | kFDInvisible | kFDHidden | kFDAlias),
              kFDContainer | kFDInvisible | kFDHidden);
    EXPECT_EQ(folder.flags & kFDLabelMask, 0x0100);

    // Without the option, invisible items are listed but not hidden.
    gScanFlags &= ~kScanInvisibleAreHidden;
    out = ScanOk();
    ASSERT_NE(out.volume, nullptr);
    // The two flags are separate: kFDInvisible records what the file says of itself, kFDHidden
    // whether the catalog hides the item, and the option governs the second.
    FileDirInfo invisible = RecordAt(out.volume, Find(out.volume, "invisible"));
    EXPECT_TRUE(invisible.flags & kFDInvisible);
    EXPECT_FALSE(invisible.flags & kFDHidden);
}

// The sidecar's type, creator, label and resource fork belong to the file beside it, so the scan
// must list one item and not two.
TEST_F(ScannerWalk, AppleDoubleSidecarIsMetadataNotAnItem) {
    FinderInfoSpec fi{FourCC("APPL"), FourCC("qVoR"), 0x0002};
    tree_->File("tool", 10);
    tree_->AppleDouble("tool", &fi, Bytes(300, 7));
    ScanOutcome out = ScanOk();
    ASSERT_NE(out.volume, nullptr);
    EXPECT_EQ(ChildNames(out.volume, kRootOffset), std::vector<std::string>{"tool"});
    FileDirInfo r = RecordAt(out.volume, Find(out.volume, "tool"));
    EXPECT_EQ(+r.fileType, FourCC("APPL"));
    EXPECT_EQ(+r.fileCreator, FourCC("qVoR"));
    EXPECT_EQ(r.flags & kFDLabelMask, 0x0080);
    // Both forks are added together: 10 bytes of data and 300 bytes of resource fork.
    EXPECT_EQ(+r.size, 310u);
    // The sidecar is not even counted as an entry passed by the scan.
    EXPECT_EQ(filesScanned, 1u);
}

// Uses files whose length and disk space differ in both directions: one with far more space
// reserved than it has content, and one whose length is mostly a hole.
TEST_F(ScannerWalk, SizesAreLogicalOrPhysicalByOption) {
    tree_->PreallocatedFile("reserved", 10, 1 << 20);
    tree_->SparseFile("sparse", 5000000);
    tree_->File("small", 13);
    auto physical = [&](const char* name) {
        struct stat st;
        EXPECT_EQ(stat(tree_->Path(name).c_str(), &st), 0);
        // The system reports st_blocks in units of 512 bytes, whatever the block size of the file
        // system.
        return uint64_t(st.st_blocks) * 512;
    };

    gScanFlags |= kScanLogicalSizes;
    ScanOutcome out = ScanOk();
    ASSERT_NE(out.volume, nullptr);
    EXPECT_EQ(+RecordAt(out.volume, Find(out.volume, "reserved")).size, 10u);
    EXPECT_EQ(+RecordAt(out.volume, Find(out.volume, "sparse")).size, 5000000u);
    EXPECT_EQ(+RecordAt(out.volume, Find(out.volume, "small")).size, 13u);

    gScanFlags &= ~kScanLogicalSizes;
    out = ScanOk();
    ASSERT_NE(out.volume, nullptr);
    EXPECT_EQ(+RecordAt(out.volume, Find(out.volume, "reserved")).size, physical("reserved"));
    // Makes sure that the file system really reserved the megabyte. Otherwise the two sizes of
    // this file could be so close that the case would show little.
    EXPECT_GE(physical("reserved"), uint64_t(1 << 20));
    EXPECT_EQ(+RecordAt(out.volume, Find(out.volume, "sparse")).size, physical("sparse"));
    EXPECT_EQ(+RecordAt(out.volume, Find(out.volume, "small")).size, physical("small"));
}

// One exclusion case: how the entry is built, the options, and whether it
// is catalogued.
struct ExclusionCase {
    const char* what;
    // Run against a fresh tree for each case, so a case need not clean up after the one before it.
    std::function<void(TreeBuilder&)> build;
    const char* path;          // the entry that is or is not catalogued
    // Added to the base options before clearFlags are taken away, so a flag named in both ends up
    // off.
    uint32_t setFlags;
    uint32_t clearFlags;
    bool included;
    // Cases that depend on Finder information are passed over where the file system cannot store
    // it.
    bool needsXattrs;
};

// Runs each exclusion rule on its own small volume, mostly in pairs that differ in one option or
// one limit.
TEST_F(ScannerWalk, ExclusionRules) {
    auto withInfo = [](const char* name, uint64_t size, FinderInfoSpec fi) {
        // The builder runs long after this helper has returned, so it captures by value. The name
        // is a pointer, which stays valid because the callers pass string literals.
        return [=](TreeBuilder& t) {
            t.File(name, size);
            t.SetFinderInfo(name, fi);
        };
    };
    auto folderWithInfo = [](const char* name, int items, FinderInfoSpec fi) {
        return [=](TreeBuilder& t) {
            t.Folder(name);
            for (int i = 0; i < items; i++) t.File(std::string(name) + "/item" + std::to_string(i), 1);
            t.SetFinderInfo(name, fi);
        };
    };
    // Puts one file inside, because an empty Desktop or Trash folder is left out whatever the
    // options say. With that, the option alone decides the case.
    auto folder = [](const char* path) { return [=](TreeBuilder& t) { t.Folder(path); t.File(std::string(path) + "/x", 1); }; };
    const FinderInfoSpec desktopDB{FourCC("BTFL"), FourCC("DMGR"), 0};
    const FinderInfoSpec desktopDF{FourCC("DTFL"), FourCC("DMGR"), 0};
    const FinderInfoSpec oldDesktop{FourCC("FNDR"), FourCC("ERIK"), 0};
    // A desktop database that is also invisible. With its own option on it must be catalogued even
    // while invisible items are switched off.
    const FinderInfoSpec invisibleDB{FourCC("BTFL"), FourCC("DMGR"), 0x4000};
    const FinderInfoSpec invisible{0, 0, 0x4000};
    const FinderInfoSpec alias{0, 0, 0x8000};
    const FinderInfoSpec customIcon{0, 0, 0x0400};
    // The limits are tested from both sides. A blank file with a custom icon is left out at
    // 102,399 bytes and kept at 102,400, and such a folder is left out with one item and kept with
    // two. The backup folder at the root stays out even with all option bits set, while the same
    // name deeper down is kept.
    const std::vector<ExclusionCase> cases = {
        {"desktop database", withInfo("Desktop DB", 5, desktopDB), "Desktop DB", 0, 0, false, true},
        {"desktop database file", withInfo("Desktop DF", 5, desktopDF), "Desktop DF", 0, 0, false, true},
        {"old desktop file", withInfo("Desktop", 5, oldDesktop), "Desktop", 0, 0, false, true},
        {"desktop database with option", withInfo("Desktop DB", 5, desktopDB), "Desktop DB",
         kScanDesktopDatabaseFiles, 0, true, true},
        {"desktop database with option skips the other rules", withInfo("Desktop DB", 5, invisibleDB), "Desktop DB",
         kScanDesktopDatabaseFiles, kScanInvisibleItems, true, true},
        {"invisible file", withInfo("inv", 1, invisible), "inv", kScanInvisibleItems, 0, true, true},
        {"invisible file without option", withInfo("inv", 1, invisible), "inv", 0, kScanInvisibleItems, false, true},
        {"invisible folder without option", folderWithInfo("invdir", 2, invisible), "invdir", 0,
         kScanInvisibleItems, false, true},
        {"alias", withInfo("al", 1, alias), "al", kScanAliases, 0, true, true},
        {"alias without option", withInfo("al", 1, alias), "al", 0, kScanAliases, false, true},
        {"blank custom-icon file of 102,399 bytes", withInfo(" ", 102399, customIcon), " ", 0,
         kScanBlankCustomIconItems, false, true},
        {"blank custom-icon file of 102,400 bytes", withInfo(" ", 102400, customIcon), " ", 0,
         kScanBlankCustomIconItems, true, true},
        {"blank custom-icon file with option", withInfo("\t\r", 10, customIcon), "\t\r", kScanBlankCustomIconItems, 0,
         true, true},
        {"named custom-icon file", withInfo("Icon", 10, customIcon), "Icon", 0, kScanBlankCustomIconItems, true, true},
        {"blank file without custom icon", withInfo("  ", 10, FinderInfoSpec{}), "  ", 0, kScanBlankCustomIconItems,
         true, true},
        {"blank custom-icon folder of one item", folderWithInfo(" ", 1, customIcon), " ", 0,
         kScanBlankCustomIconItems, false, true},
        {"blank custom-icon folder of two items", folderWithInfo(" ", 2, customIcon), " ", 0,
         kScanBlankCustomIconItems, true, true},
        {"Desktop folder", folder("Desktop"), "Desktop", kScanDesktopFolder, 0, true, false},
        {"Desktop folder without option", folder("Desktop"), "Desktop", 0, kScanDesktopFolder, false, false},
        {"empty Desktop folder", [](TreeBuilder& t) { t.Folder("Desktop"); }, "Desktop", kScanDesktopFolder, 0,
         false, false},
        {"Desktop below the root", folder("sub/Desktop"), "sub/Desktop", 0, kScanDesktopFolder, true, false},
        {"Trash", folder(".Trash"), ".Trash", 0, kScanTrash, false, false},
        {"Trash with option", folder(".Trash"), ".Trash", kScanTrash, 0, true, false},
        {"empty Trash with option", [](TreeBuilder& t) { t.Folder(".Trash"); }, ".Trash", kScanTrash, 0, false,
         false},
        {"invisible Trash with option", folderWithInfo(".Trash", 1, invisible), ".Trash", kScanTrash,
         kScanInvisibleItems, false, true},
        {"Backups.backupdb at the root", folder("Backups.backupdb"), "Backups.backupdb", 0xFFFFFFFF, 0, false, false},
        {"backups folder in another case", folder("backups.BACKUPDB"), "backups.BACKUPDB", 0, 0, false, false},
        {"Backups.backupdb below the root", folder("sub/Backups.backupdb"), "sub/Backups.backupdb", 0, 0, true,
         false},
    };
    const uint32_t baseFlags = gScanFlags;
    for (const ExclusionCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The distance from the start of the list is the case's number, which gives each tree its
        // own folder on disk.
        tree_ = std::make_unique<TreeBuilder>(temp_ / (std::string("case ") + std::to_string(&c - cases.data())));
        tree_->Folder("");
        if (c.needsXattrs && !Xattrs()) continue;
        c.build(*tree_);
        // An ordinary file that must be found in each case. Without it, a scan that listed nothing
        // would pass for a correct exclusion.
        tree_->File("witness", 1);
        gScanFlags = (baseFlags | c.setFlags) & ~c.clearFlags;
        ScanOutcome out = ScanOk();
        if (!out.volume) continue;
        // An excluded entry must leave no gap in the records and no trace in the links, counts and
        // sizes of its folder.
        CheckLayout(out.volume);
        EXPECT_EQ(Find(out.volume, c.path) != 0, c.included);
        EXPECT_NE(Find(out.volume, "witness"), 0u);
    }
}

TEST_F(ScannerWalk, ExcludedEntriesAreCountedButTheirContentsAreNotWalked) {
    tree_->File("Backups.backupdb/a/b/c", 1);
    tree_->File("Backups.backupdb/d", 1);
    tree_->File("kept", 1);
    ScanOutcome out = ScanOk();
    ASSERT_NE(out.volume, nullptr);
    EXPECT_EQ(ChildNames(out.volume, kRootOffset), std::vector<std::string>{"kept"});
    // The two are the backup folder and kept. The folder is counted when it is met, but nothing
    // below it is.
    EXPECT_EQ(filesScanned, 2u);
}

// The folder is not empty on disk, yet its record must look like that of an empty one. A
// first-child link set before the item was rejected would point at a record that belongs to
// something else.
TEST_F(ScannerWalk, FolderWhoseItemsAreAllExcludedHasNoChildren) {
    if (!Xattrs()) GTEST_SKIP() << "no user xattrs";
    tree_->File("box/hidden", 1);
    tree_->SetFinderInfo("box/hidden", FinderInfoSpec{0, 0, 0x4000});
    gScanFlags &= ~kScanInvisibleItems;
    ScanOutcome out = ScanOk();
    ASSERT_NE(out.volume, nullptr);
    FileDirInfo box = RecordAt(out.volume, Find(out.volume, "box"));
    EXPECT_EQ(+box.firstChild, 0u);
    EXPECT_EQ(+box.childCount, 0u);
    EXPECT_EQ(+box.descendantCount, 0u);
    EXPECT_EQ(+box.size, 0u);
}

TEST_F(ScannerWalk, VersionsFromTheResourceFork) {
    // The version resource begins with four bytes of numbers, here 02 15 80 03. Those four are
    // what the catalog keeps, and the text after them is dropped.
    Bytes fork = ResourceForkWithVers(VersResource(2, 0x15, 0x80, 0x03, "2.1.5"));
    tree_->File("app", 100);
    tree_->AppleDouble("app", nullptr, fork);
    tree_->File("no vers", 10);
    // A resource fork with some other resource in it, to show that a fork alone is not enough to
    // give an item a version.
    tree_->AppleDouble("no vers", nullptr, ResourceForkBuilder().Add(FourCC("STR "), 1, Bytes(4, 'a')).Build());
    tree_->File("plain", 10);
    FinderInfoSpec invisible{0, 0, 0x4000};
    tree_->File("invisible app", 100);
    tree_->AppleDouble("invisible app", &invisible, fork);

    gScanFlags |= kScanVersions;
    ScanOutcome out = ScanOk();
    ASSERT_NE(out.volume, nullptr);
    std::string vern;
    ASSERT_TRUE(ExtEntryAt(out.volume, Find(out.volume, "app"), winInfo_.versionExtID, vern));
    EXPECT_EQ(vern, std::string("\x02\x15\x80\x03", 4));
    EXPECT_FALSE(ExtEntryAt(out.volume, Find(out.volume, "no vers"), winInfo_.versionExtID, vern));
    EXPECT_FALSE(ExtEntryAt(out.volume, Find(out.volume, "plain"), winInfo_.versionExtID, vern));
    // An item with nothing extra must have no block at all, not an empty one.
    EXPECT_EQ(+RecordAt(out.volume, Find(out.volume, "plain")).extOffset, kNoExtData);
    // It carries the same fork as app, so its invisible flag is what makes the difference.
    EXPECT_FALSE(ExtEntryAt(out.volume, Find(out.volume, "invisible app"), winInfo_.versionExtID, vern));

    gScanFlags &= ~kScanVersions;
    out = ScanOk();
    ASSERT_NE(out.volume, nullptr);
    EXPECT_FALSE(ExtEntryAt(out.volume, Find(out.volume, "app"), winInfo_.versionExtID, vern));
}

// An item with two kinds of extension data must keep both in a single block, since its record has
// room for one offset.
TEST_F(ScannerWalk, LongNameAndVersionShareOneBlock) {
    const std::string name(40, 'v');
    tree_->File(name, 1);
    tree_->AppleDouble(name, nullptr, ResourceForkWithVers(VersResource(1, 0, 0x80, 0, "1.0")));
    gScanFlags |= kScanVersions;
    ScanOutcome out = ScanOk();
    ASSERT_NE(out.volume, nullptr);
    uint32_t offset = Find(out.volume, name);
    ASSERT_NE(offset, 0u);
    std::string ext;
    EXPECT_TRUE(ExtEntryAt(out.volume, offset, winInfo_.nameExtID, ext));
    EXPECT_TRUE(ExtEntryAt(out.volume, offset, winInfo_.versionExtID, ext));
    // The length is given because the value contains zero bytes, at which a plain C string would
    // end.
    EXPECT_EQ(ext, std::string("\x01\x00\x80\x00", 4));
    // One block: 4 + (4 + 41) + (4 + 4) bytes, and nothing else in the area
    // but the root's block after it.
    FileDirInfo r = RecordAt(out.volume, offset);
    // Offset 0 is a valid place, the start of the area. The absence of a block is marked by
    // kNoExtData and not by 0.
    EXPECT_EQ(+r.extOffset, 0u);
    ExtDataBlock block;
    // Copied out because the bytes of the area need not be aligned for the structure.
    std::memcpy(&block, out.volume->extData->bytes + r.extOffset, sizeof(block));
    EXPECT_EQ(block.entryCount, 2);
    // The sum is 57. In it, 45 is the long name: an entry header of 4, a length byte and 40
    // characters. The 8 are another header and the four version bytes.
    EXPECT_EQ(block.blockLength, 4 + 45 + 8);
}

// Covers the three kinds of user change an update has to keep: an added note, an item hidden by
// hand and an item shown that the scan itself would hide.
TEST_F(ScannerWalk, UpdateCarriesNotesAndHiddenStateOver) {
    tree_->File("a.txt", 1);
    tree_->File("b/c.txt", 2);
    tree_->File("b/d/e.txt", 3);
    tree_->File("f.txt", 4);
    tree_->File(".dot", 4);
    ScanOutcome first = ScanOk();
    ASSERT_NE(first.volume, nullptr);
    VolumeHandle old = first.volume;

    // The user gives e.txt a note, hides f.txt and shows .dot.
    const std::string note = "keep this";
    DataPtr e{old, Find(old, "b/d/e.txt")};
    ChangeItem(old, "b/d/e.txt", [&](FileDirInfo& r) {
        // Works on the record that ChangeItem passes in, so the offset of the note's block goes
        // into the copy that is stored afterwards.
        PutExtData(&winInfo_, e, r, note.data(), winInfo_.noteExtID, uint16_t(note.size()));
    });
    ChangeItem(old, "f.txt", [](FileDirInfo& r) { r.flags |= kFDHidden; });
    // The scan hides names with a leading dot, so clearing the flag is a change by the user. The
    // update must not undo it.
    ChangeItem(old, ".dot", [](FileDirInfo& r) { r.flags &= ~kFDHidden; });

    ScanOutcome second = Rescan(old);
    ASSERT_NE(second.volume, nullptr);
    VolumeHandle v = second.volume;
    CheckLayout(v);

    std::string carried;
    ASSERT_TRUE(ExtEntryAt(v, Find(v, "b/d/e.txt"), winInfo_.noteExtID, carried));
    EXPECT_EQ(carried, note);
    // The mark runs from the changed item up through d and b to the root, while unchanged
    // neighbours such as b/c.txt stay without it.
    EXPECT_TRUE(RecordAt(v, Find(v, "b/d/e.txt")).flags & kFDCustom);
    EXPECT_TRUE(RecordAt(v, Find(v, "b/d")).flags & kFDCustom);
    EXPECT_TRUE(RecordAt(v, Find(v, "b")).flags & kFDCustom);
    EXPECT_EQ(RecordAt(v, Find(v, "f.txt")).flags & (kFDHidden | kFDCustom), kFDHidden | kFDCustom);
    // Shown as the user left it, although the fresh scan of the same file would have hidden it.
    EXPECT_EQ(RecordAt(v, Find(v, ".dot")).flags & (kFDHidden | kFDCustom), kFDCustom);
    EXPECT_FALSE(RecordAt(v, Find(v, "a.txt")).flags & kFDCustom);
    EXPECT_FALSE(RecordAt(v, Find(v, "b/c.txt")).flags & kFDCustom);
    EXPECT_TRUE(RecordAt(v, kRootOffset).flags & kFDCustom);
}

// The name alone does not make two items the same; the creation date has to agree as well.
TEST_F(ScannerWalk, UpdateDoesNotCarryOverToAnItemThatWasReplaced) {
    tree_->File("doc", 1);
    ScanOutcome first = ScanOk();
    ASSERT_NE(first.volume, nullptr);
    // The catalogued copy was made at another moment than today's file.
    ChangeItem(first.volume, "doc", [](FileDirInfo& r) {
        // Moves the old creation date by 100 seconds, so that the file on disk looks like a
        // different one under the same name.
        r.created += 100;
        r.flags |= kFDHidden;
    });
    ScanOutcome second = Rescan(first.volume);
    ASSERT_NE(second.volume, nullptr);
    EXPECT_EQ(RecordAt(second.volume, Find(second.volume, "doc")).flags & (kFDHidden | kFDCustom), 0);
    // The old root did have this mark. It is not copied blindly but comes from what was carried
    // over, and here that is nothing.
    EXPECT_FALSE(RecordAt(second.volume, kRootOffset).flags & kFDCustom);
}

TEST_F(ScannerWalk, RecordAreaGrowsInBatches) {
    // Counting from 100 gives all names the same length, so sorting by name agrees with the order
    // of the numbers and f111 comes last.
    for (int i = 0; i < 12; i++) tree_->File("f" + std::to_string(100 + i), 1);
    struct Case {
        int64_t filesOnDisk;
        uint32_t allocatedAfterWalk;
    };
    // 3 reported: room for 4; the 4th slot taken makes 204. None reported
    // (a server): 1 + 2,000 at once.
    for (const Case& c : {Case{3, 204}, Case{0, 2001}, Case{12, 213}, Case{50, 51}}) {
        SCOPED_TRACE(c.filesOnDisk);
        ScanOptions options;
        options.filesOnDisk = c.filesOnDisk;
        ScanOutcome out = ScanOk(options);
        ASSERT_NE(out.volume, nullptr);
        // Twelve files and the root take 13 slots. With 12 reported these are exactly the slots
        // there are, and filling the last one already adds 200, giving 213. With 50 reported the
        // 51 slots are never used up, so nothing is added.
        EXPECT_EQ(out.memoryAllocatedAfterWalk, c.allocatedAfterWalk);
        EXPECT_EQ(VolumeRecordCount(out.volume), 13u);
        CheckLayout(out.volume);
        // The last record is read to show that the contents survived the growth.
        EXPECT_EQ(ItemNameAt(&winInfo_, out.volume, kFirstItemOffset + 11 * kRecordSize), "f111");
    }
}

// Once the abort flag is set, each part of the walk must return without writing a record, so a
// stopped scan can unwind through all its levels without further effect.
TEST_F(ScannerWalk, StoppedScanWritesNothingMore) {
    tree_->File("a", 1);
    tree_->File("b/c", 1);
    vRefNum_ = MountFolderAsVolume(tree_->root());
    VolumeHandle volume = BeginBareScan(4);
    ASSERT_NE(volume, nullptr);
    // Set after BeginBareScan, which clears it.
    diskScanAborted = 1;

    tb::FSVolumeInfo info;
    ASSERT_EQ(tb::FSGetVolumeInfo(vRefNum_, info), tb::noErr);
    uint32_t children = 0;
    uint64_t size = 0;
    bool custom = false;
    FileDirInfo none{};
    EXPECT_EQ(ScanDirectory(&winInfo_, nullptr, info.root, 1, false, DataPtr{}, none, children, size, custom), 0u);
    EXPECT_EQ(children, 0u);
    tb::FSCatalogInfo catalogInfo;
    // Written as two literals because the letter a is a hexadecimal digit. Joined, the escape
    // would swallow it and give one byte, 1A.
    const unsigned char name[] = "\x01" "a";
    EXPECT_EQ(FillFileInfo(&winInfo_, nullptr, tb::FSRefChild(info.root, "a"), catalogInfo, name, 55, 1, 84,
                           DataPtr{volume, 0}, false, DataPtr{}, none, custom),
              0u);
    FillDirInfo(&winInfo_, nullptr, catalogInfo, name, 1, 84, DataPtr{volume, 0}, false, DataPtr{}, none, custom);
    FillVolInfo(&winInfo_, nullptr, vRefNum_, 0, 0, false, 1);
    // The mark has not moved from the root, so no slot was taken for an item.
    EXPECT_EQ(markSpec.offset, kRootOffset);
    EXPECT_EQ(RecordAt(volume, kFirstItemOffset).name[0], 0);
    EXPECT_EQ(RecordAt(volume, kRootOffset).archiveType, 0);
    // Stopping is not an error in itself, and none of the functions may report one when it merely
    // finds the flag set.
    EXPECT_EQ(scanningError, 0);
    diskScanAborted = 0;
}

// If the volume has vanished by the time its root is to be written, the scan must stop with an
// error code and leave the root record empty.
TEST_F(ScannerWalk, VolumeGoneBeforeTheRootStopsTheScanWithoutEndingTheProgram) {
    tree_->File("a", 1);
    vRefNum_ = MountFolderAsVolume(tree_->root());
    VolumeHandle volume = BeginBareScan(2);
    ASSERT_NE(volume, nullptr);

    // The disk is unplugged: its folder goes and the volume list is reread.
    MountFolderAsVolume(temp_ / "elsewhere");
    // Called with the old reference number, which no longer belongs to a mounted volume.
    FillVolInfo(&winInfo_, nullptr, vRefNum_, 1, 1, false, 1);
    EXPECT_TRUE(diskScanAborted);
    EXPECT_EQ(scanningError, tb::nsvErr);
    EXPECT_EQ(RecordAt(volume, kRootOffset).archiveType, 0);
    diskScanAborted = 0;
    scanningError = 0;
}

TEST_F(ScannerWalk, FolderErrorsEndTheFolderQuietlyOrStopTheScan) {
    tree_->File("a file", 1);
    vRefNum_ = MountFolderAsVolume(tree_->root());
    tb::FSVolumeInfo info;
    ASSERT_EQ(tb::FSGetVolumeInfo(vRefNum_, info), tb::noErr);
    // The field stored is the error the scan should end with. 0 means that the folder is taken as
    // empty and the scan goes on.
    struct Case {
        const char* what;
        tb::FSRef folder;
        OSErr stored;
    };
    const std::vector<Case> cases = {
        {"folder gone (-43)", tb::FSRefChild(info.root, "gone"), 0},
        {"not a folder (-120)", tb::FSRefChild(info.root, "a file"), 0},
        {"bad reference (-50)", tb::FSRef{}, tb::paramErr},
        // The folder's contents would be lost without a word: never quiet.
        {"path past the system's limit (-37)", tb::FSRefChild(info.root, std::string(5000, 'p')), tb::bdNamErr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Called anew for each case, because it clears the abort flag and the error left by the
        // case before.
        ASSERT_NE(BeginBareScan(4), nullptr);
        uint32_t children = 0;
        uint64_t size = 0;
        bool custom = false;
        FileDirInfo none{};
        EXPECT_EQ(ScanDirectory(&winInfo_, nullptr, c.folder, 2, false, DataPtr{}, none, children, size, custom), 0u);
        EXPECT_EQ(scanningError, c.stored);
        // In these cases the two belong together: a stored error stops the scan, and a quiet end
        // leaves the flag alone.
        EXPECT_EQ(diskScanAborted != 0, c.stored != 0);
    }
    diskScanAborted = 0;
    scanningError = 0;
}

// Folders are opened through the folder that lists them, so paths longer
// than the system's limit lose nothing, metadata included.
TEST_F(ScannerWalk, FoldersPastThePathLimitAreWalkedWhole) {
    // Thirty names of 200 characters with their separators come to 6,030 bytes.
    const std::string name(200, 'n');
    const int levels = 30;  // some 6,000 bytes of path
    // Nest returns an open descriptor of the deepest folder. The file is then created relative to
    // it, since its full path would be too long for an ordinary open.
    const int fd = tree_->Nest("", std::vector<std::string>(levels, name));
    ASSERT_GE(fd, 0);
    const int file = openat(fd, "deep.txt", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(file, 0);
    ASSERT_EQ(write(file, "12345", 5), 5);
    const Bytes fi = FinderInfoBytes({FourCC("TEXT"), FourCC("ttxt"), 0});
    // Whether the attribute could be written is remembered, so that the type is checked later just
    // where there is something to find.
    const bool tagged = Xattrs() && fsetxattr(file, "user.com.apple.FinderInfo", fi.data(), fi.size(), 0) == 0;
    close(file);
    close(fd);
    tree_->File("top.txt", 1);

    ScanOutcome out = ScanOk();
    ASSERT_NE(out.volume, nullptr);
    std::string path;
    for (int i = 0; i < levels; ++i) path += name + "/";
    const uint32_t deep = Find(out.volume, path + "deep.txt");
    ASSERT_NE(deep, 0u) << "the walk stopped short of the deepest folder";
    FileDirInfo r = RecordAt(out.volume, deep);
    // The top folder has depth 1 and the thirtieth depth 30, which puts the file inside it at 31.
    EXPECT_EQ(r.depth, levels + 1);
    EXPECT_EQ(+r.size, 5u);
    if (tagged) {
        EXPECT_EQ(+r.fileType, FourCC("TEXT"));
    }
    // The thirty folders, deep.txt and top.txt make 32.
    EXPECT_EQ(+RecordAt(out.volume, kRootOffset).descendantCount, uint32_t(levels) + 2);
    CheckLayout(out.volume);
}

// The deepest level a catalog document holds bounds the walk: a folder there
// is catalogued without its contents and named, the first one only, for the
// driver to tell the user.
TEST_F(ScannerWalk, AFolderAtTheDeepestLevelIsCataloguedEmptyAndNamed) {
    // One level short of the limit, so the folder added next lies exactly on it and "beyond" lies
    // one level too deep.
    std::vector<std::string> chain(kDeepestFolderLevel - 1, "d");
    for (const char* bounded : {"at the bound", "another"}) {
        std::vector<std::string> path = chain;
        path.insert(path.end(), {bounded, "beyond"});
        // Both paths share the same chain, so the second call adds a sibling at the limit and not
        // a second chain. The descriptor returned is not needed.
        close(tree_->Nest("", path));
    }

    ScanOutcome out = ScanOk();
    ASSERT_NE(out.volume, nullptr);
    uint32_t offset = kRootOffset;
    // Each folder of the chain holds a single item, so following the first child leads straight
    // down to the last one above the limit.
    for (int level = 1; level < kDeepestFolderLevel; ++level) offset = RecordAt(out.volume, offset).firstChild;
    ASSERT_NE(offset, 0u);
    EXPECT_EQ(ChildNames(out.volume, offset), (std::vector<std::string>{"another", "at the bound"}));
    for (uint32_t c = RecordAt(out.volume, offset).firstChild; c != 0; c = RecordAt(out.volume, c).nextSibling) {
        FileDirInfo bounded = RecordAt(out.volume, c);
        EXPECT_EQ(bounded.depth, kDeepestFolderLevel);
        EXPECT_EQ(+bounded.childCount, 0u);
        EXPECT_EQ(+bounded.firstChild, 0u);
    }
    // The walk goes by name, so "another" is met first although it was created second. A later
    // folder must not replace the name.
    EXPECT_EQ(PStr(gTooDeepFolder), "another");
    // The chain gives one less than the limit and the two folders at its end add 2. The folders
    // called beyond are not counted.
    EXPECT_EQ(+RecordAt(out.volume, kRootOffset).descendantCount, uint32_t(kDeepestFolderLevel) + 1);
    CheckLayout(out.volume);

    // The next scan starts with nothing to tell.
    tree_ = std::make_unique<TreeBuilder>(temp_ / "Shallow");
    tree_->Folder("");
    tree_->File("a", 1);
    ScanOk();
    // The name is a global that outlives a scan, so a new scan has to clear it or the old folder
    // would be reported again.
    EXPECT_EQ(gTooDeepFolder[0], 0);
}

// Folders read ahead on worker threads give the walk exactly what it reads
// itself: the same records and extension data, byte for byte, with folders
// passed over, folders that cannot be read, long names, and more folders
// than are ever kept waiting at once.
TEST_F(ScannerWalk, ReadingFoldersAheadChangesNothing) {
    for (int f = 0; f < 300; ++f)
        for (int i = 0; i < 3; ++i) tree_->File("many/folder " + std::to_string(f) + "/file " + std::to_string(i), 1);
    // Folders below an entry that the walk passes over. Reading ahead must not let any of them
    // slip into the catalog.
    for (int f = 0; f < 40; ++f) tree_->File("Backups.backupdb/skipped " + std::to_string(f) + "/x", 1);
    tree_->File("long/" + std::string(60, 'L') + "/inside", 2);
    const int deep = tree_->Nest("", std::vector<std::string>(60, "level"));
    close(deep);
    tree_->File("locked/secret/deeper", 1);
    tree_->File("z last", 1);
    if (Xattrs()) {
        tree_->File("invisible/below/x", 1);
        ASSERT_TRUE(tree_->SetFinderInfo("invisible", {0, 0, 0x4000}));
    }
    ASSERT_EQ(chmod(temp_.path().c_str(), 0755), 0);
    ASSERT_EQ(chmod(tree_->Path("locked").c_str(), 0700), 0);
    // Root can read a folder whatever its mode is, so taking the permissions away works for an
    // ordinary user alone. Under root, the scan changes its file system identity instead.
    const bool asRoot = geteuid() == 0;
    if (!asRoot) {
        ASSERT_EQ(chmod(tree_->Path("locked").c_str(), 0), 0);
    }

    auto scan = [&](bool ahead) {
        // The switch is global, so it is turned on again after the scan and later tests are not
        // affected.
        tb::FSSetWalkReadAhead(ahead);
        if (asRoot) {  // the walk reads as someone else, who may not enter "locked"
            setfsuid(65534);
            setfsgid(65534);
        }
        ScanOutcome out = ScanOk();
        // Root's identity is restored as soon as the scan is over, before anything else in the
        // test touches the files.
        if (asRoot) {
            setfsuid(0);
            setfsgid(0);
        }
        tb::FSSetWalkReadAhead(true);
        std::string bytes;
        if (!out.volume) return bytes;
        for (uint32_t k = 0; k < VolumeRecordCount(out.volume); ++k) {
            FileDirInfo r = RecordAt(out.volume, kRootOffset + k * kRecordSize);
            // Takes the raw bytes of the record, so a difference in any field shows up, even in
            // one that no test names.
            bytes.append(reinterpret_cast<const char*>(&r), sizeof r);
        }
        if (out.volume->extData)
            bytes.append(reinterpret_cast<const char*>(out.volume->extData->bytes),
                         tb::GetHandleSize(out.volume->extData));
        return bytes;
    };
    const std::string itself = scan(false);
    const std::string ahead = scan(true);
    chmod(tree_->Path("locked").c_str(), 0755);
    // A failed scan returns an empty string, and two of those would be equal. The 300 folders and
    // their 900 files guarantee more than 1,000 records when the scans worked.
    ASSERT_GT(itself.size(), 1000 * sizeof(FileDirInfo));
    // Compared outside the macro, so a failure prints the short message and not both blocks of
    // binary data.
    EXPECT_TRUE(itself == ahead) << "the walks differ";
    // The volume scanned last, which is the one read ahead.
    VolumeHandle v = volumes_.back();
    EXPECT_EQ(+RecordAt(v, Find(v, "locked")).childCount, 0u);
    EXPECT_EQ(Find(v, "Backups.backupdb"), 0u);
    EXPECT_NE(Find(v, "z last"), 0u);
    CheckLayout(v);
}

// A folder that may not be opened is catalogued as an empty one, and the items after it must still
// be reached.
TEST_F(ScannerWalk, UnreadableFolderKeepsNoItemsAndTheScanGoesOn) {
    tree_->File("a/inside", 1);
    tree_->File("locked/secret", 1);
    tree_->File("z", 1);
    ASSERT_EQ(chmod(temp_.path().c_str(), 0755), 0);
    ASSERT_EQ(chmod(tree_->Path("locked").c_str(), 0700), 0);
    // The owner may read anything, so the scan reads as someone else.
    const bool asRoot = geteuid() == 0;
    if (asRoot) {
        ASSERT_EQ(chown(tree_->Path("locked").c_str(), 0, 0), 0);
        setfsuid(65534);
        setfsgid(65534);
    } else {
        ASSERT_EQ(chmod(tree_->Path("locked").c_str(), 0), 0);
    }
    // Uses Scan and checks the result further down, after the identity and the mode are restored.
    // An assertion that left the test before that would keep the process working as the other
    // user.
    ScanOutcome out = Scan();
    if (asRoot) {
        setfsuid(0);
        setfsgid(0);
    }
    chmod(tree_->Path("locked").c_str(), 0755);
    ASSERT_FALSE(out.aborted) << out.error;
    ASSERT_NE(out.volume, nullptr);
    EXPECT_EQ(ChildNames(out.volume, kRootOffset), (std::vector<std::string>{"a", "locked", "z"}));
    FileDirInfo locked = RecordAt(out.volume, Find(out.volume, "locked"));
    EXPECT_EQ(+locked.childCount, 0u);
    EXPECT_EQ(+locked.firstChild, 0u);
    EXPECT_NE(Find(out.volume, "a/inside"), 0u);
    CheckLayout(out.volume);
}

// An old record can match by name and date and still be a file where there is now a folder. The
// item's own state is carried over, but there are no old children to compare with the new ones.
TEST_F(ScannerWalk, FolderMatchingAnOldFileCarriesNothingFromBelow) {
    tree_->File("thing", 1);
    ScanOutcome first = ScanOk();
    ASSERT_NE(first.volume, nullptr);
    // The file became a folder; the old record is made to match it.
    ASSERT_EQ(unlink(tree_->Path("thing").c_str()), 0);
    tree_->File("thing/child", 1);
    tb::FSRef ref;
    ASSERT_EQ(tb::FSPathMakeRef(tree_->Path("thing"), ref), tb::noErr);
    tb::FSCatalogInfo now;
    ASSERT_EQ(tb::FSGetCatalogInfo(ref, now), tb::noErr);
    // Gives the old file the creation date of the new folder, so that the update takes the two for
    // the same item.
    ChangeItem(first.volume, "thing", [&](FileDirInfo& r) {
        r.created = UUTCDateTimeToSecs(now.createDate);
        r.flags |= kFDHidden;
    });
    ScanOutcome second = Rescan(first.volume);
    ASSERT_NE(second.volume, nullptr);
    CheckLayout(second.volume);
    FileDirInfo folder = RecordAt(second.volume, Find(second.volume, "thing"));
    EXPECT_TRUE(folder.flags & kFDContainer);
    // The hidden state did come across from the old file, which proves that the two were matched
    // and that the case is really being tested.
    EXPECT_EQ(folder.flags & (kFDHidden | kFDCustom), kFDHidden | kFDCustom);
    EXPECT_NE(Find(second.volume, "thing/child"), 0u);
}

// When memory for more records runs out, the scan must end with the memory error and hand back no
// half-filled volume.
TEST_F(ScannerWalk, RecordAreaThatCannotGrowStopsTheScanWithItsError) {
    for (int i = 0; i < 5; i++) tree_->File("f" + std::to_string(i), 1);
    ScanOptions options;
    options.filesOnDisk = 1;  // room for one item; the first growth needs 200 more
    // Without a scratch folder the scan has no file to move its data to, so the shortage of memory
    // cannot be avoided that way.
    qvtest::ScratchFolderGuard noScratch(qvtest::ScratchFolderGuard::kNoFolder);
    // Declared outside the block so that the memory limit is lifted before the results are
    // checked.
    ScanOutcome out;
    {
        qvtest::MemoryBudgetGuard budget;
        budget.StartWithBudget(8000, false);
        out = Scan(options);
    }
    EXPECT_TRUE(out.aborted);
    EXPECT_EQ(out.error, tb::memFullErr);
    EXPECT_EQ(out.volume, nullptr);
}

// A shortage in the extension area is reported by an alert. The scan is stopped then too, but
// without an error code, unlike the shortage of room for records.
TEST_F(ScannerWalk, ExtensionAreaThatCannotGrowStopsTheScanAfterAlert20) {
    VolumeHandle volume = BeginBareScan(3);
    ASSERT_NE(volume, nullptr);
    int16_t alert = 0;
    // Takes the place of the dialog: it notes the alert's number and answers with item 1, so the
    // test does not wait for a user. It refers to a local variable and therefore has to be removed
    // before the test ends.
    SetAlertAnswerer([&](const AlertRequest& r) {
        alert = r.number;
        return int16_t(1);
    });
    qvtest::ScratchFolderGuard noScratch(qvtest::ScratchFolderGuard::kNoFolder);
    int64_t r;
    {
        qvtest::MemoryBudgetGuard budget;
        // With a budget of 0 the very first block cannot be allocated.
        budget.StartWithBudget(0, false);
        r = PutExtDataInScanBuffer(&winInfo_, volume, kNoExtData, "abc", 3, 4);
    }
    SetAlertAnswerer(nullptr);
    EXPECT_EQ(r, int64_t(kNoExtData));  // the record keeps no block
    EXPECT_EQ(alert, 20);
    EXPECT_TRUE(diskScanAborted);
    EXPECT_EQ(scanningError, 0);
    EXPECT_EQ(volume->extData, nullptr);
    diskScanAborted = 0;
}

// Extension data through the scan buffers, on a volume whose extension area
// is in memory and on one whose area lives in the extension scratch file.
class ScannerExtData : public ::testing::TestWithParam<bool> {
protected:
    // Prepares an empty volume and clears the global position in the extension buffer, so that
    // offsets in the tests count from 0. For the spilled variant it also opens a scratch file and
    // marks the volume's area as living there.
    void SetUp() override {
        ASSERT_EQ(AllocateMem(&winInfo_, VolumeLengthForRecords(3), volume_), 0);
        ebBufferInUse = ebStartOff = 0;
        diskScanAborted = 0;
        scanningError = 0;
        if (Spilled()) {
            tb::FSRef folder, file;
            ASSERT_EQ(tb::FSPathMakeRef(temp_.path(), folder), tb::noErr);
            ASSERT_EQ(tb::FSCreateFile(folder, "ext scratch", file), tb::noErr);
            ASSERT_EQ(tb::FSOpenFork(file, tb::fsRdWrPerm, winInfo_.extScratchRefNum), tb::noErr);
            // The area starts empty at the front of the file.
            volume_->extScratchPos = 0;
            volume_->extLength = 0;
            volume_->volumeState |= kVolExtSpilled;
        }
    }
    void TearDown() override {
        // A reference number of 0 means that no file was opened, as in the variant in memory.
        if (winInfo_.extScratchRefNum) tb::FSCloseFork(winInfo_.extScratchRefNum);
        DisposeVolume(volume_);
    }
    bool Spilled() const { return GetParam(); }
    // A spilled area is collected in the extension buffer; the scan writes
    // it out at its end, as here before the file is looked at.
    void Flush() {
        if (!Spilled()) return;
        // Saved and put back around the flush, so that looking at the file in the middle of a test
        // leaves the end of the area where the next entry expects it.
        const uint32_t areaEnd = ebBufferInUse;
        currentData = volume_;
        FlushScanBuffers(&winInfo_);
        // Set for the flush alone, so the global does not go on pointing at a volume that TearDown
        // releases.
        currentData = nullptr;
        ebBufferInUse = areaEnd;
    }
    uint64_t AreaLength() {
        Flush();
        if (!Spilled()) return GetHandleSize(volume_->extData);
        uint64_t size = 0;
        EXPECT_EQ(tb::FSGetForkSize(winInfo_.extScratchRefNum, size), tb::noErr);
        // The length of the file and the length noted in the volume must agree, or later blocks
        // would be placed at wrong offsets.
        EXPECT_EQ(size, volume_->extLength);
        return size;
    }
    ExtDataBlock BlockAt(uint32_t offset) {
        Flush();
        ExtDataBlock b{};
        if (Spilled())
            EXPECT_EQ(tb::FSReadFork(winInfo_.extScratchRefNum, offset, &b, sizeof(b)), tb::noErr);
        else
            std::memcpy(&b, volume_->extData->bytes + offset, sizeof(b));
        return b;
    }
    // The data of entry `id` in the block at `extOffset`; "-" when absent.
    std::string Entry(int64_t extOffset, int16_t id) {
        Flush();
        FileDirInfo r{};
        // A record with nothing but the block's offset is enough for the lookup, so no item has to
        // be stored in the volume first.
        r.extOffset = uint32_t(extOffset);
        char data[64];
        // Passed in as the room in the buffer and read afterwards as the length of the entry
        // found.
        int16_t length = sizeof(data);
        if (!GetExtData(DataPtr{volume_, kFirstItemOffset}, r, data, id, length, winInfo_.extScratchRefNum))
            return "-";
        return std::string(data, size_t(length));
    }
    TempDir temp_;
    CatalogWindowInfo winInfo_;
    VolumeHandle volume_ = nullptr;
};
INSTANTIATE_TEST_SUITE_P(InMemoryAndSpilled, ScannerExtData, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Spilled" : "InMemory"; });

// An entry added to the block at the end of the area extends that block where it is, so the offset
// returned stays the same.
TEST_P(ScannerExtData, EntriesAreAppendedToTheLastBlock) {
    int64_t first = PutExtDataInScanBuffer(&winInfo_, volume_, kNoExtData, "abcdef", 6, 4);
    EXPECT_EQ(first, 0);
    // A block header of 4, an entry header of 4 and 6 bytes of data make 14. The second entry adds
    // 4 + 4, which gives the 22 checked below.
    EXPECT_EQ(AreaLength(), 14u);
    EXPECT_EQ(volume_->extStoredSize, 14u);
    EXPECT_EQ(ebBufferInUse, 14u);
    EXPECT_EQ(PutExtDataInScanBuffer(&winInfo_, volume_, uint32_t(first), "wxyz", 4, 0), 0);
    ExtDataBlock b = BlockAt(0);
    EXPECT_EQ(b.entryCount, 2);
    EXPECT_EQ(b.blockLength, 4 + 10 + 8);
    EXPECT_EQ(volume_->extStoredSize, 22u);

    // The next item's block starts where the area ended.
    int64_t second = PutExtDataInScanBuffer(&winInfo_, volume_, kNoExtData, "q", 1, 2);
    EXPECT_EQ(second, 22);
    // The new block takes 4 + 4 + 1 = 9 bytes from offset 22 on.
    EXPECT_EQ(ebBufferInUse, 31u);
    EXPECT_EQ(AreaLength(), 31u);

    // Entries are found by their id, whatever the order in which they were added: id 0 came second
    // here.
    EXPECT_EQ(Entry(first, 0), "wxyz");
    EXPECT_EQ(Entry(first, 4), "abcdef");
    EXPECT_EQ(Entry(second, 2), "q");
}

// A block with another behind it has no room to grow, since a longer one would overwrite its
// neighbour. It is copied to the end of the area with the new entry, and the caller has to store
// the new offset.
TEST_P(ScannerExtData, ABlockThatIsNoLongerLastMovesToTheEnd) {
    int64_t first = PutExtDataInScanBuffer(&winInfo_, volume_, kNoExtData, "one", 3, 4);
    int64_t other = PutExtDataInScanBuffer(&winInfo_, volume_, kNoExtData, "two", 3, 4);
    ASSERT_EQ(first, 0);
    // The first block takes 4 + 4 + 3 = 11 bytes, so the second starts at 11 and ends at 22.
    ASSERT_EQ(other, 11);
    int64_t moved = PutExtDataInScanBuffer(&winInfo_, volume_, uint32_t(first), "vers", 4, 0);
    EXPECT_EQ(moved, 22);
    EXPECT_EQ(Entry(moved, 4), "one");
    EXPECT_EQ(Entry(moved, 0), "vers");
    // The other item's block is untouched.
    EXPECT_EQ(Entry(other, 4), "two");
    EXPECT_EQ(Entry(other, 0), "-");
    EXPECT_EQ(BlockAt(11).entryCount, 1);
    EXPECT_EQ(BlockAt(22).entryCount, 2);
    // The moved block has 4 + 7 + 8 = 19 bytes and starts at 22, which gives 41. The 11 bytes of
    // its old place stay in the area and are not reused.
    EXPECT_EQ(AreaLength(), 41u);
}

}  // namespace

