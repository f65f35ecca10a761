// The tests of single criteria on a small catalog, and the verdict of
// chains and groups: one table of criterion, operator, value and item.
#include "Sources/Searching/searchTests.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>

#include "Sources/Palvek/utilities.h"
#include "Sources/SearchDialogs/filterDialogs.h"
#include "tests/support/CatalogBuilder.h"
#include "tests/support/FilterBuilder.h"
#include "tests/support/ListLines.h"
#include "tests/support/TempDir.h"
#include "tests/support/UnicodeNames.h"

using namespace qvtest;

namespace {

// SetUp builds one small disk named Work, and the tests ask whether a search criterion passes for
// an item of it, found by its path. Item turns a path into a reference, with the empty path
// meaning the disk root, and Passes resolves a criterion and evaluates it against that item's
// record. Googletest makes a new fixture for each test, so a volume added in one test is not seen
// by the next. The expected values in the tables depend on the sizes, dates and nesting set up
// here.
class CriterionTests : public ::testing::Test {
protected:
    void SetUp() override {
        ItemSpec note = File("noted.txt", 10);
        // The note is 200 characters long and its telling words sit at the very end, so the
        // ends-with cases pass only if the whole note is read and compared.
        note.note = std::string(190, 'n') + "last words";
        ItemSpec versioned = File("tool", 10);
        // The version criterion must see this as the text 2.4.2: the byte 0x02 gives the 2, and
        // the two halves of 0x42 give 4 and 2. The low half, 0x8001, adds nothing to that text.
        versioned.version = 0x02428001;
        ItemSpec zip = Folder("bundle.zip", {File("inner")});
        zip.archiveType = 9;
        ItemSpec labelled = File("red", 1);
        // The label number is stored from bit 7 of the flags upward, so label 7 is 7 << 7 = 896,
        // and the locked flag shares the same word.
        labelled.flags = uint16_t(7 << 7) | kFDLocked;
        ItemSpec dated = File("dated", 1);
        dated.modified = 3 * 86400;
        ItemSpec late = File("late", 1);
        // This is the largest 32-bit time. Its day begins at 4294880896, and adding a full 86400
        // to that start would wrap to 0, so the date cases on this item catch a window computed
        // with overflow.
        late.modified = 4294967295u;

        DiskSpec disk;
        disk.name = "Work";
        disk.serial = 42;
        disk.capacity = 10 * 1024 * 1024;
        // Of 10 MB, 4 MB are free, which leaves 6 MB used. The size and free space cases expect
        // these in KB, as 6144 and 4096.
        disk.freeBytes = 4 * 1024 * 1024;
        disk.scanDate = 5000;
        disk.diskType = 3;
        // Projects holds 7 direct children, and the leaf inside Deep makes 8 items below it. The
        // count criteria expect exactly these numbers, so adding an item here changes them. The
        // four odd sizes lie on and just past a half KB.
        disk.items = {Folder("Projects", {File("xABCy", 2560), File("b", 2561), File("c", 1536), File("d", 1537),
                                          File("e", 0), File("\x83", 1), Folder("Deep", {File("leaf")})}),
                      note, versioned, zip, labelled, dated, late};
        volume_ = catalog_.AddDisk(disk);
        // The label date is earlier than the scan date of 5000, which is what makes the label of
        // this disk count as obsolete. Both times fall on day 0.
        volume_->labelDate = 4000;
    }

    DataPtr Item(const std::string& path) {
        DataPtr ref = FindItem(catalog_.info(), volume_, path);
        // A zero offset means the path was not found. The check reports the path but does not stop
        // the test, so the zero reference is still returned to the caller.
        EXPECT_NE(ref.offset, 0u) << path;
        return ref;
    }

    // The verdict of one resolved record for the item at `path`.
    bool Passes(ParmHandle h, const std::string& path) {
        Filter filter(h);
        // Resolving has to come before the evaluation: an unresolved filter matches everything, so
        // without this step the cases that expect false would fail.
        ResolveSearchParm(h);
        const DataPtr ref = Item(path);
        const FileDirInfo record = ReadRecord(catalog_.info(), ref);
        return EvaluateFilter(catalog_.info(), filter, ref, record);
    }

    CatalogBuilder catalog_;
    VolumeHandle volume_ = nullptr;
};

struct TextCase {
    int16_t criterion, op;
    std::string text;
    bool matchCase;
    std::string path;
    bool expected;
};

TEST_F(CriterionTests, TextCriteria) {
    // An item without a note is treated as having empty text, so the negative operators pass on
    // it, while a root without a parent fails even "is not". A negative ancestor test passes only
    // when no ancestor matches: leaf lies in Deep, Projects and Work, so "not starts with Proj"
    // fails. An item is not its own ancestor. The bare operators 5 and 10 must give false,
    // although the name does contain an x.
    const TextCase cases[] = {
        {kCritName, kTextContains, "abc", false, "Projects/xABCy", true},
        {kCritName, kTextContains, "abc", true, "Projects/xABCy", false},
        {kCritName, kTextContains, "ABC", true, "Projects/xABCy", true},
        {kCritName, kTextIs, "\x8e", false, "Projects/\x83", true},  // names fold as Unicode does: É is é
        {kCritName, kTextIs, "\x8e", true, "Projects/\x83", false},
        {kCritName, kTextStartsWith, "XA", false, "Projects/xABCy", true},
        {kCritName, kTextEndsWith, "CY", false, "Projects/xABCy", true},
        {kCritName, kTextNotEndsWith, "CY", false, "Projects/xABCy", false},
        {kCritName, 5, "x", false, "Projects/xABCy", false},
        {kCritName, 10, "x", false, "Projects/xABCy", false},
        {kCritName, kTextIs, "work", false, "", true},  // a disk root by its name
        {kCritItemNote, kTextEndsWith, "last words", false, "noted.txt", true},
        {kCritItemNote, kTextEndsWith, "lost words", false, "noted.txt", false},
        {kCritItemNote, kTextIsNot, "anything", false, "tool", true},
        {kCritItemNote, kTextNotContains, "anything", false, "tool", true},
        {kCritVersion, kTextIs, "2.4.2", false, "tool", true},
        {kCritVersion, kTextIs, "2.4.2", false, "noted.txt", false},
        {kCritParentName, kTextIs, "projects", false, "Projects/b", true},
        {kCritParentName, kTextIs, "work", false, "Projects", true},
        {kCritParentName, kTextIsNot, "anything", false, "", false},  // a root has no parent
        {kCritAncestorName, kTextIs, "work", false, "Projects/Deep/leaf", true},
        {kCritAncestorName, kTextStartsWith, "X", false, "Projects/Deep/leaf", false},
        {kCritAncestorName, kTextNotStartsWith, "X", false, "Projects/Deep/leaf", true},
        {kCritAncestorName, kTextNotStartsWith, "Proj", false, "Projects/Deep/leaf", false},
        {kCritAncestorName, kTextNotStartsWith, "X", false, "", true},
        {kCritAncestorName, kTextIs, "Work", false, "", false},
        {kCritKind, kTextIs, "folder", false, "Projects", true},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(Passes(Criterion(c.criterion, c.op, c.text, c.matchCase), c.path), c.expected)
            << c.criterion << " " << c.op << " " << c.text << " on " << c.path;
}

// Names Mac Roman cannot hold are searched by their whole UTF-8 text.
TEST(UnicodeNameCriteria, NamesAreComparedWholeAsFoldedUTF8) {
    CatalogBuilder catalog;
    TempDir temp;
    VolumeHandle v = ScanUnicodeNamesDisk(catalog.info(), temp / "Photos");
    // The later lookups need this volume, so the test stops here if the scan gave none.
    ASSERT_NE(v, nullptr);
    const std::string greekUpper = "\xCE\x98\xCE\x95\xCE\xA3\xCE\xA3\xCE\x91\xCE\x9B";  // ΘΕΣΣΑΛ
    struct Case {
        int16_t criterion, op;
        std::string text;
        bool matchCase;
        std::string path;
        bool expected;
    };
    const std::string greekPath = kPhotoFolder + "/" + kGreekFile, koreanPath = kPhotoFolderOld + "/" + kKoreanFile;
    const Case cases[] = {
        {kCritName, kTextIs, kPhotoFolder, false, kPhotoFolder, true},
        {kCritName, kTextIs, kPhotoFolder, false, kPhotoFolderOld, false},  // one character apart
        {kCritName, kTextIs, "??", false, kPhotoFolder, false},             // not by the Mac Roman form
        {kCritName, kTextStartsWith, greekUpper, false, greekPath, true},    // folded: Θ is θ, Σ is σ and ς
        {kCritName, kTextStartsWith, greekUpper, true, greekPath, false},
        {kCritName, kTextEndsWith, "\xEC\xB5\x9C\xEC\xA2\x85.DOC", false, koreanPath, true},
        {kCritName, kTextNotContains, "\xEB\xB3\xB4", false, koreanPath, false},
        {kCritParentName, kTextIs, kPhotoFolder, false, greekPath, true},
        {kCritParentName, kTextIs, kPhotoFolder, false, koreanPath, false},
        {kCritAncestorName, kTextIs, kPhotoFolderOld, false, koreanPath, true},
        {kCritAncestorName, kTextNotContains, kPhotoFolderOld, false, greekPath, true},
        {kCritName, kTextContains, "LAIN", false, "plain.txt", true},
    };
    for (const Case& c : cases) {
        // The trace adds the text and path to any failure below, including the assertions that end
        // the test at once.
        SCOPED_TRACE(c.text + " on " + c.path);
        ParmHandle h = Criterion(c.criterion, c.op, "", c.matchCase);
        // The text is set separately, as UTF-8, on a criterion created empty. This must happen
        // before resolving, which prepares the criterion for evaluation.
        SetSearchParmText(Parm(h), c.text);
        Filter filter(h);
        ASSERT_TRUE(ResolveSearchParm(h));
        const DataPtr ref = FindItem(catalog.info(), v, c.path);
        ASSERT_NE(ref.offset, 0u);
        EXPECT_EQ(EvaluateFilter(catalog.info(), filter, ref, ReadRecord(catalog.info(), ref)), c.expected);
    }
}

struct NumberCase {
    int16_t criterion, op;
    std::string text;
    std::string path;
    bool expected;
};

TEST_F(CriterionTests, NumberCriteria) {
    // Sizes are compared in whole KB, rounded to the nearest with an exact half going down: 1536
    // bytes are 1.5 KB and count as 1, 1537 count as 2. Depth starts at 1 for the root, so
    // Projects is 2 and its files are 3. Where an item lacks the value, such as free space on a
    // folder, even "not equal" fails.
    const NumberCase cases[] = {
        {kCritSize, kNumEqual, "2", "Projects/xABCy", true},  // 2,560 bytes: 2 KB
        {kCritSize, kNumEqual, "3", "Projects/b", true},      // 2,561 bytes: 3 KB
        {kCritSize, kNumEqual, "1", "Projects/c", true},
        {kCritSize, kNumEqual, "2", "Projects/d", true},
        {kCritSize, kNumEqual, "0", "Projects/e", true},
        {kCritSize, kNumGreater, "2", "Projects/xABCy", false},
        {kCritSize, kNumLess, "3", "Projects/xABCy", true},
        {kCritSize, kNumNotEqual, "2", "Projects/xABCy", false},
        {kCritSize, 7, "2", "Projects/xABCy", false},
        {kCritSize, kNumEqual, "6144", "", true},  // a root's used space
        {kCritFreeSpace, kNumEqual, "4096", "", true},
        {kCritFreeSpace, kNumNotEqual, "1", "Projects", false},
        {kCritSerial, kNumEqual, "42", "", true},
        {kCritSerial, kNumEqual, "42", "Projects", false},
        {kCritDepth, kNumEqual, "1", "", true},
        {kCritDepth, kNumEqual, "1", "Projects", false},
        {kCritDepth, kNumEqual, "3", "Projects/b", true},
        {kCritItemsInFolder, kNumEqual, "7", "Projects", true},
        {kCritItemsInFolder, kNumNotEqual, "7", "Projects/b", false},  // a file has no count
        {kCritAllItemsBelow, kNumEqual, "8", "Projects", true},
        {kCritAllItemsBelow, kNumEqual, "1", "bundle.zip", true},
    };
    for (const NumberCase& c : cases)
        EXPECT_EQ(Passes(Criterion(c.criterion, c.op, c.text), c.path), c.expected)
            << c.criterion << " " << c.op << " " << c.text << " on " << c.path;
}

// The value is a plain number whose meaning depends on the criterion: a popup item for labels, an
// attribute code, a disk type, or a time in seconds in the date tests.
struct ValueCase {
    int16_t criterion, op;
    uint32_t value;
    std::string path;
    bool expected;
};

TEST_F(CriterionTests, MatchCriteria) {
    // An archive counts as a file as well as an archive, but not as a folder. "Is not" differs
    // between criteria: a file passes "is not obsolete label", yet fails "is not disk type 3"
    // because only a disk has a type to compare. Operator 3 fails although the label value
    // matches.
    const ValueCase cases[] = {
        {kCritLabel, kMatchIs, 3, "red", true},  // popup item 3 is label 7
        {kCritLabel, kMatchIs, 1, "red", false},
        {kCritLabel, kMatchIs, 1, "tool", true},
        {kCritLabel, kMatchIsNot, 3, "tool", true},
        {kCritLabel, 3, 3, "red", false},
        {kCritAttribute, kMatchIs, kAttrLocked, "red", true},
        {kCritAttribute, kMatchIsNot, kAttrLocked, "red", false},
        {kCritAttribute, kMatchIs, kAttrDisk, "", true},
        {kCritAttribute, kMatchIs, kAttrFolder, "Projects", true},
        {kCritAttribute, kMatchIs, kAttrFolder, "bundle.zip", false},
        {kCritAttribute, kMatchIs, kAttrArchive, "bundle.zip", true},
        {kCritAttribute, kMatchIs, kAttrFile, "bundle.zip", true},
        {kCritAttribute, kMatchIs, kAttrFile, "Projects", false},
        {kCritAttribute, kMatchIs, kAttrObsoleteLabel, "", true},  // scanned after its label
        {kCritAttribute, kMatchIs, kAttrObsoleteLabel, "tool", false},
        {kCritAttribute, kMatchIsNot, kAttrObsoleteLabel, "tool", true},
        {kCritDiskType, kMatchIs, 3, "", true},
        {kCritDiskType, kMatchIsNot, 3, "", false},
        {kCritDiskType, kMatchIsNot, 3, "tool", false},
    };
    for (const ValueCase& c : cases)
        EXPECT_EQ(Passes(ValueCriterion(c.criterion, c.op, c.value), c.path), c.expected)
            << c.criterion << " " << c.op << " " << c.value << " on " << c.path;
}

// The space in "ZIP " is part of the four-character code. An item with no type fails "is not" too,
// so a negative type search does not return folders or disks.
TEST_F(CriterionTests, TypeAndCreator) {
    EXPECT_TRUE(Passes(Criterion(kCritType, kMatchIs, "TEXT"), "tool"));
    EXPECT_TRUE(Passes(Criterion(kCritType, kMatchIs, "ZIP "), "bundle.zip"));
    EXPECT_TRUE(Passes(Criterion(kCritCreator, kMatchIs, "ZIP "), "bundle.zip"));
    EXPECT_FALSE(Passes(Criterion(kCritType, kMatchIsNot, "TEXT"), "Projects"));  // folders have no type
    EXPECT_FALSE(Passes(Criterion(kCritType, kMatchIsNot, "TEXT"), ""));
}

TEST_F(CriterionTests, DateWindows) {
    const uint32_t day = 86400;
    // "On" covers the 86400 seconds from the given value, and "after" begins once they have
    // passed. "Before" compares with the exact second: dated is at 259200, so it fails before
    // 259200 but passes before 259201. Scan and label dates belong to the disk, so a file fails
    // them.
    const ValueCase cases[] = {
        {kCritModified, kDateWithin1Week, 0, "dated", true},  // day 0 within a week holds day 3
        {kCritModified, kDateWithin1Day, 4294880896u, "late", true},
        {kCritModified, kDateOn, 4294880896u, "late", true},
        {kCritModified, kDateOn, 4294794496u, "late", false},
        {kCritModified, kDateOn, 3 * day, "dated", true},
        {kCritModified, kDateOn, 2 * day, "dated", false},
        {kCritModified, kDateAfter, 2 * day, "dated", true},
        {kCritModified, kDateAfter, 3 * day, "dated", false},
        {kCritModified, kDateBefore, 3 * day, "dated", false},
        {kCritModified, kDateBefore, 3 * day + 1, "dated", true},
        {kCritModified, kDateNotOn, 3 * day, "dated", false},
        {kCritModified, kDateNotOn, 4 * day, "dated", true},
        {kCritModified, 5, 3 * day, "dated", false},
        {kCritModified, 21, 3 * day, "dated", false},
        {kCritScanDate, kDateOn, 0, "", true},
        {kCritScanDate, kDateOn, 0, "dated", false},
        {kCritLabelDate, kDateOn, 0, "", true},
    };
    for (const ValueCase& c : cases)
        EXPECT_EQ(Passes(ValueCriterion(c.criterion, c.op, c.value), c.path), c.expected)
            << c.criterion << " " << c.op << " " << c.value << " on " << c.path;
}

TEST_F(CriterionTests, OnADayTakesItsLastSecondOnly) {
    // d + 86399 is on day d, d + 86400 is after it.
    ItemSpec a = File("a"), b = File("b");
    // This is second 950399, the last of day 10, and the next item is at 950400, the first of day
    // 11.
    a.modified = 10 * 86400 + 86399;
    b.modified = 11 * 86400;
    DiskSpec disk;
    disk.name = "Dates";
    disk.items = {a, b};
    VolumeHandle v = catalog_.AddDisk(disk);
    for (auto [name, on, after] : {std::tuple{"a", true, false}, std::tuple{"b", false, true}}) {
        // The lookup names the new volume directly, because Item searches only the disk built in
        // SetUp.
        const DataPtr ref = FindItem(catalog_.info(), v, name);
        const FileDirInfo record = ReadRecord(catalog_.info(), ref);
        Filter onDay(ValueCriterion(kCritModified, kDateOn, 10 * 86400));
        Filter afterDay(ValueCriterion(kCritModified, kDateAfter, 10 * 86400));
        ResolveFilter(onDay);
        ResolveFilter(afterDay);
        EXPECT_EQ(EvaluateFilter(catalog_.info(), onDay, ref, record), on) << name;
        EXPECT_EQ(EvaluateFilter(catalog_.info(), afterDay, ref, record), after) << name;
    }
}

// Criteria that pass (T) or fail (F) every item.
ParmHandle True() { return Criterion(kCritDepth, kNumGreater, "0"); }
// Depth is 1 at the root and grows below it, so "greater than 0" holds for every item and "equal
// to 0" for none.
ParmHandle False() { return Criterion(kCritDepth, kNumEqual, "0"); }

TEST_F(CriterionTests, ConnectorsFoldLeftToRightAndGroupsAreOneOperand) {
    // Connectors have no precedence. P XOR Q AND R with T, F, F is (T XOR F) AND F, which is
    // false, while the grouped form is T XOR (F AND F), which is true. Three trues under XOR give
    // true, since F XOR T follows T XOR T. The unknown connector 4 gives false even between two
    // trues, and an empty group passes.
    struct Case {
        const char* what;
        ParmHandle tree;
        bool expected;
    } cases[] = {
        {"P XOR Q AND R", Chain({True(), False(), False()}, {kConnectXor, kConnectAnd}), false},
        {"P XOR (Q AND R)", Chain({True(), Group({False(), False()}, {kConnectAnd})}, {kConnectXor}), true},
        {"P OR Q AND R", Chain({True(), True(), False()}, {kConnectOr, kConnectAnd}), false},
        {"T XOR T XOR T", Chain({True(), True(), True()}, {kConnectXor, kConnectXor}), true},
        {"F OR (F OR (T))", Chain({False(), Group({False(), Group({True()}, {})}, {kConnectOr})}, {kConnectOr}),
         true},
        {"T ?4 T", Chain({True(), True()}, {4}), false},
        {"()", Group({}, {}), true},
    };
    for (Case& c : cases) {
        Filter filter(c.tree);
        ResolveFilter(filter);
        const DataPtr ref = Item("tool");
        EXPECT_EQ(EvaluateFilter(catalog_.info(), filter, ref, ReadRecord(catalog_.info(), ref)), c.expected)
            << c.what;
    }
}

TEST_F(CriterionTests, AnUnresolvedFilterMatchesEverything) {
    // Once resolved, this criterion would fail every item, so a true verdict shows that it was not
    // applied. A null filter gives the same result.
    Filter filter(False());
    const DataPtr ref = Item("tool");
    EXPECT_TRUE(EvaluateFilter(catalog_.info(), nullptr, ref, ReadRecord(catalog_.info(), ref)));
    EXPECT_TRUE(EvaluateFilter(catalog_.info(), filter, ref, ReadRecord(catalog_.info(), ref)));
}

TEST_F(CriterionTests, AHundredThousandRecordChainIsEvaluated) {
    std::vector<ParmHandle> records;
    for (int i = 0; i < 100000; ++i) records.push_back(False());
    // Only the last of the 100001 records is true, so the verdict depends on reaching the end of
    // the chain. Code that recursed once per record could run out of stack at this length.
    records.push_back(True());
    Filter filter(Chain(records, std::vector<int16_t>(records.size(), kConnectOr)));
    ResolveFilter(filter);
    const DataPtr ref = Item("tool");
    EXPECT_TRUE(EvaluateFilter(catalog_.info(), filter, ref, ReadRecord(catalog_.info(), ref)));
}

TEST(StringTests, FoldOnlyAToZ) {
    // P makes a Pascal string: a length byte, then the characters with no terminator, so the text
    // can be at most 255 bytes. The four static buffers are used in turn, which keeps both
    // arguments of one comparison valid; a fifth call overwrites the first.
    auto P = [](const std::string& s) {
        static unsigned char buffers[4][256];
        static int k = 0;
        unsigned char* b = buffers[k++ % 4];
        b[0] = uint8_t(s.size());
        std::memcpy(b + 1, s.data(), s.size());
        return b;
    };
    unsigned char pattern[256];
    // Only the ASCII capitals change here. The byte 0x83 stays as it is, unlike in the name
    // criteria, where it matches its lower-case form.
    FoldSearchPattern(P("AbC\x83"), false, pattern);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(pattern + 1), pattern[0]), "abc\x83");
    EXPECT_TRUE(StringIsTst(P(""), P(""), false));
    // In these three checks the pattern is one character longer than the text, so the difference
    // in lengths is negative and the answer must be false without reading past the end.
    EXPECT_FALSE(StringContainsTst(P("ab"), P("abc"), false));
    EXPECT_FALSE(StringStartsWithTst(P("ab"), P("abc"), false));
    EXPECT_FALSE(StringEndsWithTst(P("ab"), P("abc"), false));
    // The match begins at the third character, and the capitals of the searched text are folded
    // during the comparison.
    EXPECT_TRUE(StringContainsTst(P("xxAAB"), P("aab"), false));
    EXPECT_TRUE(StringEndsWithTst(P("xxAAB"), P("aab"), false));
}

}  // namespace
