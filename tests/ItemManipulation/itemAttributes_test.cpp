// The name and label setters on real items scanned into a catalog.
#include "Sources/ItemManipulation/itemAttributes.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "Toolbox/Clock.h"
#include "Toolbox/Files.h"
#include "Toolbox/FinderInfo.h"
#include "tests/support/AppHarness.h"
#include "tests/support/ArchiveWriter.h"
#include "tests/support/CatalogBuilder.h"
#include "tests/support/MountedFolder.h"
#include "tests/support/ScanHarness.h"
#include "tests/support/ScannedTree.h"

namespace {

// Uses lstat, so a symbolic link counts as present even when its target is gone, and the link
// itself is looked at rather than what it points to.
bool Exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// A file that cannot be opened gives an empty string, not an error, so a test that expects text
// here also proves that the file exists.
std::string Contents(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// GoogleTest builds a new fixture for each test, so every test starts with its own folder on disk
// and its own catalog. A test makes its files, scans them into the catalog, then looks up an item
// by its path and hands it to a setter. The lookups need the volume handle that the scan returned.
class ItemSetters : public ::testing::Test {
protected:
    qvtest::ScannedTree scanned;
    qvtest::CatalogBuilder catalog;
    CatalogWindowInfo* info() { return catalog.info(); }
};

// Checks one rename in three places: the folder listing, the file's contents and the Pascal string
// handed back in outName. The stored form can lose text that the disk keeps: the two characters of
// "写真" become two question marks, one per character and not per UTF-8 byte, and the long name is
// cut after its 31st character, the "c" of "characters".
TEST_F(ItemSetters, RenamesTheRealItemUnderTheFileSystemsFormOfTheName) {
    struct Case {
        const char* typed;
        const char* onDisk;
        const char* stored;  // the record's 31 characters
    };
    const Case cases[] = {
        {"b.txt", "b.txt", "b.txt"},
        {"a/b", "a:b", "a/b"},  // the catalog shows a real ':' as '/'
        {"写真", "写真", "??"},
        {"a name longer than thirty-one characters.txt", "a name longer than thirty-one characters.txt",
         "a name longer than thirty-one c"},
    };
    // Every round scans again into the same catalog, so the item must be looked up with that
    // round's volume handle.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        scanned.tree.File("old.txt", 4, 'q');
        VolumeHandle v = scanned.ScanInto(info());
        const DataPtr item = scanned.Item(info(), v, "old.txt");
        tb::Str31 outName;
        // Starts at a value that is neither 0 nor 1, so the 0 expected below proves that the
        // setter wrote it.
        uint8_t clash = 9;
        EXPECT_EQ(DoSetItemName(info(), nullptr, item, scanned.Record(info(), item), c.typed, outName, clash, true),
                  tb::noErr);
        EXPECT_EQ(clash, 0);
        // Comparing the whole listing shows both that the new name is there and that "old.txt" is
        // gone.
        EXPECT_EQ(qvtest::FolderEntries(scanned.tree.root()), std::vector<std::string>{c.onDisk});
        EXPECT_EQ(Contents(scanned.tree.Path(c.onDisk)), "qqqq");
        // outName is a Pascal string: byte 0 holds the length and the text starts at byte 1, with
        // no terminator to rely on.
        EXPECT_EQ(std::string(reinterpret_cast<char*>(outName + 1), outName[0]), c.stored);
        // Clears the folder for the next round, whose listing must hold exactly one entry.
        std::remove(scanned.tree.Path(c.onDisk).c_str());
    }
}

// The clash can be found only by asking the disk, since the catalog has no record of "ghost.txt".
// The two files differ in length and letter, so the contents show that neither replaced the other.
TEST_F(ItemSetters, NeverRenamesOverAnItemTheCatalogNeverSaw) {
    scanned.tree.File("old.txt", 4, 'q');
    VolumeHandle v = scanned.ScanInto(info());
    scanned.tree.File("ghost.txt", 2, 'g');  // made after the scan
    const DataPtr item = scanned.Item(info(), v, "old.txt");
    tb::Str31 outName;
    uint8_t clash = 0;
    EXPECT_EQ(DoSetItemName(info(), nullptr, item, scanned.Record(info(), item), "ghost.txt", outName, clash, true),
              tb::dupFNErr);
    EXPECT_EQ(clash, 1);
    EXPECT_EQ(Contents(scanned.tree.Path("ghost.txt")), "gg");
    EXPECT_EQ(Contents(scanned.tree.Path("old.txt")), "qqqq");
}

TEST_F(ItemSetters, NamesTheFileSystemCannotTakeAreBadNames) {
    scanned.tree.File("old.txt", 1);
    VolumeHandle v = scanned.ScanInto(info());
    const DataPtr item = scanned.Item(info(), v, "old.txt");
    // The sizes 0, 1, 2, 300 and 3 tell the cases apart in a failure message. The last name needs
    // the constructor that takes a length: built from a plain C string it would stop at the NUL
    // and become the valid name "a".
    for (const std::string& name : {std::string(""), std::string("."), std::string(".."), std::string(300, 'n'),
                                    std::string("a\0b", 3)}) {
        SCOPED_TRACE(name.size());
        tb::Str31 outName;
        uint8_t clash = 0;
        EXPECT_EQ(DoSetItemName(info(), nullptr, item, scanned.Record(info(), item), name, outName, clash, false),
                  tb::bdNamErr);
        // A bad name is not a clash: no other item stands in the way, so the flag must stay 0.
        EXPECT_EQ(clash, 0);
    }
    EXPECT_EQ(qvtest::FolderEntries(scanned.tree.root()), std::vector<std::string>{"old.txt"});
}

// "Other" is an empty folder, the case where a plain POSIX rename() of a folder succeeds and
// silently replaces the target. The first call must therefore be refused with the clash flag set,
// and the second must carry "in.txt" along to the new path.
TEST_F(ItemSetters, ARenamedFolderKeepsWhatItHolds) {
    scanned.tree.File("Box/in.txt", 3);
    scanned.tree.Folder("Other");
    VolumeHandle v = scanned.ScanInto(info());
    const DataPtr box = scanned.Item(info(), v, "Box");
    tb::Str31 outName;
    uint8_t clash = 0;
    EXPECT_EQ(DoSetItemName(info(), nullptr, box, scanned.Record(info(), box), "Other", outName, clash, false),
              tb::dupFNErr);
    EXPECT_EQ(clash, 1);
    EXPECT_TRUE(Exists(scanned.tree.Path("Box/in.txt")));
    EXPECT_EQ(DoSetItemName(info(), nullptr, box, scanned.Record(info(), box), "Crate", outName, clash, false),
              tb::noErr);
    EXPECT_TRUE(Exists(scanned.tree.Path("Crate/in.txt")));
    EXPECT_TRUE(Exists(scanned.tree.Path("Other")));
}

// Works on the catalog alone; the file on disk plays no part. The record is a copy, so it has to
// be read again after each change before names are looked up through it. The second, plain name
// must also remove the UTF-8 entry left by the first, or the old long name would still be found.
TEST_F(ItemSetters, TheCatalogNameFollowsWholeWithItsUTF8Form) {
    scanned.tree.File("old.txt", 1);
    VolumeHandle v = scanned.ScanInto(info());
    const DataPtr item = scanned.Item(info(), v, "old.txt");
    FileDirInfo record = scanned.Record(info(), item);
    SetCatalogItemName(info(), item, record, "写真 of a very long name that Mac Roman cannot hold");
    record = scanned.Record(info(), item);
    EXPECT_EQ(GetItemNameUTF8(info(), item, record), "写真 of a very long name that Mac Roman cannot hold");
    SetCatalogItemName(info(), item, record, "plain");
    record = scanned.Record(info(), item);
    std::string utf8;
    EXPECT_FALSE(GetUnicodeName(info(), item, record, utf8)) << "a name Mac Roman holds keeps no UTF-8 entry";
    EXPECT_EQ(GetItemNameUTF8(info(), item, record), "plain");
}

// The label sits in bits 1 to 3 of the Finder flags, and the menu counts the colours backwards:
// index n from 1 to 7 is stored as (8 - n) << 1. Index 3 gives 5 << 1 = 0x0A, index 1 gives 0x0E,
// index 7 gives 0x02, and 0 clears the bits. The starting 0x4100 lies outside those bits and must
// survive each step.
TEST_F(ItemSetters, LabelsSetTheColourBitsAndKeepTheOtherFinderFlags) {
    scanned.tree.File("a.txt", 1);
    if (!qvtest::XattrsSupported(scanned.tree.root())) GTEST_SKIP() << "no user xattrs here";
    ASSERT_TRUE(scanned.tree.SetFinderInfo("a.txt", {qvtest::FourCC("TEXT"), qvtest::FourCC("ttxt"), 0x4100}));
    VolumeHandle v = scanned.ScanInto(info());
    const DataPtr item = scanned.Item(info(), v, "a.txt");
    struct Case {
        int16_t labelIndex;  // the label menu's numbering
        uint16_t flags;
    };
    for (const Case& c : {Case{3, 0x410A}, Case{1, 0x410E}, Case{7, 0x4102}, Case{0, 0x4100}}) {
        SCOPED_TRACE(c.labelIndex);
        EXPECT_EQ(DoSetItemLabelIndex(info(), nullptr, item, scanned.Record(info(), item), c.labelIndex, true),
                  tb::noErr);
        uint16_t flags = 0;
        EXPECT_TRUE(qvtest::FinderFlagsOf(scanned.tree.Path("a.txt"), flags));
        EXPECT_EQ(flags, c.flags);
    }
    // The valid indexes run from 0 to 7, so 8 is the first one past the end.
    EXPECT_EQ(DoSetItemLabelIndex(info(), nullptr, item, scanned.Record(info(), item), 8, true), tb::paramErr);
}

// An entry inside an archive has a catalog record but no file of its own on disk. Both setters
// must show alert 42 and return kSetterNothingDone, which lets a caller tell a refusal the user
// has already seen from an error code.
TEST_F(ItemSetters, ItemsInsideArchivesAreRefusedWithAnAlert) {
    qvtest::ArchiveEntrySpec inner;
    inner.name = "inner.txt";
    inner.dataLength = inner.storedData = 10;
    scanned.tree.FileWithBytes("a.sit", qvtest::StuffIt5Image({inner}).bytes);
    VolumeHandle v = scanned.ScanInto(info());
    const DataPtr item = scanned.Item(info(), v, "a.sit/inner.txt");
    qvtest::AlertScript alerts(42, {1});
    EXPECT_EQ(DoSetItemLabelIndex(info(), nullptr, item, scanned.Record(info(), item), 3, true), kSetterNothingDone);
    tb::Str31 outName;
    uint8_t clash = 0;
    EXPECT_EQ(DoSetItemName(info(), nullptr, item, scanned.Record(info(), item), "x", outName, clash, true),
              kSetterNothingDone);
    EXPECT_EQ(alerts.shown(), (std::vector<int16_t>{42, 42}));
    // The archive is still the only entry, so the refused rename left nothing named "x" beside it.
    EXPECT_EQ(qvtest::FolderEntries(scanned.tree.root()), std::vector<std::string>{"a.sit"});
}

TEST_F(ItemSetters, DatesLocksAndCommentsReachTheRealItem) {
    scanned.tree.File("a.txt", 3);
    scanned.tree.Symlink("link", "a.txt");
    VolumeHandle v = scanned.ScanInto(info());
    const DataPtr item = scanned.Item(info(), v, "a.txt");
    const std::string path = scanned.tree.Path("a.txt");
    // Taken before any setter runs, because the access date is compared with it later.
    struct stat before {};
    ASSERT_EQ(lstat(path.c_str(), &before), 0);

    // The modification date: local seconds since 1904, the access date kept.
    const uint32_t secs = tb::LocalDateToSecs(2001, 3, 4, 5, 6, 7);
    EXPECT_EQ(DoSetItemMdDate(info(), nullptr, item, scanned.Record(info(), item), secs, false), tb::noErr);
    struct stat after {};
    ASSERT_EQ(lstat(path.c_str(), &after), 0);
    // The catalog's date is local time, while st_mtime counts UTC seconds from 1970. Converting
    // the expected value keeps the check right in whatever time zone the test runs.
    EXPECT_EQ(int64_t(after.st_mtime), tb::LocalSecsToUTC(secs).unixSeconds);
    EXPECT_EQ(after.st_atime, before.st_atime);
    // No call sets a birth time.
    EXPECT_EQ(DoSetItemCrDate(info(), nullptr, item, scanned.Record(info(), item), secs, false), tb::unimpErr);

    // Locked: no write bit left, and a new scan reads the lock back; unlocked: the umask's write bits.
    EXPECT_EQ(DoSetItemLock(info(), nullptr, item, scanned.Record(info(), item), true, false), tb::noErr);
    ASSERT_EQ(lstat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 0222, 0u);
    {
        // Uses a second tree and catalog, with the write bits taken away by chmod directly, so
        // reading a lock is tested apart from setting one.
        qvtest::CatalogBuilder again;
        qvtest::ScannedTree rescan;
        rescan.tree.File("b.txt", 1);
        chmod(rescan.tree.Path("b.txt").c_str(), 0444);
        VolumeHandle w = rescan.ScanInto(again.info());
        EXPECT_NE(rescan.Record(again.info(), rescan.Item(again.info(), w, "b.txt")).flags & kFDLocked, 0);
    }
    EXPECT_EQ(DoSetItemLock(info(), nullptr, item, scanned.Record(info(), item), false, false), tb::noErr);
    ASSERT_EQ(lstat(path.c_str(), &after), 0);
    // umask() can be read only by setting it, so it is set to 0 and put back at once. With a mask
    // of 022 the expected bits are 0222 & ~022 = 0200.
    const mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(after.st_mode & 0222, 0222 & ~mask);
    // A link has no mode of its own: its error, not a changed target.
    const DataPtr link = scanned.Item(info(), v, "link");
    // chmod() follows links, so locking "link" by its path alone would lock "a.txt". That file was
    // unlocked just above, which is why its owner write bit can show whether it was touched.
    const int16_t linkResult = DoSetItemLock(info(), nullptr, link, scanned.Record(info(), link), true, false);
    EXPECT_NE(linkResult, tb::noErr);
    EXPECT_NE(linkResult, kSetterNothingDone);
    ASSERT_EQ(lstat(path.c_str(), &after), 0);
    EXPECT_NE(after.st_mode & 0200, 0u);

    // Skipped only here, so that dates and locks are still checked on a file system without user
    // attributes.
    if (!qvtest::XattrsSupported(scanned.tree.root())) GTEST_SKIP() << "no user xattrs here";
    // The snowman has no place in Mac Roman, so the comment comes back equal only if it is stored
    // in full Unicode.
    EXPECT_EQ(DoSetItemComment(info(), nullptr, item, scanned.Record(info(), item), "Ünïcode ☃ note", false),
              tb::noErr);
    tb::FSRef real;
    ASSERT_EQ(tb::FSPathMakeRef(path, real), tb::noErr);
    std::string comment;
    EXPECT_EQ(tb::ReadFinderComment(real, comment), tb::noErr);
    EXPECT_EQ(comment, "Ünïcode ☃ note");
}

// Type, creator and flags share one Finder info block, so changing one means writing all of them
// back. A null creator pointer means "leave it as it is". The flags start at 0x010A, which
// includes label bits, and must return to exactly that value once the item is made visible again.
TEST_F(ItemSetters, TypeCreatorAndInvisibilityKeepTheOtherFinderFields) {
    scanned.tree.File("a.txt", 1);
    if (!qvtest::XattrsSupported(scanned.tree.root())) GTEST_SKIP() << "no user xattrs here";
    ASSERT_TRUE(scanned.tree.SetFinderInfo("a.txt", {qvtest::FourCC("TEXT"), qvtest::FourCC("ttxt"), 0x010A}));
    VolumeHandle v = scanned.ScanInto(info());
    const DataPtr item = scanned.Item(info(), v, "a.txt");
    tb::FSRef real;
    ASSERT_EQ(tb::FSPathMakeRef(scanned.tree.Path("a.txt"), real), tb::noErr);
    const tb::OSType type = qvtest::FourCC("T   ");
    EXPECT_EQ(DoSetItemTypeAndCreator(info(), nullptr, item, scanned.Record(info(), item), &type, nullptr, false),
              tb::noErr);
    EXPECT_EQ(DoSetItemVisible(info(), nullptr, item, scanned.Record(info(), item), true, false), tb::noErr);
    tb::FinderInfo f;
    bool found = false;
    ASSERT_EQ(tb::ReadFinderInfo(real, f, found), tb::noErr);
    ASSERT_TRUE(found);
    EXPECT_EQ(f.fdType, type);
    EXPECT_EQ(f.fdCreator, qvtest::FourCC("ttxt"));
    EXPECT_EQ(f.fdFlags, 0x010A | tb::kIsInvisible);
    EXPECT_EQ(DoSetItemVisible(info(), nullptr, item, scanned.Record(info(), item), false, false), tb::noErr);
    ASSERT_EQ(tb::ReadFinderInfo(real, f, found), tb::noErr);
    EXPECT_EQ(f.fdFlags, 0x010A);
}

TEST_F(ItemSetters, ACommentInsideAnArchiveIsRefusedWithItsOwnAlert) {
    qvtest::ArchiveEntrySpec inner;
    inner.name = "inner.txt";
    inner.dataLength = inner.storedData = 10;
    scanned.tree.FileWithBytes("a.sit", qvtest::StuffIt5Image({inner}).bytes);
    VolumeHandle v = scanned.ScanInto(info());
    const DataPtr item = scanned.Item(info(), v, "a.sit/inner.txt");
    // Two alerts are scripted because the setters differ: the comment setter refuses with alert
    // 37, the date setter with the general 42. The order in shown() ties each alert to its call.
    qvtest::AlertScript alerts({{37, {1}}, {42, {1}}});
    EXPECT_EQ(DoSetItemComment(info(), nullptr, item, scanned.Record(info(), item), "x", true), kSetterNothingDone);
    EXPECT_EQ(DoSetItemMdDate(info(), nullptr, item, scanned.Record(info(), item), 5, true), kSetterNothingDone);
    EXPECT_EQ(alerts.shown(), (std::vector<int16_t>{37, 42}));
}

}  // namespace
