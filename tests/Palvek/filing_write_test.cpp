// Writing catalog documents: the bytes of new catalogs in both formats, write
// then read then write, folder length words, the old-format export, empty
// tagged blocks and saving beside the previous document.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "Sources/Dialogs/dialogs.h"
#include "Sources/Dialogs/dialogs_app.h"
#include "Sources/Palvek/filing.h"
#include "Sources/Palvek/filing_prefs.h"
#include "Toolbox/Endian.h"
#include "tests/support/CatalogBuilder.h"
#include "tests/support/UnicodeNames.h"
#include "tests/support/CatalogDump.h"
#include "tests/support/DocumentBuilder.h"
#include "tests/support/DocumentFiles.h"
#include "tests/support/MemoryBudget.h"
#include "tests/support/MountedFolder.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TempDir.h"

using qvtest::DocDisk;
using qvtest::DocItem;
using qvtest::DocumentBuilder;
using qvtest::FolderEntries;
using qvtest::SmallFileSystem;

namespace {

// One block of a current document: where its data lies and its used bytes.
struct Block {
    // Position of the data itself, 14 bytes behind the start of the block's frame. The links of
    // the chain hold such positions too, so a link can be compared with this directly.
    uint32_t dataPos;
    std::vector<uint8_t> data;
    // A tagged block's data opens with a header of 16 bytes: four 0xFF bytes, the tag at 4, the
    // length at 8 and the link to the next block at 12. The size test comes first, so that shorter
    // data is not read past its end.
    bool tagged() const { return data.size() >= 4 && tb::GetBE32(data.data()) == 0xFFFFFFFF; }
};

// Follows the chain from header offset 16, checking every block's frame.
std::vector<Block> Blocks(const std::vector<uint8_t>& doc) {
    std::vector<Block> blocks;
    uint32_t pos = tb::GetBE32(doc.data() + 16);
    while (pos != 0) {
        // Frames start at 624, right behind the header, plus a multiple of 1024. The first block
        // has its data at 638: 638 - 14 - 624 = 0.
        EXPECT_EQ((pos - 14 - 624) % 1024, 0u) << "blocks fill whole kilobytes";
        const uint8_t* head = doc.data() + pos - 14;
        EXPECT_EQ(tb::GetBE16(head), 1);
        uint32_t allocated = tb::GetBE32(head + 2), used = tb::GetBE32(head + 6);
        // The used length is what the block really holds, while the allocated length is that
        // length rounded up by the same function the writer's format relies on. The terminator is
        // found from the allocated one.
        EXPECT_EQ(allocated, FileBlockAllocatedLength(used));
        EXPECT_EQ(tb::GetBE32(head + 10), 0xFFFFFFFFu);
        // Behind the allocated bytes come two bytes, which are not checked here, and then the
        // block's own data position again.
        EXPECT_EQ(tb::GetBE32(doc.data() + pos + allocated + 2), pos);  // the terminator
        Block b{pos, std::vector<uint8_t>(doc.begin() + pos, doc.begin() + pos + used)};
        // The link lies inside the data, at 12 in a tagged block and in the last four of the 98
        // bytes of a disk's volume header otherwise. The block is copied before this line, since
        // pos then already means the next one.
        pos = tb::GetBE32(doc.data() + pos + (b.tagged() ? 12 : 94));
        blocks.push_back(std::move(b));
        // The expectations above do not leave the loop, so a chain that runs in a circle would go
        // on for ever without this limit.
        if (blocks.size() > 1000) break;
    }
    return blocks;
}

// Collects the tagged blocks by tag, so that two documents can be compared whatever order the
// blocks were written in. The 16 header bytes are left out because the link among them depends on
// where the block lies. A multimap keeps a tag that was written twice, which a count then shows.
std::multimap<uint32_t, std::vector<uint8_t>> TaggedSet(const std::vector<Block>& blocks) {
    std::multimap<uint32_t, std::vector<uint8_t>> set;
    for (const Block& b : blocks)
        if (b.tagged()) set.emplace(tb::GetBE32(b.data.data() + 4), std::vector<uint8_t>(b.data.begin() + 16, b.data.end()));
    return set;
}

DocItem File(std::string name, uint64_t size = 0) { return qvtest::DocFile(std::move(name), size); }
DocItem Folder(std::string name, std::vector<DocItem> children, uint16_t flags = 0) {
    return qvtest::DocFolder(std::move(name), std::move(children), flags);
}

// Two disks that differ in nearly every fact a writer has to carry: label copies, label list, user
// name, ext data, an archive with contents, an empty folder. Several tests rely on the order and
// on the values, so a change here must be followed there.
DocumentBuilder SampleDocument() {
    DocumentBuilder d;
    DocDisk a;
    a.serial = 7;
    // Above 4294967295, the most that 32 bits hold, so the old format can't store it as it is.
    a.freeBytes = 123456789012ull;
    a.labelCopies = 3;
    a.onLabelList = true;
    a.name = "Main";
    a.capacity = 500000000000ull;
    // 0x0010 is the flag that makes a folder a custom container here. The folders directly inside
    // such a container get a length word other than 0.
    a.rootFlags = 0x0010;
    a.rootExt = {{2, "disk note"}};
    DocItem longOne = File("abcdefghijklmnopqrstuvwxyzabcde", 12);
    // The first ext string carries its own length byte: 0x28 is 40, followed by 40 letters. It is
    // built in two parts with explicit counts.
    longOne.ext = {{4, std::string("\x28", 1) + std::string(40, 'q')}, {1, "a comment"}};
    DocItem archive = Folder("Stuff.zip", {File("inside.txt", 3), File("more.txt", 4)}, 0x0010);
    archive.archiveType = 9;
    // 5 << 32 has 32 zero bits at its lower end, so a size merely cut to 32 bits would come out as
    // 0 and be noticed.
    a.items = {Folder("Docs", {File("Movie.mov", 5ull << 32), File("secret", 10), longOne}), archive};
    DocDisk b;
    b.serial = 8;
    b.name = "Floppy";
    b.userName = "Mine";
    b.capacity = 1440000;
    b.items = {File("one", 1), Folder("empty", {})};
    d.disks = {a, b};
    // A tag of no known kind, to see that such a block is carried from one document to the next.
    d.tags = {{tb::FourCC("zzzz"), "unknown"}};
    return d;
}

class DocumentWriteTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetDefaultPreferences();
        // Each alert is answered with 1 and its number is kept, so that a test can state which
        // alerts came up, or that none did.
        SetAlertAnswerer([this](const AlertRequest& a) -> int16_t {
            alerts.push_back(a.number);
            return 1;
        });
    }
    void TearDown() override {
        for (CatalogWindowInfo* r : records) DisposeCatalogWindowRecord(r);
        // The answerer refers to this fixture and must be gone before the fixture is.
        SetAlertAnswerer(nullptr);
        ReleaseFilingBuffers();
    }
    // Reads the bytes as a document and keeps the record for TearDown to dispose of. A failure is
    // reported but doesn't end the test, so callers must check for null before they use the
    // result.
    CatalogWindowInfo* Read(const std::vector<uint8_t>& bytes) {
        CatalogWindowInfo* r = nullptr;
        EXPECT_EQ(qvtest::ReadDocument(dir / "in.qvc", bytes, r), tb::noErr);
        if (r) records.push_back(r);
        return r;
    }
    std::vector<uint8_t> Write(CatalogWindowInfo* r, bool oldFormat) {
        std::vector<uint8_t> bytes;
        EXPECT_EQ(qvtest::WriteDocument(r, dir / "out.qvc", oldFormat, &bytes), tb::noErr);
        return bytes;
    }
    qvtest::TempDir dir;
    std::vector<CatalogWindowInfo*> records;
    std::vector<int16_t> alerts;
};

}  // namespace

TEST_F(DocumentWriteTest, NewCatalogIsItsHeaderAndFourTaggedBlocks) {
    CatalogWindowInfo* r = NewCatalogWindowRecord(nullptr, tb::Rect{40, 2, 400, 500});
    // Records that don't come from Read have to be listed by hand, or nothing disposes of them.
    records.push_back(r);
    std::vector<uint8_t> doc = Write(r, false);
    EXPECT_EQ(std::memcmp(doc.data(), "diskvorn", 8), 0);
    // 624 bytes of header and 14 of the first block's frame: 638.
    EXPECT_EQ(tb::GetBE32(doc.data() + 16), 638u);
    EXPECT_EQ(tb::GetBE16(doc.data() + 452), 16);  // the list top as written on this system
    std::vector<Block> blocks = Blocks(doc);
    ASSERT_EQ(blocks.size(), 4u);
    const uint32_t tags[] = {kTagPrintSettings, kTagPageFormat, kTagExtDataIDs, kTagCreatorVersion};
    for (size_t i = 0; i < 4; ++i) {
        ASSERT_TRUE(blocks[i].tagged());
        EXPECT_EQ(tb::GetBE32(blocks[i].data.data() + 4), tags[i]);
        // The length word counts the data behind the 16 header bytes only.
        EXPECT_EQ(tb::GetBE32(blocks[i].data.data() + 8), blocks[i].data.size() - 16);
    }
    EXPECT_EQ(blocks[2].data.size(), 16u + 326u);
    EXPECT_EQ(tb::GetBE32(blocks[3].data.data() + 16), kCatalogCreatorVersion);
    // Even the block of 342 used bytes fits one kilobyte together with its frame, so four blocks
    // take 4096 bytes and the document 4720.
    EXPECT_EQ(doc.size(), 624u + 4 * 1024u);
    EXPECT_TRUE(alerts.empty());
}

TEST_F(DocumentWriteTest, NewCatalogInTheOldFormatIsItsHeaderAlone) {
    CatalogWindowInfo* r = NewCatalogWindowRecord(nullptr, tb::Rect{});
    records.push_back(r);
    std::vector<uint8_t> doc = Write(r, true);
    // The old header is 586 bytes long, and its last four, from 582, are the closing mark checked
    // next.
    ASSERT_EQ(doc.size(), 586u);
    EXPECT_EQ(std::memcmp(doc.data() + 582, "bryl", 4), 0);
    EXPECT_EQ(tb::GetBE16(doc.data() + 14), 1);
}

TEST_F(DocumentWriteTest, WriteReadWriteGivesTheSameBytes) {
    CatalogWindowInfo* first = Read(SampleDocument().Build());
    ASSERT_NE(first, nullptr);
    std::vector<uint8_t> a = Write(first, false);
    CatalogWindowInfo* second = Read(a);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(qvtest::DumpCatalog(second).substr(0, 200), qvtest::DumpCatalog(first).substr(0, 200));
    std::vector<uint8_t> b = Write(second, false);
    ASSERT_EQ(a.size(), b.size());
    // The whole header must agree, the link to the first block at 16 included.
    EXPECT_EQ(std::memcmp(a.data(), b.data(), 624), 0);
    std::vector<Block> blocksA = Blocks(a), blocksB = Blocks(b);
    std::vector<std::vector<uint8_t>> disksA, disksB;
    for (const Block& x : blocksA) if (!x.tagged()) disksA.push_back(x.data);
    for (const Block& x : blocksB) if (!x.tagged()) disksB.push_back(x.data);
    ASSERT_EQ(disksA.size(), 2u);
    // The data compared includes the links at offset 94. Both disks, and the block that follows
    // the second one, must therefore lie at the same positions in the two documents.
    EXPECT_EQ(disksA, disksB);
    EXPECT_EQ(TaggedSet(blocksA), TaggedSet(blocksB));
    EXPECT_EQ(TaggedSet(blocksA).count(tb::FourCC("zzzz")), 1u);
    // The tagged blocks are written in list order, which reading reversed.
    EXPECT_NE(blocksA.back().data, blocksB.back().data);
}

TEST_F(DocumentWriteTest, FolderLengthWordsCountTheSubtreeBelowCustomContainers) {
    // Many custom folders, so that words land before, at and after flushes of the write buffer.
    DocumentBuilder d;
    DocDisk disk;
    disk.rootFlags = 0x0010;
    DocItem top = Folder("top", {}, 0x0010);
    // Each folder holds one file with a name of 1 to 30 letters, so the lengths to be written keep
    // changing. A folder and its file take about 107 bytes, which makes some 3.2 million in all.
    for (int i = 0; i < 30000; ++i)
        top.children.push_back(Folder("f" + std::to_string(i), {File(std::string(size_t(i % 30 + 1), 'x'))}, 0));
    disk.items = {top, Folder("plain", {File("y")})};
    d.disks = {disk};
    CatalogWindowInfo* r = Read(d.Build());
    ASSERT_NE(r, nullptr);
    std::vector<uint8_t> doc = Write(r, false);
    std::vector<Block> blocks = Blocks(doc);
    ASSERT_FALSE(blocks.empty());
    const std::vector<uint8_t>& data = blocks[0].data;
    ASSERT_GT(data.size(), 2'000'000u);
    size_t at = 98 + 80;  // volume header, root (no ext block)
    // An item has its name's length in byte 40 and the name from byte 41. In a folder, four bytes
    // with the length word follow the name.
    auto word = [&](size_t itemAt) { return tb::GetBE32(data.data() + itemAt + 41 + data[itemAt + 40]); };
    size_t topAt = at;
    // Steps over top itself: 41 fixed bytes, 3 of its name and 4 of its word. Its first child
    // starts here.
    at += 41 + 3 + 4;
    size_t subtreeStart = at;
    for (int i = 0; i < 30000; ++i) {
        // A file has no length word, so it takes 41 bytes and its name. For folder 0 that is 42,
        // for folder 29 it is 71.
        uint32_t fileSize = 41 + uint32_t(i % 30 + 1);
        ASSERT_EQ(word(at), fileSize) << "folder " << i << " lies in the custom top";
        // Goes on by the folder, its name, its word and its one file. For f0 that is 41 + 2 + 4 +
        // 42 = 89 bytes. The step uses the expected size, so it relies on the check above having
        // passed.
        at += 41 + data[at + 40] + 4 + fileSize;
    }
    EXPECT_EQ(word(topAt), at - subtreeStart);  // top's container, the root, is custom
    EXPECT_EQ(word(at), 42u);                   // plain lies in the custom root too: its one file
}

TEST_F(DocumentWriteTest, CustomParentsGiveTheirChildFoldersTheirLength) {
    DocumentBuilder d;
    DocDisk disk;
    disk.rootFlags = 0;
    DocItem inner = Folder("inner", {File("abc"), File("de")});
    // Whether a folder's word is filled depends on its container and not on the folder. outer is
    // custom but lies in a plain root, so its own word stays 0, while inner is not custom and gets
    // its length.
    disk.items = {Folder("outer", {inner, File("z")}, 0x0010), Folder("other", {File("q")})};
    d.disks = {disk};
    CatalogWindowInfo* r = Read(d.Build());
    ASSERT_NE(r, nullptr);
    std::vector<uint8_t> doc = Write(r, false);
    // Blocks returns a temporary, so the data is copied. A reference into it would point to freed
    // memory after this line.
    const std::vector<uint8_t> data = Blocks(doc)[0].data;
    size_t outer = 98 + 80;
    EXPECT_EQ(tb::GetBE32(data.data() + outer + 41 + 5), 0u);  // its container, the root, is not custom
    // outer's name has 5 letters and its word 4 bytes, which puts inner, its first child, 50 bytes
    // further on.
    size_t innerAt = outer + 41 + 5 + 4;
    // inner's container is custom: 41 + 3 and 41 + 2 bytes of its children follow its word.
    EXPECT_EQ(tb::GetBE32(data.data() + innerAt + 41 + 5), 44u + 43u);
}

TEST_F(DocumentWriteTest, OldFormatExportCarriesTheDisksFacts) {
    CatalogWindowInfo* r = Read(SampleDocument().Build());
    ASSERT_NE(r, nullptr);
    std::vector<uint8_t> doc = Write(r, true);
    // An old document has 586 bytes of header, then for the first disk 308 of volume facts and 76
    // of its root. The fixed positions below are read only once the document is known to reach
    // that far.
    ASSERT_GT(doc.size(), 586u + 308u + 76u);
    const uint8_t* vol = doc.data() + 586;
    EXPECT_EQ(tb::GetBE32(vol), 7u);
    // A length byte comes before the text: "disk note" has 9 letters.
    EXPECT_EQ(vol[48], 9);
    EXPECT_EQ(std::memcmp(vol + 49, "disk note", 9), 0);
    EXPECT_EQ(tb::GetBE16(vol + 274), 3);
    const uint8_t* root = vol + 308;
    EXPECT_EQ(tb::GetBE16(root) & 0x001C, 0x0010 | 0x0004);  // on the label list, several copies, no user name
    // The word at 14 counts from the root. The root has 0, Docs has its own place, 76, and the
    // file Movie.mov, which lies at 117, has the place of its folder, again 76.
    EXPECT_EQ(tb::GetBE32(root + 14), 0u);
    EXPECT_EQ(tb::GetBE32(root + 64), 0xFFFFFFFFu);  // 115 GB free do not fit
    const uint8_t* docs = root + 76;
    EXPECT_EQ(tb::GetBE32(docs + 14), 76u);
    // An old item takes 37 bytes and its name, here the 4 letters of Docs. No length word follows
    // the folder's name in this format.
    const uint8_t* movie = docs + 37 + 4;
    // The size of 5 << 32 doesn't fit either and is written as the largest value, not as its lower
    // 32 bits.
    EXPECT_EQ(tb::GetBE32(movie + 10), 0xFFFFFFFFu);
    EXPECT_EQ(tb::GetBE32(movie + 14), 76u);

    // The last four of the 308 bytes give the second disk's position, counted from the start of
    // the document. It is checked against the document's size before it is used.
    uint32_t second = tb::GetBE32(vol + 304);
    ASSERT_LT(second, doc.size());
    EXPECT_EQ(tb::GetBE16(doc.data() + second + 308) & 0x001C, 0x0008);  // a user name, one copy, not listed

    CatalogWindowInfo* back = Read(doc);
    ASSERT_NE(back, nullptr);
    // The unary plus makes a plain value of the field, so that EXPECT_EQ binds no reference to the
    // field itself.
    EXPECT_EQ(+(back->volumeCount), 2u);
    EXPECT_EQ(+(back->volumeListHead->labelCopies), 3);
    EXPECT_EQ(+(back->labelListCount), 1);
    EXPECT_EQ(qvtest::ItemName(back, DataPtr{back->volumeListHead, 220}), "Docs");
}

TEST_F(DocumentWriteTest, ImportedCatalogsGetNewPrintBlocksOnly) {
    CatalogWindowInfo* old = Read(SampleDocument().BuildOld());
    ASSERT_NE(old, nullptr);
    std::vector<uint8_t> doc = Write(old, false);
    auto tags = TaggedSet(Blocks(doc));
    // With one block of each print tag found below, a total of two rules out any other tag, among
    // them the two further ones a new catalog gets.
    EXPECT_EQ(tags.size(), 2u);
    EXPECT_EQ(tags.count(kTagPageFormat), 1u);
    EXPECT_EQ(tags.count(kTagPrintSettings), 1u);
}

TEST_F(DocumentWriteTest, TaggedBlockWithoutDataKeepsItsHeader) {
    CatalogWindowInfo* r = Read(SampleDocument().Build());
    ASSERT_NE(r, nullptr);
    TaggedBlock* empty = new TaggedBlock;
    empty->tag = tb::FourCC("none");
    // The block goes to the head of the list and is written before the others, so reading must get
    // past it to reach the rest. The record owns it from here on and frees it when disposed of.
    empty->next = r->taggedBlocks;
    r->taggedBlocks = empty;
    std::vector<uint8_t> doc = Write(r, false);
    auto tags = TaggedSet(Blocks(doc));
    ASSERT_EQ(tags.count(tb::FourCC("none")), 1u);
    EXPECT_TRUE(tags.find(tb::FourCC("none"))->second.empty());
    CatalogWindowInfo* back = Read(doc);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(alerts.empty());
    EXPECT_EQ(+(back->volumeCount), 2u);
    int found = 0;
    // Both must be found: the empty block itself and "zzzz", which was written behind it.
    for (TaggedBlock* b = back->taggedBlocks; b; b = b->next) found += b->tag == tb::FourCC("zzzz") || b->tag == tb::FourCC("none");
    EXPECT_EQ(found, 2);
}

TEST_F(DocumentWriteTest, DamagedRecordsInMemoryFailTheSave) {
    CatalogWindowInfo* r = Read(SampleDocument().Build());
    ASSERT_NE(r, nullptr);
    VolumeHandle v = r->volumeListHead;
    // Items lie 84 bytes apart in memory. The first is at 220, so this is the second, and a depth
    // of 9 fits nowhere in a catalog nested as little as this one.
    FileDirInfo item;
    GetFileData(DataPtr{v, 304}, item, r->scratchRefNum);
    item.depth = 9;
    PutFileData(DataPtr{v, 304}, item, r->scratchRefNum);
    std::vector<uint8_t> bytes;
    // Calls the helper directly because Write expects success.
    EXPECT_EQ(qvtest::WriteDocument(r, dir / "bad.qvc", false, &bytes), -11);
}

TEST_F(DocumentWriteTest, SavingReplacesThePreviousDocumentInOneStep) {
    CatalogWindowInfo* r = Read(SampleDocument().Build());
    ASSERT_NE(r, nullptr);
    std::string folder = dir / "docs";
    ASSERT_EQ(+(mkdir(folder.c_str(), 0755)), 0);
    std::string target = folder + "/Catalog.qvc";
    // What is replaced need not be a catalog: these three bytes can't be read as one.
    qvtest::WriteFileBytes(target, {'o', 'l', 'd'});
    tb::FSRef ref;
    ASSERT_EQ(tb::FSPathMakeRef(target, ref), tb::noErr);
    tb::FSIORefNum refNum = 0;
    // On success the new document is handed back as an open fork, which the caller has to close.
    ASSERT_EQ(WriteDocumentReplacing(r, ref, false, refNum), tb::noErr);
    EXPECT_NE(refNum, 0);
    std::vector<std::string> names = FolderEntries(folder);
    // Names that begin with "._" are set aside before the comparison. Whatever else is left in the
    // folder beside the document, such as a temporary file, fails the test.
    names.erase(std::remove_if(names.begin(), names.end(), [](const std::string& n) { return n.rfind("._", 0) == 0; }),
                names.end());
    EXPECT_EQ(names, std::vector<std::string>{"Catalog.qvc"});
    // The open fork is the new document.
    uint64_t size = 0;
    EXPECT_EQ(tb::FSGetForkSize(refNum, size), tb::noErr);
    EXPECT_EQ(size, qvtest::ReadFileBytes(target).size());
    EXPECT_EQ(tb::FSCloseFork(refNum), tb::noErr);
    CatalogWindowInfo* back = nullptr;
    ASSERT_EQ(qvtest::ReadDocumentFile(target, back), tb::noErr);
    records.push_back(back);
    EXPECT_EQ(+(back->volumeCount), 2u);

    // A folder that is gone: the save fails and nothing is left behind.
    tb::FSRef gone;
    gone.path = dir / "missing/Catalog.qvc";
    EXPECT_NE(WriteDocumentReplacing(r, gone, false, refNum), tb::noErr);
    // refNum still held the number of the fork closed above, so the failing call itself must have
    // set it to 0.
    EXPECT_EQ(refNum, 0);
}

// A catalog built in memory saves and reads back; the tagged blocks the save
// attaches to it go with it when it is disposed of (the sanitized run checks).
TEST_F(DocumentWriteTest, ABuiltCatalogSavesReadsBackAndIsDisposedOfWhole) {
    qvtest::CatalogBuilder catalog;
    qvtest::ItemSpec noted = qvtest::File("noted.txt", 7);
    noted.note = "a note";
    catalog.AddDisk({"Built", 3, 1'000'000, 0, 10, 20, 30, 1, "", {qvtest::Folder("Docs", {noted})}});
    CatalogWindowInfo* back = Read(Write(catalog.info(), false));
    ASSERT_NE(back, nullptr);
    // Saving changes the catalog in memory: the blocks written for it stay attached to the record.
    EXPECT_NE(catalog.info()->taggedBlocks, nullptr);
    ASSERT_EQ(+(back->volumeCount), 1u);
    DataPtr item = qvtest::FindItem(back, back->volumeListHead, "Docs/noted.txt");
    ASSERT_NE(item.volume, nullptr);
    FileDirInfo record;
    GetFileData(item, record, back->scratchRefNum);
    char note[16];
    // Goes in as the room in the buffer and comes back as the length of the note, which is then
    // used to build the string.
    int16_t len = sizeof note;
    ASSERT_TRUE(GetExtData(item, record, note, back->noteExtID, len, back->extScratchRefNum));
    EXPECT_EQ(std::string(note, size_t(len)), "a note");
}

TEST_F(DocumentWriteTest, UTF8NamesAreSavedAndReadBackWhole) {
    qvtest::CatalogBuilder catalog;
    VolumeHandle v = qvtest::ScanUnicodeNamesDisk(catalog.info(), dir / "Photos");
    ASSERT_NE(v, nullptr);
    CatalogWindowInfo* back = Read(Write(catalog.info(), false));
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(alerts.empty());
    EXPECT_EQ(+(back->unicodeNameExtID), kDefaultUnicodeNameExtID);
    for (const TaggedBlock* t = back->taggedBlocks; t; t = t->next)
        if (t->tag == kTagExtDataIDs) {
            EXPECT_EQ(FLookUpExtDataID(t->data, kExtUnicodeName), kDefaultUnicodeNameExtID);
        }
    VolumeHandle w = back->volumeListHead;
    ASSERT_NE(w, nullptr);
    // The ext data takes as many bytes as in the scanned catalog, so no name was dropped or stored
    // twice on the way.
    EXPECT_EQ(w->extStoredSize, v->extStoredSize);
    using qvtest::kGreekFile, qvtest::kKoreanFile, qvtest::kPhotoFolder, qvtest::kPhotoFolderOld;
    for (const std::string& path : {kPhotoFolder, kPhotoFolder + "/" + kGreekFile, kPhotoFolderOld,
                                    kPhotoFolderOld + "/" + kKoreanFile, std::string("plain.txt")}) {
        SCOPED_TRACE(path);
        const DataPtr before = qvtest::FindItem(catalog.info(), v, path), after = qvtest::FindItem(back, w, path);
        ASSERT_NE(after.volume, nullptr);
        // Equal offsets mean that the round trip moved no item, which would hide behind a search
        // by path alone.
        EXPECT_EQ(after.offset, before.offset);
        // "plain.txt" has no slash, so rfind gives npos. Adding 1 makes that 0, and the whole path
        // is taken as the name.
        EXPECT_EQ(qvtest::ItemNameUTF8(back, after), path.substr(path.rfind('/') + 1));
    }
    // Written again, the document is the same.
    CatalogWindowInfo* again = Read(Write(back, false));
    ASSERT_NE(again, nullptr);
    const std::string disksAgain = qvtest::DumpCatalog(again), disksBack = qvtest::DumpCatalog(back);
    // Compares the dumps from the first disk on and leaves out what stands before it. If a dump
    // had no disk at all, substr would throw and the test would fail.
    EXPECT_EQ(disksAgain.substr(disksAgain.find("\ndisk ")), disksBack.substr(disksBack.find("\ndisk ")));
}

TEST_F(DocumentWriteTest, DiskWithoutANameKeepsItsExtDataReadable) {
    // The root's length byte must be negated to say that its ext block follows,
    // which a length of 0 cannot be.
    DocumentBuilder d;
    DocDisk disk;
    disk.name = "";
    disk.items = {File("a", 1), File("b", 2)};
    d.disks = {disk};
    CatalogWindowInfo* r = Read(d.Build());
    ASSERT_NE(r, nullptr);
    VolumeHandle v = r->volumeListHead;
    FileDirInfo root;
    GetFileData(DataPtr{v, kRootOffset}, root, r->scratchRefNum);
    PutExtData(r, DataPtr{v, kRootOffset}, root, "a note", r->noteExtID, 6);
    // The record goes back only after PutExtData has had it, so that changes made to this copy
    // reach the disk.
    PutFileData(DataPtr{v, kRootOffset}, root, r->scratchRefNum);
    CatalogWindowInfo* back = Read(Write(r, false));
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(alerts.empty());
    ASSERT_EQ(+(back->volumeCount), 1u);
    VolumeHandle w = back->volumeListHead;
    GetFileData(DataPtr{w, kRootOffset}, root, back->scratchRefNum);
    uint8_t note[16];
    int16_t len = sizeof note;
    ASSERT_TRUE(GetExtData(DataPtr{w, kRootOffset}, root, note, back->noteExtID, len, back->extScratchRefNum));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(note), size_t(len)), "a note");
    // The second item is still in its place behind "a" at 220. An ext block taken for part of an
    // item would have shifted what follows.
    EXPECT_EQ(qvtest::ItemName(back, DataPtr{w, 304}), "b");
}

TEST_F(DocumentWriteTest, DocumentWithTheLongestNameCanBeSaved) {
    CatalogWindowInfo* r = Read(SampleDocument().Build());
    ASSERT_NE(r, nullptr);
    std::string target = dir / (std::string(251, 'n') + ".qvc");  // 255 bytes, the most a name may have
    qvtest::WriteFileBytes(target, {'o', 'l', 'd'});
    tb::FSRef ref;
    ASSERT_EQ(tb::FSPathMakeRef(target, ref), tb::noErr);
    tb::FSIORefNum refNum = 0;
    // The save can't work under a name made by adding to the document's own, since a single
    // further byte would go beyond the limit of 255.
    ASSERT_EQ(WriteDocumentReplacing(r, ref, false, refNum), tb::noErr);
    EXPECT_EQ(tb::FSCloseFork(refNum), tb::noErr);
    CatalogWindowInfo* back = nullptr;
    ASSERT_EQ(qvtest::ReadDocumentFile(target, back), tb::noErr);
    records.push_back(back);
    EXPECT_EQ(+(back->volumeCount), 2u);
}

// A small file system of its own, so that a full disk is real.
TEST_F(DocumentWriteTest, FullDiskFailsTheSaveAndKeepsThePreviousDocument) {
    SmallFileSystem small(dir / "small");
    if (!small.mounted()) GTEST_SKIP() << "mounting a small tmpfs needs root";
    CatalogWindowInfo* r = Read(SampleDocument().Build());
    ASSERT_NE(r, nullptr);
    std::string target = dir / "small/Catalog.qvc";
    qvtest::WriteFileBytes(target, std::vector<uint8_t>(5000, 'o'));
    // The estimate says the document takes a megabyte: more than the disk holds.
    for (VolumeHandle v = r->volumeListHead; v; v = v->nextVolume) v->storedSize = 600000;

    tb::FSRef ref;
    ASSERT_EQ(tb::FSPathMakeRef(target, ref), tb::noErr);
    tb::FSIORefNum refNum = 0;
    OSErr err = WriteDocumentReplacing(r, ref, false, refNum);
    EXPECT_EQ(err, tb::dskFulErr);
    EXPECT_EQ(refNum, 0);
    EXPECT_EQ(qvtest::ReadFileBytes(target), std::vector<uint8_t>(5000, 'o'));
    // No half-written file stays beside the old document, where it would go on taking up the full
    // disk.
    EXPECT_EQ(FolderEntries(dir / "small"), std::vector<std::string>{"Catalog.qvc"});

    // Written over an open fork, the fork keeps its old size.
    ASSERT_EQ(tb::FSOpenFork(ref, tb::fsRdWrPerm, refNum), tb::noErr);
    // A Pascal string: the length 1 and then the letter.
    static const unsigned char kTitle[] = {1, 'c'};
    EXPECT_EQ(WriteOutFile(r, refNum, kTitle, false), tb::dskFulErr);
    uint64_t size = 0;
    EXPECT_EQ(tb::FSGetForkSize(refNum, size), tb::noErr);
    EXPECT_EQ(size, 5000u);
    tb::FSCloseFork(refNum);

    SaveFileError(r, 15, err);
    // The list holds just this one alert, so the two failed saves above showed none themselves.
    // Reporting is left to SaveFileError.
    EXPECT_EQ(alerts, std::vector<int16_t>{10});
}

// Spilled catalogs save like any other: read under a small memory budget
// (its areas go to the scratch files), saved, and read again, the catalog
// is the one saved without a budget, byte for byte.
TEST_F(DocumentWriteTest, SpilledCatalogsSaveEqualToTheSaveWithoutABudget) {
    qvtest::ScratchFolderGuard scratch;
    // The document as read and saved without a budget; each read and save
    // turns the order of the print blocks, so the budgeted saves start from
    // the same document and are compared with its own unbudgeted save. No
    // other catalog stays in memory, where spilling it would make room.
    std::vector<uint8_t> document, unbudgeted;
    std::string expected;
    // Keeps no catalog alive between calls. With a dump asked for, it only reads and leaves out
    // untouched, so a caller may pass the same vector for both. A failed ASSERT leaves this
    // function and not the test, hence the check for an empty result further on.
    auto readWriteAndRelease = [&](const std::vector<uint8_t>& in, std::vector<uint8_t>& out, std::string* dump) {
        CatalogWindowInfo* r = nullptr;
        ASSERT_EQ(qvtest::ReadDocument(dir / "in.qvc", in, r), tb::noErr);
        if (dump) {
            *dump = qvtest::DumpCatalog(r);
        } else {
            EXPECT_EQ(qvtest::WriteDocument(r, dir / "out.qvc", false, &out), tb::noErr);
        }
        DisposeCatalogWindowRecord(r);
    };
    readWriteAndRelease(qvtest::SpillableCatalogDocument(dir / "built.qvc"), document, nullptr);
    readWriteAndRelease(document, unbudgeted, nullptr);
    readWriteAndRelease(unbudgeted, unbudgeted, &expected);
    ReleaseFilingBuffers();
    ASSERT_FALSE(unbudgeted.empty());

    struct Case {
        int64_t budget;
        bool reserves;  // the program makes them; the command-line tools do not
        // Says whether both areas must have gone to the scratch files. Where it is false, as for
        // the largest budget, the state is not checked.
        bool spillsBoth;
    };
    const Case cases[] = {{1'100'000, true, true},  {1'500'000, true, true},   {2'000'000, true, true},
                          {3'000'000, true, false}, {1'500'000, false, true}, {2'000'000, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.budget << (c.reserves ? " with" : " without") << " the reserves");
        std::vector<uint8_t> saved;
        {
            // The budget holds for this block only. The record and the buffers are released inside
            // it, and the saved document is read back after it has ended.
            qvtest::MemoryBudgetGuard guard;
            guard.StartWithBudget(c.budget, c.reserves);
            CatalogWindowInfo* r = nullptr;
            ASSERT_EQ(qvtest::ReadDocument(dir / "budget.qvc", document, r), tb::noErr);
            ASSERT_NE(r, nullptr);
            VolumeHandle v = r->volumeListHead;
            ASSERT_NE(v, nullptr);
            if (c.spillsBoth) {
                EXPECT_EQ(v->volumeState & (kVolItemsSpilled | kVolExtSpilled), kVolItemsSpilled | kVolExtSpilled);
            }
            // Alerts from reading don't count: only those of the save are judged below.
            alerts.clear();
            EXPECT_EQ(qvtest::WriteDocument(r, dir / "saved.qvc", false, &saved), tb::noErr);
            EXPECT_TRUE(std::none_of(alerts.begin(), alerts.end(), [](int16_t a) { return a != 17; }))
                << "only the low-memory caution may show";
            DisposeCatalogWindowRecord(r);
            ReleaseFilingBuffers();
        }
        EXPECT_EQ(saved.size(), unbudgeted.size());
        EXPECT_TRUE(saved == unbudgeted) << "the document differs from the one saved without a budget";
        std::string back;
        readWriteAndRelease(saved, saved, &back);
        // Compared by hand because EXPECT_EQ would print both dumps in full on a difference.
        EXPECT_TRUE(back == expected) << "the catalog read back differs";
    }
}
