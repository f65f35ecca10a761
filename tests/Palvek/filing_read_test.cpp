// Reading catalog documents: Mac-style documents built from the format's
// tables, old-format imports, the extension id table, print blocks, disks
// that cannot be read, and a table of malformed documents.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>

#include "Sources/Dialogs/dialogs.h"
#include "Sources/Palvek/filing.h"
#include "Sources/Palvek/filing_prefs.h"
#include "Sources/Reports/labelList.h"
#include "Toolbox/Endian.h"
#include "Toolbox/Printing.h"
#include "tests/support/CatalogBuilder.h"
#include "tests/support/CatalogDump.h"
#include "tests/support/DocumentBuilder.h"
#include "tests/support/DocumentFiles.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TempDir.h"

using qvtest::DocDisk;
using qvtest::DocExt;
using qvtest::DocItem;
using qvtest::DocumentBuilder;

namespace {

DocItem File(std::string name, uint64_t size = 0) { return qvtest::DocFile(std::move(name), size); }
DocItem Folder(std::string name, std::vector<DocItem> children, uint16_t flags = 0) {
    return qvtest::DocFolder(std::move(name), std::move(children), flags);
}

// The letters run through the alphabet and start again, so LongName(40) is a to z followed by a to
// n. A cut at the wrong length or a shifted read therefore shows in the text and not just in the
// count.
std::string LongName(size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s += char('a' + i % 26);
    return s;
}

// Two disks with what Mac documents carry: Mac Roman names, a long name in
// 'name', a 4 GiB+ file, an archive with items, a hidden item, stale run-time
// flags, a custom folder with its length word, a disk on the label list.
DocumentBuilder RichDocument() {
    // The tests below name items by byte offset, counted in 84-byte records from the root at 136
    // in depth-first order. Adding, removing or moving an item here shifts the offsets that follow
    // it, and with them the expected links, counts and dump lines.
    DocumentBuilder d;
    DocDisk a;
    a.serial = 7;
    a.scanDate = 3000000000u;
    a.freeBytes = 123456789012ull;
    a.storedSize = 5000;
    a.extStoredSize = 300;
    a.labelTemplate = "Standard";
    a.labelCopies = 2;
    a.onLabelList = true;
    a.name = "Caf\x8E";  // Mac Roman e-acute
    a.capacity = 500000000000ull;
    a.diskType = 3;
    a.rootFlags = 0x0010 | 0x4000 | 0x0400;  // custom, with stale expanded and selected flags
    a.rootExt = {{2, "disk note"}};
    DocItem big = File("Movie.mov", 5ull << 32);
    big.flags = 0x2000 | 0x0400;  // stale listed and selected
    DocItem hidden = File("secret", 10);
    hidden.flags = 0x0008;
    DocItem longOne = File("abcdefghijklmnopqrstuvwxyzabcde");
    // The record's own name field gets the first 31 characters, while entry 4 carries the full
    // name as a Pascal string: the length byte 0x28 is 40, then come 40 characters. Entry 1 is the
    // comment.
    longOne.ext = {{4, "\x28" + LongName(40)}, {1, "a comment"}};
    DocItem archive = Folder("Stuff.zip", {File("inside.txt", 3), File("more.txt", 4)}, 0x0010);
    archive.archiveType = 9;
    a.items = {Folder("Docs \xA5", {big, hidden, longOne}, 0x0010 | 0x4000), archive, File("", 1)};
    DocDisk b;
    b.serial = 8;
    b.name = "Floppy";
    b.capacity = 1440000;
    b.diskType = 0;
    b.items = {File("one"), Folder("empty", {})};
    d.disks = {a, b};
    // The length 8 is given because the value contains zero bytes. Built from the bare literal,
    // the string would end at the first of them, after four bytes.
    d.tags = {{tb::FourCC("cver"), std::string("\x02\x42\x80\x01\x00\x00\x00\x05", 8)},
              {tb::FourCC("zzzz"), "kept as it is"}};
    return d;
}

// Each test reads documents into the one record held here and answers alerts by script. The record
// stays owned by the fixture: Read replaces it and TearDown disposes it, so a test must not
// dispose it itself.
class DocumentReadTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetDefaultPreferences();
        // The answerer notes the alert's number and returns the button in answer, so a test sees
        // which alerts came up and in what order, and can steer the reader by setting answer
        // before Read. It captures this, which is why TearDown has to remove it before the fixture
        // goes away.
        SetAlertAnswerer([this](const AlertRequest& a) -> int16_t {
            alerts.push_back(a.number);
            return answer;
        });
    }
    void TearDown() override {
        DisposeCatalogWindowRecord(record);
        SetAlertAnswerer(nullptr);
        ReleaseFilingBuffers();
    }
    // Disposing the earlier record first means that volume handles and other pointers taken before
    // a second Read are dead after it. The alert list starts empty as well, so a test compares it
    // with the alerts of the latest read alone.
    OSErr Read(const std::vector<uint8_t>& bytes) {
        DisposeCatalogWindowRecord(record);
        record = nullptr;
        alerts.clear();
        return qvtest::ReadDocument(dir / "doc.qvc", bytes, record, &imported);
    }
    // Answers a copy of the item record at a byte offset within the disk's data. Changing the copy
    // does not change the catalog.
    FileDirInfo Item(VolumeHandle v, uint32_t offset) {
        FileDirInfo r;
        GetFileData(DataPtr{v, offset}, r, record->scratchRefNum);
        return r;
    }
    // GetItemName fills a Pascal string: byte 0 holds the length and the characters start at byte
    // 1. It gives the full name where an extension entry keeps one, so the result can be longer
    // than the 31 characters of the record.
    std::string Name(VolumeHandle v, uint32_t offset) {
        FileDirInfo r = Item(v, offset);
        Str255 name;
        GetItemName(record, DataPtr{v, offset}, r, name);
        return std::string(reinterpret_cast<char*>(name + 1), name[0]);
    }
    qvtest::TempDir dir;
    CatalogWindowInfo* record = nullptr;
    bool imported = false;
    std::vector<int16_t> alerts;
    // The button number given to the alerts. For alert 80, button 1 skips the damaged disk and
    // goes on, and button 2 ends the read with the disks found so far.
    int16_t answer = 1;
};

}  // namespace

TEST_F(DocumentReadTest, MacStyleDocumentGivesTheExpectedCatalog) {
    ASSERT_EQ(+(Read(RichDocument().Build())), tb::noErr);
    EXPECT_TRUE(alerts.empty());
    EXPECT_FALSE(imported);
    // The unary plus hands the macro a promoted copy instead of a reference to the member. A
    // packed member could not be bound to a reference, and a one-byte integer would be printed as
    // a character.
    EXPECT_EQ(+(record->volumeCount), 2u);
    // There is one line for each disk, although the root of disk 1 and its Docs folder were stored
    // with the expanded flag 0x4000.
    EXPECT_EQ(+(record->lineCount), 2u);
    EXPECT_EQ(+(record->totalFiles), 8u);  // seven of disk 1 (its archive counted as a file), one of disk 2
    EXPECT_EQ(+(record->totalArchives), 1u);
    EXPECT_EQ(+(record->catalogID[2]), 33);
    EXPECT_EQ(+(record->fileSortMethod), 2);
    EXPECT_EQ(+(record->startingSerial), 5);
    EXPECT_EQ(+(record->viewFlags), kViewShowHidden);
    EXPECT_EQ(+(record->notUsed30), 0xFFFFFFFFu);
    EXPECT_EQ(+(record->pane1TopLine), 0);
    // The array is indexed by column kind and gives the slot the column stands in, or -1 for a
    // kind that is not shown. Here kind 6 stands in slot 3.
    EXPECT_EQ(+(record->columnSlotOfKind[6]), 3);
    // Run-time links come from the window, never from the header's bytes.
    EXPECT_EQ(+(record->nextWindow), nullptr);
    EXPECT_EQ(+(record->notInterpreted20), 0u);

    // The disks form a doubly linked list in document order. Both directions are checked, because
    // a wrong back link would not show when walking forward.
    VolumeHandle a = record->volumeListHead;
    ASSERT_NE(a, nullptr);
    VolumeHandle b = a->nextVolume;
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(+(b->prevVolume), a);
    EXPECT_EQ(+(b->nextVolume), nullptr);
    EXPECT_EQ(+(a->serial), 7u);
    EXPECT_EQ(+(a->freeBytes), 123456789012ull);
    EXPECT_EQ(+(a->labelCopies), 2);
    EXPECT_EQ(+(a->fileCount), 7u);
    EXPECT_EQ(+(a->archiveCount), 1u);

    FileDirInfo root = Item(a, kRootOffset);
    // The root was given 0x4410. The reader drops 0x4000 and 0x0400, and with the container bit
    // the result is 0x8010, the value the dump test expects too.
    EXPECT_EQ(+(root.flags), kFDContainer | kFDCustom);  // stale flags gone
    EXPECT_EQ(+(root.diskType), 3u);
    EXPECT_EQ(+(root.firstChild), kFirstItemOffset);
    EXPECT_EQ(+(root.sortKey), kNeverSorted);
    EXPECT_EQ(+(root.descendantCount), 8u);
    EXPECT_EQ(Name(a, kRootOffset), "Caf\x8E");
    uint8_t note[32];
    // The length goes in as the size of the buffer, 32, and comes out as the size of the entry, 9
    // for this note. It must be set again before another call.
    int16_t len = sizeof note;
    ASSERT_TRUE(GetExtData(DataPtr{a, kRootOffset}, root, note, record->noteExtID, len, record->extScratchRefNum));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(note), size_t(len)), "disk note");

    // Depth-first layout: Docs 220, its three files, the archive 556 and its two items, then the blank name.
    FileDirInfo docs = Item(a, 220);
    EXPECT_EQ(Name(a, 220), "Docs \xA5");
    EXPECT_EQ(+(docs.parent), kRootOffset);
    EXPECT_EQ(+(docs.firstChild), 304u);
    // A sibling link jumps over the whole subtree. Docs and its three files take four records of
    // 84 bytes, so the next sibling lies at 220 + 4 * 84 = 556.
    EXPECT_EQ(+(docs.nextSibling), 556u);
    EXPECT_EQ(+(docs.flags), kFDContainer | kFDCustom);
    FileDirInfo big = Item(a, 304);
    EXPECT_EQ(+(big.size), 5ull << 32);
    // The stored 0x2400 was run-time state alone, so nothing is left of it. The hidden flag 0x0008
    // of the next item describes the item itself and is kept.
    EXPECT_EQ(+(big.flags), 0);
    EXPECT_EQ(+(big.parent), 220u);
    EXPECT_EQ(+(big.nextSibling), 388u);
    EXPECT_EQ(+(Item(a, 388).flags), kFDHidden);
    EXPECT_EQ(+(Item(a, 388).prevSibling), 304u);
    // The record holds 31 characters of this name. The other nine can only come from its extension
    // entry.
    EXPECT_EQ(Name(a, 472), LongName(40));
    EXPECT_EQ(+(Item(a, 472).nextSibling), 0u);
    FileDirInfo archive = Item(a, 556);
    EXPECT_EQ(+(archive.archiveType), 9);
    EXPECT_EQ(+(archive.prevSibling), 220u);
    // The archive has children like a folder: with its two items it takes three records, 556 + 3 *
    // 84 = 808.
    EXPECT_EQ(+(archive.nextSibling), 808u);
    EXPECT_EQ(+(Item(a, 724).parent), 556u);
    EXPECT_EQ(Name(a, 808), " ");  // an empty name is stored as a blank
    // The root counts as a record but not as its own descendant, hence 9 here and a
    // descendantCount of 8 above.
    EXPECT_EQ(VolumeRecordCount(a), 9u);

    FileDirInfo floppy = Item(b, kRootOffset);
    EXPECT_EQ(+(floppy.diskType), 2u);  // guessed from its capacity
    FileDirInfo empty = Item(b, 304);
    // Offset 0 means no item. It cannot be mistaken for a real one, as the first record of a disk
    // is the root at 136.
    EXPECT_EQ(+(empty.firstChild), 0u);
    EXPECT_EQ(+(empty.sortKey), kNeverSorted);

    // The label list holds the disk stored on it; the tagged blocks read in reverse order.
    ASSERT_EQ(+(record->labelListCount), 1);
    // The list has one entry for the disk, and the total counts its copies: labelCopies is 2. The
    // second disk is not on the list and adds nothing.
    EXPECT_EQ(+(record->labelTotal), 2);
    ReportItem entry;
    // The entries lie in a plain block of bytes. Copying one out avoids reading the block through
    // a ReportItem pointer, which would need the right alignment.
    std::memcpy(&entry, record->labelList->bytes, sizeof entry);
    EXPECT_EQ(+(entry.spec.volume), a);
    EXPECT_EQ(+(entry.spec.offset), kRootOffset);
    ASSERT_NE(+(record->taggedBlocks), nullptr);
    EXPECT_EQ(+(record->taggedBlocks->tag), tb::FourCC("zzzz"));
    ASSERT_NE(+(record->taggedBlocks->next), nullptr);
    EXPECT_EQ(+(record->taggedBlocks->next->tag), tb::FourCC("cver"));
    // The document adds no print blocks of its own, yet the catalog has a page format and print
    // settings to work with.
    EXPECT_NE(+(record->pageFormat), nullptr);
    EXPECT_NE(+(record->printSettings), nullptr);
}

TEST_F(DocumentReadTest, ByteOrderAndPaddingOfTheWriterDoNotMatter) {
    DocumentBuilder d = RichDocument();
    ASSERT_EQ(+(Read(d.Build())), tb::noErr);
    // The dump is taken as text now, because the next Read disposes the record it describes.
    // Comparing whole dumps finds a stray padding byte or a swapped field wherever it lands,
    // without a list of fields to keep up to date.
    std::string reference = qvtest::DumpCatalog(record);
    struct Case { bool bigHost; uint8_t fill; };
    for (const Case c : {Case{false, 0x00}, Case{false, 0xFF}, Case{true, 0x00}}) {
        d.bigEndianHost = c.bigHost;
        d.paddingFill = c.fill;
        ASSERT_EQ(+(Read(d.Build())), tb::noErr);
        EXPECT_EQ(qvtest::DumpCatalog(record), reference) << c.bigHost << " " << int(c.fill);
    }
}

// Length 32 is the edge case: one more than a name can keep, but still accepted, while a length of
// 100 costs the disk. The reader has to step over all 32 stored bytes even though it keeps 31, or
// the second item would be read one byte off.
TEST_F(DocumentReadTest, NameOfLength32KeepsItsFirst31AndTheNextItemStillReads) {
    DocumentBuilder d;
    DocDisk disk;
    disk.items = {File(LongName(32), 1), File("next", 2)};
    d.disks = {disk};
    ASSERT_EQ(+(Read(d.Build())), tb::noErr);
    VolumeHandle v = record->volumeListHead;
    EXPECT_EQ(Name(v, 220), LongName(31));
    EXPECT_EQ(Name(v, 304), "next");
    EXPECT_EQ(+(Item(v, 304).size), 2u);
}

TEST_F(DocumentReadTest, OldDocumentsAreImported) {
    DocumentBuilder d;
    DocDisk labelled;
    labelled.serial = 3;
    labelled.name = "Archive";
    // Exactly 3 * 1024 * 1024 bytes, the largest capacity taken for a floppy when the stored disk
    // type is 0. The second disk below has one byte more.
    labelled.capacity = 3145728;
    labelled.diskType = 0;
    labelled.onLabelList = true;
    labelled.labelCopies = 3;
    labelled.note = "keep dry";
    labelled.freeBytes = 1000;
    labelled.items = {Folder("System", {File("Finder", 5)}), File("Note", 6)};
    DocDisk plain;
    plain.serial = 4;
    plain.capacity = 3145729;
    plain.diskType = 0;
    plain.labelCopies = 9;  // without the copies fact a reader takes one copy
    plain.userName = "Mine";
    plain.items = {File("x")};
    d.disks = {labelled, plain};
    qvtest::DocLayout layout;
    std::vector<uint8_t> bytes = d.BuildOld(&layout);
    // The root record starts at 308, right behind the four-byte link to the next disk at 304. The
    // mask clears one bit in its second byte and leaves the others, so the container flag stays
    // and the disk still reads.
    bytes[layout.diskData[1] + 308 + 1] &= uint8_t(~0x04);  // the second root lacks the copies fact
    ASSERT_EQ(Read(bytes), tb::noErr);
    EXPECT_TRUE(imported);
    EXPECT_TRUE(record->importedOldFormat);
    // What the old format does not carry gets a fixed start: serial 1, no view flags, kind 16
    // without a column, no tagged blocks. The documents of the present format above read back 5
    // and kViewShowHidden in the first two places.
    EXPECT_EQ(+(record->startingSerial), 1);
    EXPECT_EQ(+(record->viewFlags), 0u);
    EXPECT_EQ(+(record->columnSlotOfKind[16]), -1);
    EXPECT_EQ(+(record->splitY), 123);
    EXPECT_EQ(+(record->taggedBlocks), nullptr);
    ASSERT_EQ(+(record->volumeCount), 2u);

    VolumeHandle a = record->volumeListHead;
    FileDirInfo root = Item(a, kRootOffset);
    EXPECT_EQ(+(root.diskType), 2u);  // exactly 3 MiB is a floppy
    EXPECT_EQ(+(root.flags), kFDContainer);
    EXPECT_EQ(+(a->volumeFlags), kOnLabelListFlag);
    EXPECT_EQ(+(a->labelCopies), 3);
    EXPECT_EQ(+(a->freeBytes), 1000u);
    uint8_t note[16];
    int16_t len = sizeof note;
    // The note is found although the catalog has no tagged blocks and so no table of extension
    // ids. The record's ids have to be set up for imports as well.
    ASSERT_TRUE(GetExtData(DataPtr{a, kRootOffset}, root, note, record->noteExtID, len, record->extScratchRefNum));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(note), size_t(len)), "keep dry");
    EXPECT_EQ(Name(a, 304), "Finder");
    EXPECT_EQ(+(Item(a, 304).parent), 220u);
    // Note comes after Finder in storage, but Finder is inside System, so the sibling before Note
    // is System at 220.
    EXPECT_EQ(+(Item(a, 388).prevSibling), 220u);
    EXPECT_EQ(+(record->labelListCount), 1);

    VolumeHandle b = a->nextVolume;
    FileDirInfo plainRoot = Item(b, kRootOffset);
    EXPECT_EQ(+(plainRoot.diskType), 1u);  // one byte more is a hard disk
    EXPECT_EQ(+(plainRoot.flags), kFDContainer);
    // The stored count was 9. Without its flag bit the number is not believed and one copy is
    // taken.
    EXPECT_EQ(+(b->labelCopies), 1);
    EXPECT_EQ(+(b->volumeFlags), 0u);
}

TEST_F(DocumentReadTest, OldDocumentWithoutDisksIsAnEmptyCatalog) {
    DocumentBuilder d;
    std::vector<uint8_t> bytes = d.BuildOld();
    // The old header by itself is 586 bytes long, and a document that ends right there is
    // complete. This is the one cut that the boundary test further down leaves out.
    ASSERT_EQ(bytes.size(), 586u);
    ASSERT_EQ(Read(bytes), tb::noErr);
    EXPECT_EQ(+(record->volumeCount), 0u);
    EXPECT_TRUE(alerts.empty());
}

TEST_F(DocumentReadTest, UnknownFormatWordsAndWrongSignaturesAreRefused) {
    // Each case spoils one spot of a good document. Byte 15 is the low byte of the format word.
    // The last signature reaches to byte 619, so 600 bytes end within the header, and 10 bytes end
    // even before the format word.
    struct Case { const char* what; std::function<void(std::vector<uint8_t>&)> spoil; OSErr result; };
    const Case cases[] = {
        {"format 3", [](std::vector<uint8_t>& b) { b[15] = 3; }, -2},
        {"format 0", [](std::vector<uint8_t>& b) { b[15] = 0; }, -2},
        {"signature 1", [](std::vector<uint8_t>& b) { b[0] = 'D'; }, -1},
        {"signature 2", [](std::vector<uint8_t>& b) { b[7] = 'N'; }, -1},
        {"signature 3", [](std::vector<uint8_t>& b) { b[456] = '2'; }, -1},
        {"signature 4", [](std::vector<uint8_t>& b) { b[619] = 'L'; }, -1},
        {"short header", [](std::vector<uint8_t>& b) { b.resize(600); }, tb::eofErr},
        {"no header", [](std::vector<uint8_t>& b) { b.resize(10); }, tb::eofErr},
    };
    std::vector<uint8_t> good = RichDocument().Build();
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = good;
        c.spoil(bytes);
        EXPECT_EQ(Read(bytes), +(c.result)) << c.what;
        // A header that is refused leaves no record at all. Damage further inside leaves a record
        // with the disks that could be read, as the malformed documents below show.
        EXPECT_EQ(record, nullptr) << c.what;
    }
}

TEST_F(DocumentReadTest, StoredWindowKindNeverMakesTheRecordAnotherKind) {
    // The record's kind decides how every other part treats the record; a
    // document naming a report window still opens as a catalog.
    for (bool old : {false, true}) {
        DocumentBuilder d;
        d.disks = {DocDisk{}};
        std::vector<uint8_t> bytes = old ? d.BuildOld() : d.Build();
        // The window kind is the big-endian word at 12, just before the format word at 14. The
        // position is the same in both formats, so one poke serves both rounds.
        tb::PutBE16(bytes.data() + 12, searchReportType);
        ASSERT_EQ(+(Read(bytes)), tb::noErr) << old;
        EXPECT_EQ(+(record->windowType), catalogType) << old;
        EXPECT_EQ(+(record->volumeCount), 1u) << old;
    }
}

TEST_F(DocumentReadTest, WindowFilesComeOverFromTheProvisionalRecord) {
    // Both scratch files stay named, so that closing the window can delete them.
    std::string path = dir / "doc.qvc";
    qvtest::WriteFileBytes(path, RichDocument().Build());
    tb::FSRef ref;
    tb::FSIORefNum refNum = 0;
    ASSERT_EQ(tb::FSPathMakeRef(path, ref), tb::noErr);
    ASSERT_EQ(tb::FSOpenFork(ref, tb::fsRdPerm, refNum), tb::noErr);
    // This test builds the record itself and calls ReadInFile directly, because the scratch file
    // names have to be in the record before the read starts.
    CatalogWindowInfo* r = NewCatalogWindowRecord(nullptr, tb::Rect{});
    r->documentRef = ref;
    r->scratchFileRef.path = dir / "items.scratch";
    r->extScratchFileRef.path = dir / "ext.scratch";
    r->untitledNumber = 4;
    bool wasImported = false;
    // A Pascal string: the length 4, then the four letters.
    static const unsigned char kTitle[] = {4, 't', 'e', 's', 't'};
    OSErr err = ReadInFile(nullptr, r, refNum, kTitle, wasImported);
    tb::FSCloseFork(refNum);
    // The fork is closed and the record handed to the fixture before the result is asserted. A
    // failed assertion leaves the test at once, and the record would then not be disposed by
    // TearDown.
    record = r;
    ASSERT_EQ(+(err), tb::noErr);
    EXPECT_EQ(record->documentRef.path, path);
    EXPECT_EQ(record->scratchFileRef.path, dir / "items.scratch");
    EXPECT_EQ(record->extScratchFileRef.path, dir / "ext.scratch");
    EXPECT_EQ(+(record->untitledNumber), 4);
}

// Builds the id table as it is stored: a 6-byte head with the entry count in its first word and
// the entry size 40 in byte 5, then one 40-byte entry for each pair. {9, "inot"} becomes the bytes
// 0, 9, the four letters and 34 zeros. The count is written to one byte, so a table must stay
// below 256 entries.
static std::string ExtTable(const std::vector<std::pair<uint16_t, const char*>>& entries) {
    std::string t(6, '\0');
    t[1] = char(entries.size());
    t[5] = 40;
    for (const auto& [id, kind] : entries) {
        std::string e(40, '\0');
        e[0] = char(id >> 8);
        e[1] = char(id);
        std::memcpy(&e[2], kind, 4);
        t += e;
    }
    return t;
}

// Which number stands for which kind of extension is up to each document, and the reader has to
// fill in the kinds its table leaves out. Two kinds under one number would read each other's data,
// so the cases go through the ways a number can already be taken.
TEST_F(DocumentReadTest, ExtensionIdsComeFromTheTableWithoutSharing) {
    DocumentBuilder d;
    d.disks = {DocDisk{}};
    // Ids moved around; 'vl9p' missing while its default id 6 belongs to 'uvol'.
    d.tags = {{tb::FourCC("extd"), ExtTable({{1, "fcmt"}, {0, "vern"}, {9, "inot"}, {3, "vlas"}, {4, "name"},
                                             {6, "uvol"}})}};
    ASSERT_EQ(+(Read(d.Build())), tb::noErr);
    EXPECT_EQ(+(record->noteExtID), 9);
    EXPECT_EQ(+(record->userVolumeExtID), 6);
    EXPECT_EQ(+(record->pathExtID), 2);  // the lowest id no kind uses
    EXPECT_EQ(FLookUpExtDataID(record->taggedBlocks->data, kExtVolumePath), 2);
    // The UTF-8 name, which documents of before its time lack, is declared
    // too, under the next id no kind uses.
    EXPECT_EQ(+(record->unicodeNameExtID), 5);
    EXPECT_EQ(FLookUpExtDataID(record->taggedBlocks->data, kExtUnicodeName), 5);
    // Six stored entries and two added ones, for 'vl9p' and 'utf8'.
    EXPECT_EQ(tb::GetBE16(record->taggedBlocks->data->bytes), 8);

    // A kind that is missing keeps its default id when nothing else uses it.
    d.tags = {{tb::FourCC("extd"), ExtTable({{1, "fcmt"}, {0, "vern"}, {2, "inot"}, {3, "vlas"}, {4, "name"},
                                             {5, "uvol"}})}};
    ASSERT_EQ(+(Read(d.Build())), tb::noErr);
    EXPECT_EQ(+(record->pathExtID), 6);
    EXPECT_EQ(+(record->unicodeNameExtID), 7);
    // Only one entry joins the six stored ones. The UTF-8 name is declared, while 'vl9p' simply
    // keeps its default 6 without an entry.
    EXPECT_EQ(tb::GetBE16(record->taggedBlocks->data->bytes), 7);

    // A table that names the UTF-8 name gives its id; a fresh one never takes
    // an id another kind holds.
    d.tags = {{tb::FourCC("extd"), ExtTable({{1, "fcmt"}, {0, "vern"}, {2, "inot"}, {3, "vlas"}, {4, "name"},
                                             {5, "uvol"}, {6, "vl9p"}, {12, "utf8"}})}};
    ASSERT_EQ(+(Read(d.Build())), tb::noErr);
    EXPECT_EQ(+(record->unicodeNameExtID), 12);
    // All eight kinds were named, so the table stays as long as it was, and the id 12 is kept
    // although 7 is free.
    EXPECT_EQ(tb::GetBE16(record->taggedBlocks->data->bytes), 8);
    d.tags = {{tb::FourCC("extd"), ExtTable({{1, "fcmt"}, {0, "vern"}, {2, "inot"}, {3, "vlas"}, {4, "name"},
                                             {5, "uvol"}, {6, "vl9p"}, {7, "zzzz"}})}};
    ASSERT_EQ(+(Read(d.Build())), tb::noErr);
    // Ids 0 to 7 are taken, the last by a kind the record has no field for. Such an entry still
    // blocks its number, because items may carry data under it.
    EXPECT_EQ(+(record->unicodeNameExtID), 8);
    EXPECT_EQ(FLookUpExtDataID(record->taggedBlocks->data, kExtUnicodeName), 8);

    // A fresh id never takes the default id another missing kind keeps.
    d.tags = {{tb::FourCC("extd"), ExtTable({{0, "fcmt"}, {1, "zzzz"}})}};
    ASSERT_EQ(+(Read(d.Build())), tb::noErr);
    const int16_t ids[] = {record->noteExtID, record->versionExtID, record->commentExtID, record->aliasExtID,
                           record->nameExtID, record->userVolumeExtID, record->pathExtID,
                           record->unicodeNameExtID};
    // Compares each pair once, 28 pairs for the eight ids. 'fcmt' holds 0, the default of 'vern',
    // so the version needs a fresh number, which must stay clear of the defaults the other missing
    // kinds keep.
    for (size_t i = 0; i < std::size(ids); ++i)
        for (size_t j = i + 1; j < std::size(ids); ++j) EXPECT_NE(ids[i], ids[j]) << i << " and " << j << " share an id";
    EXPECT_EQ(+(record->noteExtID), kDefaultNoteExtID);
    EXPECT_EQ(FLookUpExtDataID(record->taggedBlocks->data, kExtVersion), record->versionExtID);

    // A damaged table gives way to a new one: a count past its end, or two
    // kinds under one id (notes and comments would read as each other).
    std::string pastItsEnd = ExtTable({{1, "fcmt"}});
    // The count now promises 50 entries, which would take 6 + 50 * 40 = 2006 bytes, while the
    // table has 46.
    pastItsEnd[1] = 50;
    for (const std::string& damaged : {pastItsEnd, ExtTable({{2, "inot"}, {2, "fcmt"}, {0, "vern"}}),
                                       ExtTable({{7, "zzzz"}, {0, "vern"}, {7, "inot"}})}) {
        d.tags = {{tb::FourCC("extd"), damaged}};
        ASSERT_EQ(+(Read(d.Build())), tb::noErr);
        // Nothing is taken over from a damaged table, not even an entry that looks sound by
        // itself: the second one gives comments the id 2, and the catalog still uses the default.
        // The lookups below check that the new table says the same as the record.
        EXPECT_EQ(+(record->noteExtID), kDefaultNoteExtID);
        EXPECT_EQ(+(record->commentExtID), kDefaultCommentExtID);
        EXPECT_EQ(FLookUpExtDataID(record->taggedBlocks->data, kExtItemNote), kDefaultNoteExtID);
        EXPECT_EQ(FLookUpExtDataID(record->taggedBlocks->data, kExtComment), kDefaultCommentExtID);
        EXPECT_EQ(FLookUpExtDataID(record->taggedBlocks->data, kExtVolumePath), kDefaultPathExtID);
    }
}

TEST_F(DocumentReadTest, ADocumentWrittenBeforeUTF8NamesReadsAsBefore) {
    // Its table names the seven older kinds; its names are Mac Roman alone.
    DocumentBuilder d;
    DocDisk disk;
    using qvtest::DocFile, qvtest::DocFolder, qvtest::FindItem, qvtest::ItemName, qvtest::ItemNameUTF8;
    DocItem longName = DocFile(std::string(31, '?'), 2);
    // The entry starts with the length byte 40. The record's own name above has just 31
    // characters, so the full name again comes from here.
    longName.ext = {{kDefaultNameExtID, std::string(1, char(40)) + std::string(40, '?')}};
    disk.items = {DocFolder("??", {DocFile("caf\x8E", 1)}), longName};
    d.disks = {disk};
    d.tags = {{tb::FourCC("extd"), ExtTable({{1, "fcmt"}, {0, "vern"}, {2, "inot"}, {3, "vlas"}, {4, "name"},
                                             {5, "uvol"}, {6, "vl9p"}})}};
    ASSERT_EQ(+(Read(d.Build())), tb::noErr);
    const int16_t ids[] = {record->commentExtID, record->versionExtID, record->noteExtID, record->aliasExtID,
                           record->nameExtID,    record->userVolumeExtID, record->pathExtID};
    // The ids are listed in the order of the table above, so the expected row is 1, 0, 2, 3, 4, 5,
    // 6: the first two are swapped and the others equal their index.
    for (int16_t k = 0; k < 7; ++k) EXPECT_EQ(+ids[k], +int16_t(k == 0 ? 1 : k == 1 ? 0 : k));
    VolumeHandle v = record->volumeListHead;
    ASSERT_NE(v, nullptr);
    struct Case {
        std::string path, name, utf8;
    };
    for (const Case& c : {Case{"??", "??", "??"}, Case{"?\?/caf\x8E", "caf\x8E", "caf\xC3\xA9"},
                          Case{std::string(40, '?'), std::string(40, '?'), std::string(40, '?')}}) {
        SCOPED_TRACE(c.path);
        const DataPtr item = FindItem(record, v, c.path);
        ASSERT_NE(item.volume, nullptr);
        // The two name functions differ just for the accented letter: Mac Roman 0x8E becomes the
        // two bytes C3 A9. The failing GetUnicodeName below shows that this text was converted on
        // demand and not found in the document.
        EXPECT_EQ(ItemName(record, item), c.name);
        EXPECT_EQ(ItemNameUTF8(record, item), c.utf8);
        std::string utf8;
        FileDirInfo r;
        GetFileData(item, r, record->scratchRefNum);
        EXPECT_FALSE(GetUnicodeName(record, item, r, utf8));
    }
    // From now on the catalog can keep UTF-8 names, under an id its table names.
    EXPECT_EQ(+(record->unicodeNameExtID), kDefaultUnicodeNameExtID);
    EXPECT_EQ(FLookUpExtDataID(record->taggedBlocks->data, kExtUnicodeName), kDefaultUnicodeNameExtID);
}

TEST_F(DocumentReadTest, PrintBlocksThatDoNotParseGiveTheDefaults) {
    // The reference is made by flattening a default page format. Two formats can be compared by
    // their flattened bytes, and the handle stays usable after the format is released.
    tb::PMPageFormat* format = nullptr;
    tb::PMNewPageFormat(format);
    tb::PMDefaultPageFormat(format);
    tb::Handle defaults = nullptr;
    tb::PMFlattenPageFormat(format, defaults);
    tb::PMRelease(format);

    DocumentBuilder d;
    // The length 14 is needed because the block begins with a zero byte. The print settings after
    // it are readable text, but ask for 0 copies.
    d.tags = {{tb::FourCC("pgft"), std::string("\x00\x03\xFF\x01 mac bytes", 14)},
              {tb::FourCC("ptst"), "[Print Settings]\nn-copies=0\n"}};
    ASSERT_EQ(+(Read(d.Build())), tb::noErr);
    ASSERT_NE(+(record->pageFormat), nullptr);
    tb::Handle flat = nullptr;
    tb::PMFlattenPageFormat(record->pageFormat, flat);
    ASSERT_NE(flat, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(flat->bytes), flat->size),
              std::string(reinterpret_cast<char*>(defaults->bytes), defaults->size));
    tb::DisposeHandle(flat);
    tb::DisposeHandle(defaults);
    bool changed;
    // Only the result counts here. The call has to have somewhere to report changes, so changed is
    // passed and then ignored.
    EXPECT_EQ(tb::PMValidatePrintSettings(record->printSettings, &changed), tb::kPMNoError);
}

TEST_F(DocumentReadTest, DiskThatCannotBeReadIsSkippedOrEndsTheRead) {
    DocumentBuilder d;
    DocDisk first, bad, last;
    first.serial = 1;
    bad.serial = 2;
    bad.name = "Bad";
    last.serial = 3;
    first.items = bad.items = last.items = {Folder("f", {File("a")}), File("b")};
    d.disks = {first, bad, last};
    qvtest::DocLayout layout;
    std::vector<uint8_t> bytes = d.Build(&layout);
    // The second disk's third item claims the wrong depth.
    bytes[layout.itemStart[5] + 31] = 7;

    answer = 1;  // skip the disk
    ASSERT_EQ(Read(bytes), tb::noErr);
    // One alert and no more: after the skip the reader finds the third disk through the chain,
    // whose link does not depend on the damaged items.
    EXPECT_EQ(alerts, std::vector<int16_t>{80});
    ASSERT_EQ(+(record->volumeCount), 2u);
    EXPECT_EQ(+(record->volumeListHead->serial), 1u);
    EXPECT_EQ(+(record->volumeListTail->serial), 3u);

    answer = 2;  // stop: the disks read so far open
    ASSERT_EQ(Read(bytes), tb::noErr);
    // Button 2 brings the closing alert 93 after the 80. The third disk is intact, but it is not
    // read any more.
    EXPECT_EQ(alerts, (std::vector<int16_t>{80, 93}));
    ASSERT_EQ(+(record->volumeCount), 1u);
    EXPECT_EQ(+(record->volumeListHead->serial), 1u);
}

namespace {

// A small document whose every record boundary is known.
DocumentBuilder MalformedBase() {
    DocumentBuilder d;
    DocDisk a, b;
    a.serial = 1;
    b.serial = 2;
    DocItem withExt = File("a", 1);
    // The malformed cases count on this item having a one-letter name. The length byte is at 40
    // and the letter at 41, so the extension block starts with its length at 42 and the first
    // entry's length is at 46. A longer name would move both and the cases would spoil other
    // bytes.
    withExt.ext = {{1, "cmt"}};
    a.items = {Folder("f", {withExt, File("b", 2)}), File("c", 3)};
    b.items = {File("d"), File("e")};
    d.disks = {a, b};
    d.tags = {{tb::FourCC("zzzz"), "tail"}};
    return d;
}

// Both write big-endian, as the document does, and do not check the position. The positions come
// from the layout of the same build.
void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v) { tb::PutBE16(b.data() + at, v); }
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) { tb::PutBE32(b.data() + at, v); }

}  // namespace

class DocumentMalformed : public DocumentReadTest {};

TEST_F(DocumentMalformed, DamagedDocumentsAreRefusedWithTheirAlerts) {
    using Spoil = std::function<void(std::vector<uint8_t>&, const qvtest::DocLayout&)>;
    // alerts is the exact list expected, and disks the number left in the catalog. A result of 0
    // with an alert means that the catalog opens with what could be read.
    struct Case {
        const char* what;
        Spoil spoil;
        OSErr result;
        std::vector<int16_t> alerts;
        uint32_t disks;
    };
    // Damage inside a disk's items costs that disk: alert 80, then the next disk. Damage to a root
    // or to the chain between blocks leaves no way to go on, so alert 93 ends the read. A header
    // value out of range fails with -1 and no alert.
    const std::vector<int16_t> skipped{80}, stopped{93}, none{};
    // The items are f, a, b, c on the first disk and d, e on the second. Folder f has two children
    // and two descendants. Claiming 1 is too few, 5 runs past the root's four, and 0xFFFFFFFF plus
    // one for f itself would wrap to 0 in 32 bits and could pass a careless sum.
    const Case cases[] = {
        {"name longer than 32", [](auto& b, auto& l) { b[l.itemStart[3] + 40] = 100; }, 0, skipped, 1},
        {"negative name longer than 32", [](auto& b, auto& l) { b[l.itemStart[3] + 40] = 0x80; }, 0, skipped, 1},
        {"ext entries short of the block", [](auto& b, auto& l) { Put16(b, l.itemStart[1] + 42, 12); }, 0, skipped, 1},
        {"ext entry past its block", [](auto& b, auto& l) { Put16(b, l.itemStart[1] + 46, 200); }, 0, skipped, 1},
        {"ext block past the read buffer", [](auto& b, auto& l) { Put16(b, l.itemStart[1] + 42, 0xFFFF); }, 0,
         skipped, 1},
        {"too many children", [](auto& b, auto& l) { Put32(b, l.itemStart[0] + 32, 5); }, 0, skipped, 1},
        {"huge child count", [](auto& b, auto& l) { Put32(b, l.itemStart[0] + 32, 0xFFFFFFFF); }, 0, skipped, 1},
        {"descendants fewer than the subtree", [](auto& b, auto& l) { Put32(b, l.itemStart[0] + 36, 1); }, 0,
         skipped, 1},
        {"descendants past the container", [](auto& b, auto& l) { Put32(b, l.itemStart[0] + 36, 5); }, 0, skipped,
         1},
        {"descendants that wrap in 32 bits", [](auto& b, auto& l) { Put32(b, l.itemStart[0] + 36, 0xFFFFFFFF); }, 0,
         skipped, 1},
        {"root children more than its records", [](auto& b, auto& l) { Put32(b, l.diskData[0] + 98 + 32, 3); }, 0,
         skipped, 1},
        {"wrong depth", [](auto& b, auto& l) { Put16(b, l.itemStart[2] + 30, 5); }, 0, skipped, 1},
        {"disk type out of range", [](auto& b, auto& l) { Put32(b, l.diskData[0] + 98 + 18, 77); }, 0, skipped, 1},
        {"root count larger than the document",
         [](auto& b, auto& l) { Put32(b, l.diskData[0] + 98 + 36, 0xFFFFFFFF); }, 0, stopped, 0},
        {"root that is not a container", [](auto& b, auto& l) { b[l.diskData[0] + 98] = 0; }, 0, stopped, 0},
        {"root depth not 0", [](auto& b, auto& l) { Put16(b, l.diskData[0] + 98 + 30, 1); }, 0, stopped, 0},
        {"disk chain going back", [](auto& b, auto& l) { Put32(b, l.diskData[1] + 94, l.diskData[0]); }, 0,
         stopped, 1},
        {"disk chain to itself", [](auto& b, auto& l) { Put32(b, l.diskData[0] + 94, l.diskData[0]); }, 0, stopped,
         0},
        {"tagged chain to itself", [](auto& b, auto& l) { Put32(b, l.tagData[0] + 12, l.tagData[0]); }, 0, stopped,
         2},
        {"tagged length past the end", [](auto& b, auto& l) { Put32(b, l.tagData[0] + 8, 0x7FFFFFFF); }, 0,
         stopped, 2},
        {"disk chain past the end", [](auto& b, auto& l) { Put32(b, l.diskData[1] + 94, 0x7FFFFFF0); }, 0, stopped,
         2},
        {"first block past the end", [](auto& b, auto&) { Put32(b, 16, 0xFFFFFFF0); }, 0, stopped, 0},
        {"first block inside the header", [](auto& b, auto&) { Put32(b, 16, 5); }, 0, stopped, 0},
        {"continuation to itself",
         [](auto& b, auto& l) {
             // A block's head starts 14 bytes before its data, with the length at 6 and the link
             // to its continuation at 10. Cut to 98 bytes, the first block ends just before the
             // root, so the root could only come from the continuation, which is the block itself.
             Put32(b, l.diskData[0] - 14 + 6, 98);
             Put32(b, l.diskData[0] - 14 + 10, l.diskData[0]);
         },
         0, stopped, 0},
        {"continuation going back",
         [](auto& b, auto& l) {
             // With 190 bytes the link to the next disk at 94 and the root's counts at 130 and 134
             // are still inside the block. Only this disk is lost, and the one before it stays.
             Put32(b, l.diskData[1] - 14 + 6, 190);
             Put32(b, l.diskData[1] - 14 + 10, l.diskData[0]);
         },
         0, skipped, 1},
        {"column kind out of range", [](auto& b, auto&) { Put16(b, 34 + 6, 40); }, -1, none, 0},
        {"column slot out of range", [](auto& b, auto&) { Put16(b, 406 + 4, 25); }, -1, none, 0},
        {"sort method out of range", [](auto& b, auto&) { Put16(b, 460, 99); }, -1, none, 0},
    };
    qvtest::DocLayout layout;
    std::vector<uint8_t> good = MalformedBase().Build(&layout);
    // The unspoiled document has to read with both disks first. Otherwise a case could pass
    // because of a mistake in the base document.
    ASSERT_EQ(Read(good), tb::noErr);
    ASSERT_EQ(+(record->volumeCount), 2u);
    answer = 1;
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = good;
        c.spoil(bytes, layout);
        OSErr result = Read(bytes);
        EXPECT_EQ(result, +(c.result)) << c.what;
        EXPECT_EQ(alerts, c.alerts) << c.what;
        // Without a record the count is taken as 0, so a refused header and a catalog that opened
        // empty look alike here. The result code and the alerts tell them apart.
        EXPECT_EQ(+(record ? record->volumeCount : 0u), +(c.disks)) << c.what;
    }
}

TEST_F(DocumentMalformed, DocumentCutAtAnyRecordBoundaryIsRefused) {
    for (bool old : {false, true}) {
        qvtest::DocLayout layout;
        std::vector<uint8_t> good = old ? MalformedBase().BuildOld(&layout) : MalformedBase().Build(&layout);
        // A cut at a boundary leaves whole records, so no single record looks damaged. What gives
        // the cut away is a chain or a count that leads past the end.
        for (uint32_t cut : layout.boundaries) {
            // The old header alone is a catalog without disks.
            if (cut >= good.size() || (old && cut == kOldCatHeaderSize)) continue;
            std::vector<uint8_t> bytes(good.begin(), good.begin() + cut);
            OSErr result = Read(bytes);
            // Either sign will do: a cut in the header returns an error, and a later one opens
            // what was read but has to raise an alert. Opening a shortened document in silence
            // would be the failure.
            EXPECT_TRUE(result != tb::noErr || !alerts.empty()) << (old ? "old " : "") << "cut at " << cut;
        }
    }
}

TEST_F(DocumentMalformed, OldDocumentsAreCheckedAlike) {
    qvtest::DocLayout layout;
    std::vector<uint8_t> good = MalformedBase().BuildOld(&layout);
    ASSERT_EQ(Read(good), tb::noErr);
    ASSERT_EQ(+(record->volumeCount), 2u);
    std::vector<uint8_t> bytes = good;
    Put32(bytes, layout.diskData[1] + 304, layout.diskData[0]);  // the next disk is the first again
    EXPECT_EQ(Read(bytes), tb::noErr);
    EXPECT_EQ(alerts, std::vector<int16_t>{93});
    EXPECT_EQ(+(record->volumeCount), 1u);
    bytes = good;
    // Item 4 is d, the first of the second disk. As in the present format, damage to an item costs
    // its disk with alert 80, while the broken chain above ended the read with 93.
    bytes[layout.itemStart[4] + 36] = 200;
    EXPECT_EQ(Read(bytes), tb::noErr);
    EXPECT_EQ(alerts, std::vector<int16_t>{80});
    EXPECT_EQ(+(record->volumeCount), 1u);
}

TEST_F(DocumentMalformed, FolderNestingIsBounded) {
    DocumentBuilder d;
    DocDisk disk;
    DocItem chain = File("leaf");
    // The chain is built from the inside out, each round wrapping what exists so far in one more
    // folder. It ends ten levels past the limit, and the whole disk is skipped, not cut off at the
    // limit.
    for (int i = 0; i < kMaxFolderDepth + 10; ++i) chain = Folder("n", {chain});
    disk.items = {chain};
    d.disks = {disk};
    EXPECT_EQ(+(Read(d.Build())), tb::noErr);
    EXPECT_EQ(alerts, std::vector<int16_t>{80});
    EXPECT_EQ(+(record->volumeCount), 0u);
}

namespace {

// The catalog_dump tool lies beside the test program in the build folder.
std::string DumpToolPath() {
    char self[4096];
    // readlink does not end its text with a zero, so the string is made from the returned length.
    // An error or a tool that cannot be run gives an empty path, and the dump test is then skipped
    // instead of failing.
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return "";
    std::string path(self, size_t(n));
    path = path.substr(0, path.find_last_of('/')) + "/catalog_dump";
    return access(path.c_str(), X_OK) == 0 ? path : "";
}

int RunTool(const std::string& command, std::string& output) {
    output.clear();
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return -1;
    char buf[4096];
    while (size_t n = fread(buf, 1, sizeof buf, pipe)) output.append(buf, n);
    int status = pclose(pipe);
    // A tool that was ended by a signal has no exit status and gives -1, as does a pipe that could
    // not be opened. A crash can thus not pass for the expected 0 or 1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST_F(DocumentReadTest, CatalogDumpPrintsEveryItemInStorageOrder) {
    std::string tool = DumpToolPath();
    if (tool.empty()) GTEST_SKIP() << "catalog_dump is not built in this configuration";
    std::string path = dir / "rich.qvc";
    qvtest::WriteFileBytes(path, RichDocument().Build());
    std::string out;
    // The pipe carries standard output only, so the shell joins the error output to it. The tool's
    // messages then appear in the text that is searched and in the failure report.
    ASSERT_EQ(RunTool(tool + " " + path + " 2>&1", out), 0) << out;
    // Each piece is looked up by itself in the output, and one without a line end leaves the rest
    // of its line open. The parenthesis after 'name'= is the length byte 40 of the long name,
    // which is 0x28 and prints as that character.
    const char* expected[] = {
        "header format=2 catalogID=11,22,33 files=8 archives=1 volumes=2 lines=2\n",
        "disk serial=7 scanDate=3000000000 labelDate=0 free=123456789012 stored=5000 extStored=300 copies=2 "
        "flags=80000000 files=7 archives=1 template=\"Standard\" user=\"\"\n",
        "136 flags=8010 archive=65535 sort=-1 diskType=3 size=500000000000 created=0 modified=0 depth=0 "
        "children=3 descendants=8 name=\"Caf\\x8E\" 'inot'=disk note\n",
        "304 flags=0000 type='TEXT' creator='ttxt' size=21474836480 created=0 modified=0 depth=2 children=0 "
        "descendants=0 name=\"Movie.mov\"\n",
        "472 flags=0000 type='TEXT' creator='ttxt' size=0 created=0 modified=0 depth=2 children=0 descendants=0 "
        "name=\"abcdefghijklmnopqrstuvwxyzabcde\" 'fcmt'=a comment 'name'=(abcdefghijklmnopqrstuvwxyzabcdefghijklmn\n",
        "556 flags=8010 archive=9 sort=-1 size=0",
        "tag 'zzzz' length=13\n",
    };
    for (const char* line : expected) EXPECT_NE(out.find(line), std::string::npos) << line << "\nin\n" << out;

    std::vector<uint8_t> bad = RichDocument().Build();
    // The same change as the "format 3" case, so the tool has to report the code -2 that the
    // reader returns.
    bad[15] = 3;
    qvtest::WriteFileBytes(path, bad);
    EXPECT_EQ(RunTool(tool + " " + path + " 2>&1", out), 1);
    EXPECT_NE(out.find("error -2"), std::string::npos) << out;
}

TEST_F(DocumentReadTest, DiskThatDoesNotFitInMemoryIsReported) {
    DocumentBuilder d;
    DocDisk small, large;
    small.serial = 1;
    small.items = {File("a")};
    large.serial = 2;
    // With its root the large disk has 6001 records of 84 bytes, about 504000 bytes, more than the
    // 420000 allowed below. The number of items and the budget have to be changed together.
    for (int i = 0; i < 6000; ++i) large.items.push_back(File("f" + std::to_string(i)));
    d.disks = {small, large};
    std::vector<uint8_t> bytes = d.Build();
    qvtest::WriteFileBytes(dir / "big.qvc", bytes);
    // Free memory and memory in use together make the present budget, which is kept to be put back
    // after the read.
    const int64_t budget = tb::FreeMem() + tb::MemoryInUse();
    // Room for the read buffers and the small disk, not for the large one,
    // and no scratch folder to spill it to.
    qvtest::ScratchFolderGuard noScratch(qvtest::ScratchFolderGuard::kNoFolder);
    tb::SetMemoryBudget(tb::MemoryInUse() + 420000);
    OSErr err = qvtest::ReadDocumentFile(dir / "big.qvc", record);
    // The budget is restored before the first check, so that a failed assertion cannot leave the
    // tests after this one short of memory.
    tb::SetMemoryBudget(budget);
    EXPECT_EQ(err, tb::noErr);
    // Alert 20 reports the lack of memory and 93 ends the read. The small disk, read before it,
    // stays in the catalog.
    EXPECT_EQ(alerts, (std::vector<int16_t>{20, 93}));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(+(record->volumeCount), 1u);
}
