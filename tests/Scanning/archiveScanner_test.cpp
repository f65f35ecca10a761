// Archives scanned as containers: detection and the choice of reader, each
// reader on a two-level archive, damaged archives catalogued as plain files,
// replay of unchanged archives on a rescan, and listing through lsar.
#include "Sources/Scanning/archiveScanner.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Sources/Dialogs/dialogs.h"
#include "Sources/MoreInterface/operationStatus.h"
#include "Sources/Palvek/dataMem_check.h"
#include "Sources/Palvek/filing.h"
#include "Sources/Palvek/filing_prefs.h"
#include "Sources/Scanning/scanner.h"
#include "Toolbox/ArchiveEngine.h"
#include "Toolbox/Text.h"
#include "tests/support/ArchiveListing.h"
#include "tests/support/ArchiveWriter.h"
#include "tests/support/DocumentFiles.h"
#include "tests/support/ScanHarness.h"
#include "tests/support/TempDir.h"
#include "tests/support/TreeBuilder.h"

using namespace qvtest;

namespace {

// StuffIt and Compact Pro images with a 32-character name are refused below, so this is the
// longest name those readers take.
const std::string kName31 = "Thirty-one characters, exactly!";
constexpr uint32_t kDay = 86400;
// Counts seconds since 1904. It is above 2147483647, so a date that passed through a signed 32-bit
// field would come out negative.
constexpr uint32_t kBaseDate = 3500000000u;

// Read Me, a folder with a 31-character name holding Inner and Sub/Deep, and
// an empty folder.
std::vector<ArchiveEntrySpec> TwoLevelTree() {
    ArchiveEntrySpec readMe;
    readMe.name = "Read Me";
    readMe.type = FourCC("TEXT");
    readMe.creator = FourCC("ttxt");
    // The record keeps the Finder's label bits shifted left by 6: 0x0004 here becomes the 0x0100
    // expected of the StuffIt readers.
    readMe.finderFlags = 0x0004;
    readMe.created = kBaseDate;
    readMe.modified = kBaseDate + kDay;
    // Original and stored lengths differ so that the outlines show which one a reader adds up:
    // 1500 + 80 = 1580 from StuffIt, 2000 + 100 = 2100 from Compact Pro.
    readMe.dataLength = 2000, readMe.storedData = 1500;
    readMe.rsrcLength = 100, readMe.storedRsrc = 80;

    ArchiveEntrySpec inner;
    inner.name = "Inner";
    inner.type = FourCC("APPL");
    inner.creator = FourCC("abcd");
    inner.created = kBaseDate + 2 * kDay;
    inner.modified = kBaseDate + 3 * kDay;
    inner.dataLength = 4000, inner.storedData = 3000;
    inner.rsrcLength = 300, inner.storedRsrc = 200;

    ArchiveEntrySpec deep;
    deep.name = "Deep";
    deep.type = FourCC("TEXT");
    deep.creator = FourCC("R*ch");
    deep.dataLength = 10, deep.storedData = 7;

    ArchiveEntrySpec sub;
    sub.name = "Sub";
    sub.folder = true;
    sub.created = kBaseDate + 4 * kDay;
    // children holds copies, so the tree is built from the inside out; a change made to deep after
    // this line would not reach sub.
    sub.children = {deep};

    ArchiveEntrySpec folder;
    folder.name = kName31;
    folder.folder = true;
    folder.created = kBaseDate + 5 * kDay;
    folder.modified = kBaseDate + 6 * kDay;
    folder.children = {inner, sub};

    ArchiveEntrySpec empty;
    empty.name = "Empty";
    empty.folder = true;
    return {readMe, folder, empty};
}

// The same tree with a few stored bytes per fork, for tests that try every cut.
std::vector<ArchiveEntrySpec> SmallTwoLevelTree() {
    std::vector<ArchiveEntrySpec> tree = TwoLevelTree();
    // A std::function, because the lambda calls itself by name. The remainders leave data forks of
    // 2, 4 and 0 bytes (1500 % 7, 3000 % 7, 7 % 7) and no stored resource bytes, as 80 and 200
    // divide by 5. The original lengths stay as they were.
    std::function<void(std::vector<ArchiveEntrySpec>&)> shrink = [&](std::vector<ArchiveEntrySpec>& level) {
        for (auto& e : level) {
            e.storedData %= 7;
            e.storedRsrc %= 5;
            shrink(e.children);
        }
    };
    shrink(tree);
    return tree;
}

// A nest of `levels` folders with one file at the bottom.
ArchiveEntrySpec Nest(int levels) {
    ArchiveEntrySpec file;
    file.name = "bottom";
    // Each round wraps what is there so far in one more folder: 0 levels give the bare file, 2
    // give n/n/bottom.
    for (int i = 0; i < levels; ++i) {
        ArchiveEntrySpec folder;
        folder.name = "n";
        folder.folder = true;
        folder.children = {file};
        file = std::move(folder);
    }
    return file;
}

// Runs a Python script that makes a Zip archive with `zipfile`; its output
// lines "name=compressed size" come back in `sizes`.
bool MakeZip(const std::string& path, const std::string& body, std::map<std::string, uint64_t>* sizes = nullptr) {
    const std::string script = path + ".py";
    // The stream is a temporary, so the script is flushed and closed at the end of this statement,
    // before Python opens it. The body runs between opening and closing the archive, which is then
    // read back to list its sizes.
    std::ofstream(script) << "import struct, sys, zipfile\n"
                          << "z = zipfile.ZipFile(sys.argv[1], 'w')\n"
                          << body << "\n"
                          << "z.close()\n"
                          << "for i in zipfile.ZipFile(sys.argv[1]).infolist(): print(i.filename + '=' + "
                             "str(i.compress_size))\n";
    FILE* p = popen(("python3 '" + script + "' '" + path + "'").c_str(), "r");
    if (!p) return false;
    char line[1024];
    // A line of more than 1023 characters arrives in pieces, so a caller that wants sizes needs
    // shorter names. The split is at the last '=', as a name may hold one itself.
    while (std::fgets(line, sizeof(line), p)) {
        std::string s(line);
        size_t eq = s.rfind('=');
        if (sizes && eq != std::string::npos) (*sizes)[s.substr(0, eq)] = std::stoull(s.substr(eq + 1));
    }
    // pclose waits for Python and gives its exit status, so an exception in the body makes the
    // result false. The script is removed either way.
    bool ok = pclose(p) == 0;
    std::remove(script.c_str());
    return ok;
}

// The Python that writes the two-level Zip: stored, deflated, implied
// folders, an explicit folder, Finder info in __MACOSX and a name with ':'.
const char kZipBody[] = R"(
def info(name, t=(2020, 1, 2, 3, 4, 6)):
    return zipfile.ZipInfo(name, date_time=t)
z.writestr(info('stored.txt'), b's' * 100, compress_type=zipfile.ZIP_STORED)
z.writestr(info('Docs/'), b'')
z.writestr(info('Docs/deflated.txt'), b'a' * 10000, compress_type=zipfile.ZIP_DEFLATED)
z.writestr(info('Docs/Inner/Deeper/leaf.bin'), b'b' * 50, compress_type=zipfile.ZIP_DEFLATED)
z.writestr(info('caf\u00e9:menu.txt'), b'c' * 10, compress_type=zipfile.ZIP_STORED)
fi = b'TEXTttxt' + struct.pack('>H', 0x0008) + b'\0' * 22
ad = struct.pack('>II16sH', 0x00051607, 0x00020000, b'\0' * 16, 1) + struct.pack('>III', 9, 38, 32) + fi
z.writestr(info('__MACOSX/Docs/._deflated.txt'), ad, compress_type=zipfile.ZIP_DEFLATED)
z.writestr(info('__MACOSX/'), b'')
)";

// Scans archives that a test writes into a temporary folder mounted as a volume. Scan keeps the
// volumes it returns in volumes_ and TearDown disposes of them, so a test may use an old volume
// during a rescan but must not dispose of it. The scan flags are global and are put back
// afterwards. The count of live engine references from before the test has to be reached again at
// its end.
class ArchiveCodec : public ::testing::Test {
protected:
    void SetUp() override {
        savedFlags_ = gScanFlags;
        gScanFlags = kDefaultScanFlags | kScanLogicalSizes;
        tree_ = std::make_unique<TreeBuilder>(temp_ / "Archive Volume");
        tree_->Folder("");
        liveBefore_ = tb::ArchiveEngineLiveReferences();
    }
    void TearDown() override {
        gScanFlags = savedFlags_;
        for (VolumeHandle v : volumes_) DisposeVolume(v);
        EXPECT_EQ(tb::ArchiveEngineLiveReferences(), liveBefore_) << "engine references were not given back";
    }

    ScanOutcome Scan(const DataPtr* oldRoot = nullptr) {
        tb::FSVolumeRefNum vRefNum = MountFolderAsVolume(tree_->root());
        EXPECT_NE(vRefNum, 0);
        ScanOptions options;
        // Without an old root this is a first scan; with one, unchanged archives may be replayed
        // from that volume, which must stay alive until the scan ends.
        options.oldRoot = oldRoot;
        ScanOutcome out = ScanVolumeForTest(&winInfo_, vRefNum, options);
        EXPECT_FALSE(out.aborted) << "scan stopped with " << out.error;
        if (out.volume) volumes_.push_back(out.volume);
        return out;
    }

    // Takes the name whole, so it can find an item whose name holds a '/', which would split a
    // path given to Find.
    uint32_t FindChild(VolumeHandle v, uint32_t parent, const std::string& name) {
        return ChildNamed(&winInfo_, v, parent, name);
    }
    uint32_t Find(VolumeHandle v, const std::string& path) { return ItemAtPath(&winInfo_, v, path); }

    // The record at `path`; a failure and an empty record when there is none.
    FileDirInfo RecordOf(VolumeHandle v, const std::string& path) {
        // Offset 0 stands for no item. The failure is recorded without ending the test, and the
        // empty record lets the caller's checks go on.
        const uint32_t at = Find(v, path);
        if (at == 0) {
            ADD_FAILURE() << "no item " << path;
            return FileDirInfo{};
        }
        return RecordAt(v, at);
    }

    // One line per record below the container, depth first, checking on the
    // way that the records follow at once, are linked to their neighbours and
    // parent, and that counts and sizes add up.
    void Outline(VolumeHandle v, uint32_t offset, std::vector<std::string>& lines, uint32_t& next) {
        const FileDirInfo container = RecordAt(v, offset);
        // The unary + makes a plain value of the field, as the macros take their arguments by
        // reference. A container's first child is the record right after it, or 0 when it has no
        // descendants.
        EXPECT_EQ(+container.firstChild, container.descendantCount ? offset + kRecordSize : 0u) << offset;
        uint32_t children = 0, records = 0, prev = 0;
        uint64_t size = 0;
        // next is shared by the whole recursion: it holds the offset where the following record
        // must lie, so a gap or a wrong order shows at once. The bound on records ends the walk if
        // sibling links form a ring.
        for (uint32_t c = container.firstChild; c != 0 && records <= container.descendantCount;) {
            EXPECT_EQ(c, next) << "not depth-first at " << offset;
            next = c + kRecordSize;
            const FileDirInfo r = RecordAt(v, c);
            EXPECT_EQ(+r.parent, offset);
            EXPECT_EQ(r.depth, container.depth + 1);
            EXPECT_EQ(+r.prevSibling, prev);
            std::string line = std::to_string(r.depth) + "|" + ItemNameAt(&winInfo_, v, c);
            // A folder's line ends in its size and child count, a file's in type, creator and
            // size. For the two-level tree that gives 3|Sub/|7|1 and below it 4|Deep|TEXT|R*ch|7.
            if (r.flags & kFDContainer) {
                line += "/|" + std::to_string(r.size) + "|" + std::to_string(r.childCount);
                EXPECT_TRUE(r.flags & kFDCustom) << line;
                EXPECT_EQ(r.sortKey, kNeverSorted) << line;
                lines.push_back(line);
                Outline(v, c, lines, next);
                // The whole subtree was checked by the call above, so its count is added in one
                // go; the folder itself follows with records++.
                records += r.descendantCount;
            } else {
                lines.push_back(line + "|" + FourCCText(r.fileType) + "|" + FourCCText(r.fileCreator) + "|" +
                                std::to_string(r.size));
            }
            children++;
            records++;
            size += r.size;
            prev = c;
            c = r.nextSibling;
        }
        EXPECT_EQ(children, +container.childCount) << offset;
        EXPECT_EQ(records, +container.descendantCount) << offset;
        // Sizes are summed for plain folders only: an archive's size is that of its file, not the
        // sum of its items.
        if (container.archiveType == kPlainFolderType) {
            EXPECT_EQ(size, +container.size) << offset;
        }
    }
    std::vector<std::string> OutlineOf(VolumeHandle v, uint32_t offset) {
        std::vector<std::string> lines;
        if (offset == 0) {
            ADD_FAILURE() << "no such item";
            return lines;
        }
        uint32_t next = offset + kRecordSize;
        Outline(v, offset, lines, next);
        return lines;
    }

    // Expects the file to be catalogued as a plain file and no archive counted.
    void ExpectPlainFile(const std::string& name, const std::string& why) {
        // Expects a single record, so the volume must hold nothing but this file: a loop over
        // cases has to remove each file before the next. The record count shows that no items of a
        // half-read archive stay behind, and the reference count is checked here as well as in
        // TearDown to name the failing case.
        ScanOutcome out = Scan();
        ASSERT_NE(out.volume, nullptr) << why;
        VolumeHandle v = out.volume;
        uint32_t at = Find(v, name);
        ASSERT_NE(at, 0u) << why;
        FileDirInfo r = RecordAt(v, at);
        EXPECT_FALSE(r.flags & kFDContainer) << why;
        EXPECT_EQ(out.records, 1u) << why;
        EXPECT_EQ(v->archiveCount, 0u) << why;
        EXPECT_EQ(v->fileCount, 1u) << why;
        EXPECT_EQ(tb::ArchiveEngineLiveReferences(), liveBefore_) << why;
    }

    TempDir temp_;
    std::unique_ptr<TreeBuilder> tree_;
    CatalogWindowInfo winInfo_;
    std::vector<VolumeHandle> volumes_;
    uint32_t savedFlags_ = 0;
    uint32_t liveBefore_ = 0;
};

// ---------------------------------------------------------------------------
// Detection and the choice of reader

TEST_F(ArchiveCodec, DetectionAndReaderChoiceFollowTypeCreatorNameAndFirstBytes) {
    const Bytes sit5 = StuffIt5Image(TwoLevelTree()).bytes;
    const Bytes sit = StuffItImage(TwoLevelTree(), true).bytes;
    const Bytes zip = {'P', 'K', 5, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const Bytes text(200, 'x');
    // Formats only the engine's lister reads: StuffIt X, a classic StuffIt
    // variant our reader does not take, a StuffIt archive in MacBinary.
    Bytes sitx(200, 'x');
    std::memcpy(sitx.data(), "StuffIt!", 8);
    Bytes st46 = sit;
    std::memcpy(st46.data(), "ST46", 4);
    // MacBinary puts a 128-byte header in front of the data: the name's length at byte 1, the name
    // from byte 2, type and creator from byte 65.
    Bytes macBinary(128 + sit.size(), 0);
    macBinary[1] = 5;
    std::memcpy(macBinary.data() + 2, "a.sit", 5);
    std::memcpy(macBinary.data() + 65, "SITDSIT!", 8);
    std::copy(sit.begin(), sit.end(), macBinary.begin() + 128);
    constexpr uint32_t kBoth = kScanStuffItZipArchives | kScanCompactProArchives;
    // The archive type is asked for from type, creator and name alone, so X.SIT keeps its archive
    // type even over plain text. The reader also depends on the options and, for names like X.SIT
    // and a.zip, on the first bytes: the same name gets no reader when the bytes are text. X.CPT
    // and type SIT5 get their reader even over text, so a false one is found out only on reading.
    struct Case {
        const char* name;
        uint32_t type, creator;
        const Bytes* content;
        uint32_t options;
        ArchiveType archiveType;
        ArchiveScannerType reader;
    } cases[] = {
        {"X.SIT", FourCC("TEXT"), 0, &sitx, kBoth, kStuffItXArchiveType, kStuffItEngineScanner},
        {"X.SIT", FourCC("TEXT"), 0, &sitx, kScanCompactProArchives, kStuffItXArchiveType, kNoArchiveScanner},
        {"X.SIT", FourCC("TEXT"), 0, &text, kBoth, kStuffItXArchiveType, kNoArchiveScanner},
        {"variant.sit", 0, 0, &st46, kBoth, kStuffItXArchiveType, kStuffItEngineScanner},
        {"X.CPT", 0, 0, &text, kBoth, kCompactProArchiveType, kCompactProScanner},
        {"X.CPT", 0, 0, &text, kScanStuffItZipArchives, kCompactProArchiveType, kNoArchiveScanner},
        {"b.sea", 0, 0, &macBinary, kBoth, kStuffItXArchiveType, kStuffItEngineScanner},
        {"b.sea", 0, 0, &text, kBoth, kStuffItXArchiveType, kNoArchiveScanner},
        {"a.zip", FourCC("TEXT"), 0, &zip, kBoth, kZipArchiveType, kStuffItEngineZipScanner},
        {"a.zip", 0, 0, &text, kBoth, kZipArchiveType, kNoArchiveScanner},
        {"Installer", FourCC("APPL"), FourCC("EXTR"), &text, kBoth, kCompactProSEAArchiveType, kCompactProScanner},
        {"five.sit", 0, 0, &sit5, kBoth, kStuffItXArchiveType, kStuffIt5Scanner},
        {"classic.sit", 0, 0, &sit, kBoth, kStuffItXArchiveType, kStuffItScanner},
        {"zip.sitx", 0, 0, &zip, kBoth, kStuffItXArchiveType, kStuffItEngineZipScanner},
        {".sit", 0, 0, &sit, kBoth, kNotAnArchiveType, kNoArchiveScanner},
        {"plain", FourCC("SIT5"), 0, &text, kBoth, kStuffIt5ArchiveType, kStuffIt5Scanner},
        {"plain", FourCC("SIT5"), 0, &text, kScanCompactProArchives, kStuffIt5ArchiveType, kNoArchiveScanner},
        {"plain", FourCC("PACT"), FourCC("SIT!"), &text, kBoth, kCompactProArchiveType, kCompactProScanner},
        {"plain", FourCC("TEXT"), FourCC("SIT!"), &sitx, kBoth, kStuffItXArchiveType, kStuffItEngineScanner},
        {"plain", FourCC("TEXT"), FourCC("SIT!"), &text, kBoth, kStuffItXArchiveType, kNoArchiveScanner},
        {"plain", FourCC("SITX"), 0, &sit5, kBoth, kStuffItXArchiveType, kStuffIt5Scanner},
        {"notes.txt", 0, 0, &text, kBoth, kNotAnArchiveType, kNoArchiveScanner},
    };
    for (const Case& c : cases) {
        const std::string label = std::string(c.name) + " " + FourCCText(c.type) + "/" + FourCCText(c.creator);
        std::string path = tree_->FileWithBytes(c.name, *c.content);
        tb::FSRef ref;
        ASSERT_EQ(tb::FSPathMakeRef(path, ref), tb::noErr);
        // The Finder information is made up here instead of read from the file, so each row can
        // pair a type and creator with any name and content.
        tb::FSCatalogInfo info;
        info.finderInfo.fdType = c.type;
        info.finderInfo.fdCreator = c.creator;
        Str255 name;
        tb::FileNameToPStr(c.name, std::strlen(c.name), name);
        gScanFlags = c.options;
        EXPECT_EQ(QVASFindArchiveType(info, name), c.archiveType) << label;
        // Starts at 99 so that a call which leaves the reader untouched fails the comparison
        // below.
        ArchiveScannerType reader = 99;
        EXPECT_EQ(QVASFindArchiveScannerType(ref, info, name, reader), tb::noErr);
        EXPECT_EQ(reader, c.reader) << label;
        std::remove(path.c_str());
    }
}

// ---------------------------------------------------------------------------
// The readers of their own formats on a two-level archive

struct ReaderCase {
    const char* file;
    std::function<Bytes()> image;
    std::vector<std::string> outline;
    // True for Compact Pro, whose folders are expected to take the dates of the archive file; the
    // StuffIt folders keep their own.
    bool foldersCarryArchiveDates;
    uint16_t readMeLabel;   // the record's label bits
};

TEST_F(ArchiveCodec, EachReaderCataloguesTwoLevelArchives) {
    // Sizes are stored bytes and add up through the folders: Inner 3000 + 200 = 3200, plus Deep's
    // 7 gives 3207 for the outer folder. The Compact Pro outline uses original lengths, 4300 + 10
    // = 4310.
    const std::vector<std::string> stored = {
        "2|Read Me|TEXT|ttxt|1580",
        "2|" + kName31 + "/|3207|2",
        "3|Inner|APPL|abcd|3200",
        "3|Sub/|7|1",
        "4|Deep|TEXT|R*ch|7",
        "2|Empty/|0|0",
    };
    ReaderCase cases[] = {
        {"a.cpt", [] { return CompactProImage(TwoLevelTree()).bytes; },
         {"2|Read Me|TEXT|ttxt|2100", "2|" + kName31 + "/|4310|2", "3|Inner|APPL|abcd|4300", "3|Sub/|10|1",
          "4|Deep|TEXT|R*ch|10", "2|Empty/|0|0"},
         true, 0},
        {"linked.sit", [] { return StuffItImage(TwoLevelTree(), true).bytes; }, stored, false, 0x0100},
        {"five.sit", [] { return StuffIt5Image(TwoLevelTree()).bytes; }, stored, false, 0x0100},
    };
    for (const ReaderCase& c : cases) {
        SCOPED_TRACE(c.file);
        tree_->FileWithBytes(c.file, c.image());
        // Counted from 1904 this is about 3682844800, well after the entries' dates near
        // kBaseDate, so a folder that took the archive's dates can be told from one that kept its
        // own.
        tree_->SetTimes(c.file, 1600000000, 1600000000);
        ScanOutcome out = Scan();
        ASSERT_NE(out.volume, nullptr);
        VolumeHandle v = out.volume;
        const uint32_t at = Find(v, c.file);
        ASSERT_NE(at, 0u);
        const FileDirInfo archive = RecordAt(v, at);
        EXPECT_EQ(archive.flags & (kFDContainer | kFDCustom), kFDContainer | kFDCustom);
        // An empty catalog info has neither type nor creator, so the record's archive type has to
        // be the one its name alone gives.
        EXPECT_EQ(archive.archiveType, QVASFindArchiveType(tb::FSCatalogInfo(), archive.name));
        // Read Me, the long-named folder and Empty are the children; Inner, Sub and Deep make six
        // descendants, and the archive's own record brings the count to 7.
        EXPECT_EQ(+archive.childCount, 3u);
        EXPECT_EQ(+archive.descendantCount, 6u);
        EXPECT_EQ(+archive.size, c.image().size()) << "an archive's size is the file's";
        EXPECT_EQ(OutlineOf(v, at), c.outline);
        EXPECT_EQ(v->archiveCount, 1u);
        EXPECT_EQ(v->fileCount, 4u) << "the archive, Read Me, Inner and Deep; its three folders are no files";
        EXPECT_EQ(out.records, 7u);

        const FileDirInfo readMe = RecordOf(v, std::string(c.file) + "/Read Me");
        EXPECT_EQ(+readMe.created, kBaseDate);
        EXPECT_EQ(+readMe.modified, kBaseDate + kDay);
        EXPECT_EQ(readMe.flags & kFDLabelMask, c.readMeLabel);
        const FileDirInfo folder = RecordOf(v, std::string(c.file) + "/" + kName31);
        EXPECT_EQ(tb::PStrToUTF8(folder.name), kName31) << "31 characters are kept whole";
        EXPECT_EQ(+folder.created, c.foldersCarryArchiveDates ? archive.created : kBaseDate + 5 * kDay);
        EXPECT_EQ(+folder.modified, c.foldersCarryArchiveDates ? archive.modified : kBaseDate + 6 * kDay);
        std::remove(tree_->Path(c.file).c_str());
    }
}

TEST_F(ArchiveCodec, EmptyArchivesHaveNoChildren) {
    std::map<std::string, Bytes> files = {
        {"empty.cpt", CompactProImage({}).bytes},
        {"empty.sit", StuffItImage({}, true).bytes},
        {"empty5.sit", StuffIt5Image({}).bytes},
    };
    // An empty body still opens and closes the archive, which makes Python write a valid Zip
    // without entries.
    ASSERT_TRUE(MakeZip(tree_->Path("empty.zip"), ""));
    for (auto& [name, bytes] : files) tree_->FileWithBytes(name, bytes);
    ScanOutcome out = Scan();
    ASSERT_NE(out.volume, nullptr);
    VolumeHandle v = out.volume;
    for (const char* name : {"empty.cpt", "empty.sit", "empty5.sit", "empty.zip"}) {
        FileDirInfo r = RecordOf(v, name);
        // Being a container with no children sets an empty archive apart from one that could not
        // be read, which ends up a plain file.
        EXPECT_TRUE(r.flags & kFDContainer) << name;
        EXPECT_EQ(+r.childCount, 0u) << name;
        EXPECT_EQ(+r.descendantCount, 0u) << name;
        EXPECT_EQ(+r.firstChild, 0u) << name;
    }
    EXPECT_EQ(v->archiveCount, 4u);
}

TEST_F(ArchiveCodec, StuffIt5FileInformationFollowsAnyBlockAndAddsTheResourceFork) {
    ArchiveEntrySpec withBlock;
    withBlock.name = "block";
    withBlock.extraBlock = 4;
    withBlock.type = FourCC("TEXT");
    withBlock.creator = FourCC("ttxt");
    withBlock.storedData = 11;
    ArchiveEntrySpec locked;
    locked.name = "locked";
    locked.locked = true;
    locked.storedData = 5;
    locked.storedRsrc = 6;
    tree_->FileWithBytes("x.sit", StuffIt5Image({withBlock, locked}).bytes);
    ScanOutcome out = Scan();
    ASSERT_NE(out.volume, nullptr);
    VolumeHandle v = out.volume;
    // Both sizes come to 11, once from a data fork of 11 and once from 5 + 6. An item without type
    // and creator is printed as four spaces and four dots.
    EXPECT_EQ(OutlineOf(v, Find(v, "x.sit")),
              (std::vector<std::string>{"2|block|TEXT|ttxt|11", "2|locked|    |....|11"}));
    EXPECT_TRUE(RecordOf(v, "x.sit/locked").flags & kFDLocked);
}

TEST_F(ArchiveCodec, StuffIt5NamesAreReadAsUTF8) {
    // Literals are split where a letter from A to F follows a hex escape, which would otherwise
    // take that letter in as another digit. Broken input has two outcomes: a sequence cut off at
    // the end is dropped, while bytes that are not UTF-8 at all are kept as they are.
    struct Case {
        std::string bytes;
        std::string macRoman;
    } cases[] = {
        {"A\xE2\x80\x94" "B", "A\xD1" "B"},                 // em dash
        {"caf\xC3\xA9", "caf\x8E"},                          // é, not ©
        {"cafe\xCC\x81", "caf\x8E"},                         // composed first
        {"a:b/c", "a/b:c"},                                  // separators swapped
        {"\xE4\xB8\xAD", "?"},                               // not in Mac Roman
        {"dots\xE2\x80\xA6", "dots\xC9"},
        {"cut\xE2\x80", "cut"},                              // a sequence cut off is dropped
        {"lone\xC3", "lone"},
        {"\xFF" "A\x8E", "\xFF" "A\x8E"},                    // not UTF-8: bytes kept
        {std::string(40, 'x'), std::string(31, 'x')},
        {"", ""},
    };
    for (const Case& c : cases) {
        Str255 name;
        QVASStuffIt5FilterName(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), name);
        // name is a Pascal string: its length is in byte 0 and its characters follow.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(name + 1), name[0]), c.macRoman) << c.bytes;
    }
}

// ---------------------------------------------------------------------------
// Zip through the engine

TEST_F(ArchiveCodec, ZipIsListedWithoutInflatingItsFiles) {
    std::map<std::string, uint64_t> sizes;
    ASSERT_TRUE(MakeZip(tree_->Path("Docs.zip"), kZipBody, &sizes));
    ScanOutcome out = Scan();
    ASSERT_NE(out.volume, nullptr);
    VolumeHandle v = out.volume;
    const uint32_t at = Find(v, "Docs.zip");
    ASSERT_NE(at, 0u);
    EXPECT_EQ(RecordAt(v, at).archiveType, kZipArchiveType);
    // Finder info travels in a separate __MACOSX entry, whose compressed size is added to the file
    // it belongs to; the entry itself gets no line in the outline. Python's own listing supplies
    // the sizes, so the test does not depend on how well its zlib compresses.
    const uint64_t deflated = sizes["Docs/deflated.txt"] + sizes["__MACOSX/Docs/._deflated.txt"];
    const uint64_t leaf = sizes["Docs/Inner/Deeper/leaf.bin"];
    // Makes sure the file really shrank, or the outline could not tell a compressed size from the
    // original one.
    EXPECT_LT(sizes["Docs/deflated.txt"], 10000u);
    EXPECT_EQ(OutlineOf(v, at), (std::vector<std::string>{
                                    "2|stored.txt|    |....|100",
                                    "2|Docs/|" + std::to_string(deflated + leaf) + "|2",
                                    "3|deflated.txt|TEXT|ttxt|" + std::to_string(deflated),
                                    "3|Inner/|" + std::to_string(leaf) + "|1",
                                    "4|Deeper/|" + std::to_string(leaf) + "|1",
                                    "5|leaf.bin|    |....|" + std::to_string(leaf),
                                    "2|caf\x8E/menu.txt|    |....|10",
                                }));
    // 2020-01-02 03:04:06 in the local zone, seconds since 1904.
    const uint32_t expected = (24107u + 18263u) * kDay + 3 * 3600 + 4 * 60 + 6;
    // expected counts 24107 days from 1904 to 1970 and 18263 days from there on, then the time of
    // day.
    EXPECT_EQ(+RecordOf(v, "Docs.zip/stored.txt").modified, expected);
    EXPECT_EQ(+RecordOf(v, "Docs.zip/Docs").modified, expected);
    EXPECT_EQ(+RecordOf(v, "Docs.zip/Docs/Inner").modified, 0u) << "an implied folder has no date";
    // Finder flags 0x0008 in the __MACOSX entry, shifted left by 6, give 0x0200.
    EXPECT_EQ(RecordOf(v, "Docs.zip/Docs/deflated.txt").flags & kFDLabelMask, 0x0200);
}

TEST_F(ArchiveCodec, Zip64ArchivesAreListed) {
    // force_zip64 writes the sizes in the 64-bit form even for these few bytes. The entries are
    // stored uncompressed, so 50 and 70 are both the original and the archived sizes.
    ASSERT_TRUE(MakeZip(tree_->Path("big.zip"), R"(
with z.open(zipfile.ZipInfo('one.bin'), 'w', force_zip64=True) as f: f.write(b'z' * 50)
with z.open(zipfile.ZipInfo('two.bin'), 'w', force_zip64=True) as f: f.write(b'y' * 70)
)"));
    ScanOutcome out = Scan();
    ASSERT_NE(out.volume, nullptr);
    EXPECT_EQ(OutlineOf(out.volume, Find(out.volume, "big.zip")),
              (std::vector<std::string>{"2|one.bin|    |....|50", "2|two.bin|    |....|70"}));
}

// UTF-8 names inside archives: written where the Mac Roman name lost a
// character, and kept, with long names, when an unchanged archive is replayed.
TEST_F(ArchiveCodec, ArchivedNamesMacRomanCannotHoldAreKeptWholeAndReplayed) {
    const std::string photo = "\xE5\x86\x99\xE7\x9C\x9F", photoOld = "\xE5\x86\x99\xE7\x9C\x9E";
    const std::string greek = "\xCE\x98\xCE\xB5\xCF\x83\xCF\x83\xCE\xB1\xCE\xBB\xCE\xBF\xCE\xBD\xCE\xAF"
                              "\xCE\xBA\xCE\xB7.txt";
    std::string longJapanese;
    // Alternates the two characters of photo, three bytes each, up to 40 characters in 120 bytes.
    for (int i = 0; i < 40; ++i) longJapanese += photo.substr(3 * (i % 2), 3);
    // Python's zipfile marks names that are not ASCII as UTF-8.
    ASSERT_TRUE(MakeZip(tree_->Path("names.zip"), "for n in ['" + photo + "/" + greek + "', '" + photoOld +
                                                      "', 'caf\u00e9.txt', '" + longJapanese +
                                                      "']: z.writestr(zipfile.ZipInfo(n, (2020, 1, 2, 3, 4, 6)), b'x')\n"));
    tree_->SetTimes("names.zip", 1600000000, 1600000000);
    ArchiveEntrySpec inner;
    inner.name = greek;
    inner.dataLength = 3;
    ArchiveEntrySpec folder;
    folder.name = photo;
    folder.folder = true;
    folder.children = {inner};
    tree_->FileWithBytes("five.sit", StuffIt5Image({folder}).bytes);

    // depth|UTF-8 name|whether a UTF-8 entry was written, depth first.
    auto names = [&](VolumeHandle v, uint32_t at) {
        std::vector<std::string> lines;
        const FileDirInfo container = RecordAt(v, at);
        // Descendants lie in one run behind their container, so the walk goes by offset and needs
        // no links: with five of them the last is at + 5 * kRecordSize, the long name that is
        // looked up below.
        for (uint32_t o = at + kRecordSize; o <= at + kRecordSize * container.descendantCount; o += kRecordSize) {
            std::string kept;
            const bool has = ExtEntryAt(v, o, winInfo_.unicodeNameExtID, kept);
            lines.push_back(std::to_string(RecordAt(v, o).depth) + "|" +
                            GetItemNameUTF8(&winInfo_, DataPtr{v, o}, RecordAt(v, o)) + (has ? "|utf8" : ""));
        }
        return lines;
    };
    // The name with é has no UTF-8 entry because Mac Roman can hold that letter; the other names
    // would lose characters.
    const std::vector<std::string> zipNames = {"2|" + photo + "|utf8", "3|" + greek + "|utf8", "2|" + photoOld + "|utf8",
                                               "2|caf\xC3\xA9.txt", "2|" + longJapanese + "|utf8"};
    // StuffIt 5 names keep 31 characters; Greek's 15 fit.
    const std::vector<std::string> fiveNames = {"2|" + photo + "|utf8", "3|" + greek + "|utf8"};
    ScanOutcome first = Scan();
    ASSERT_NE(first.volume, nullptr);
    VolumeHandle old = first.volume;
    EXPECT_EQ(names(old, Find(old, "names.zip")), zipNames);
    EXPECT_EQ(names(old, Find(old, "five.sit")), fiveNames);
    EXPECT_EQ(ItemNameAt(&winInfo_, old, Find(old, "names.zip") + 5 * kRecordSize), std::string(40, '?'));

    // Only a replay can read the archive now: it keeps its size and dates.
    const uint64_t size = RecordAt(old, Find(old, "names.zip")).size;
    tree_->FileWithBytes("names.zip", Bytes(size, 0xEE));
    tree_->SetTimes("names.zip", 1600000000, 1600000000);
    DataPtr oldRoot{old, kRootOffset};
    // The old volume is handed over by its root; it is still in volumes_, so the names can be
    // copied from it.
    ScanOutcome second = Scan(&oldRoot);
    ASSERT_NE(second.volume, nullptr);
    VolumeHandle v = second.volume;
    EXPECT_EQ(names(v, Find(v, "names.zip")), zipNames);
    EXPECT_EQ(ItemNameAt(&winInfo_, v, Find(v, "names.zip") + 5 * kRecordSize), std::string(40, '?'));
}

// ---------------------------------------------------------------------------
// Rescans

TEST_F(ArchiveCodec, AnUnchangedArchiveIsReplayedAndAChangedOneReread) {
    const Bytes image = StuffIt5Image(TwoLevelTree()).bytes;
    tree_->FileWithBytes("keep.sit", image);
    tree_->SetTimes("keep.sit", 1600000000, 1600000000);
    tree_->FileWithBytes("change.cpt", CompactProImage(TwoLevelTree()).bytes);
    tree_->SetTimes("change.cpt", 1600000000, 1600000000);
    ScanOutcome first = Scan();
    ASSERT_NE(first.volume, nullptr);
    VolumeHandle old = first.volume;

    // The user gives Inner a note and hides Read Me in the catalog.
    const std::string note = "keep this note";
    for (const char* path : {"keep.sit/" "Thirty-one characters, exactly!/Inner", "keep.sit/Read Me"}) {
        DataPtr item{old, Find(old, path)};
        ASSERT_NE(item.offset, 0u) << path;
        FileDirInfo r = RecordAt(old, item.offset);
        if (std::string(path).find("Inner") != std::string::npos)
            PutExtData(&winInfo_, item, r, note.data(), winInfo_.noteExtID, uint16_t(note.size()));
        else
            r.flags |= kFDHidden;
        // r is a copy of the record, so the flags and bits set here reach the catalog only through
        // PutFileData; UpdateCustomBits has to come first.
        UpdateCustomBits(&winInfo_, item, r);
        PutFileData(item, r, 0);
    }

    // keep.sit keeps its size and date but can no longer be read: only a
    // replay can catalogue its contents. change.cpt gets other contents.
    tree_->FileWithBytes("keep.sit", Bytes(image.size(), 0xEE));
    tree_->SetTimes("keep.sit", 1600000000, 1600000000);
    ArchiveEntrySpec only;
    only.name = "Only";
    only.dataLength = 5;
    // Unlike keep.sit this file is not given its old date again, and its size is different too, so
    // the rescan has to read it.
    tree_->FileWithBytes("change.cpt", CompactProImage({only}).bytes);

    DataPtr oldRoot{old, kRootOffset};
    ScanOutcome second = Scan(&oldRoot);
    ASSERT_NE(second.volume, nullptr);
    VolumeHandle v = second.volume;
    EXPECT_EQ(OutlineOf(v, Find(v, "keep.sit")), OutlineOf(old, Find(old, "keep.sit")));
    std::string carried;
    ASSERT_TRUE(ExtEntryAt(v, Find(v, "keep.sit/" + kName31 + "/Inner"), winInfo_.noteExtID, carried));
    EXPECT_EQ(carried, note);
    EXPECT_TRUE(RecordOf(v, "keep.sit/" + kName31 + "/Inner").flags & kFDCustom);
    EXPECT_TRUE(RecordOf(v, "keep.sit/Read Me").flags & kFDHidden);
    // Checks that hiding is carried over to the matching item and does not spread to another.
    EXPECT_FALSE(RecordOf(v, "keep.sit/Empty").flags & kFDHidden);
    EXPECT_EQ(OutlineOf(v, Find(v, "change.cpt")), (std::vector<std::string>{"2|Only|    |....|5"}));
    EXPECT_EQ(v->archiveCount, 2u);
}

// A catalog shows the same counts after its scan, after a rescan that replays
// its unchanged archive, and once saved and opened again; the integrity check
// finds them sound.
TEST_F(ArchiveCodec, FoldersInsideArchivesCountAsFoldersInTheScanTheReplayAndTheDocument) {
    const Bytes image = StuffIt5Image(TwoLevelTree()).bytes;
    tree_->FileWithBytes("keep.sit", image);
    tree_->SetTimes("keep.sit", 1600000000, 1600000000);
    tree_->File("Folder/inside.txt", 3);
    tree_->File("plain.txt", 4);
    // The archive, its Read Me, Inner and Deep, and the two plain files.
    constexpr uint32_t kFiles = 6, kArchives = 1;
    // The test scans into a real catalog record instead of the fixture's winInfo_, because it is
    // saved and checked later. Its volumes are not in volumes_, so they are disposed of here.
    CatalogWindowInfo* catalog = NewCatalogWindowRecord(nullptr, tb::Rect{});
    const tb::FSVolumeRefNum vRefNum = MountFolderAsVolume(tree_->root());
    ScanOutcome first = ScanVolumeForTest(catalog, vRefNum);
    ASSERT_NE(first.volume, nullptr);
    EXPECT_EQ(first.volume->fileCount, kFiles);
    EXPECT_EQ(first.volume->archiveCount, kArchives);

    // Unreadable now, with its old size and date: only a replay catalogues it.
    tree_->FileWithBytes("keep.sit", Bytes(image.size(), 0xEE));
    tree_->SetTimes("keep.sit", 1600000000, 1600000000);
    const DataPtr oldRoot{first.volume, kRootOffset};
    ScanOptions rescan;
    rescan.oldRoot = &oldRoot;
    ScanOutcome second = ScanVolumeForTest(catalog, vRefNum, rescan);
    ASSERT_NE(second.volume, nullptr);
    EXPECT_EQ(OutlineOf(second.volume, Find(second.volume, "keep.sit")),
              OutlineOf(first.volume, Find(first.volume, "keep.sit")));
    EXPECT_EQ(second.volume->fileCount, kFiles);
    EXPECT_EQ(second.volume->archiveCount, kArchives);
    // The first volume is no longer needed once the outlines have been compared; only the second
    // joins the catalog, so its totals are 6 files and not 12.
    DisposeVolume(first.volume);
    InsertDiskIntoList(catalog, second.volume, false);
    EXPECT_EQ(uint32_t{catalog->totalFiles}, kFiles);

    const std::string path = temp_ / "counted.qvc";
    ASSERT_EQ(WriteDocument(catalog, path, false), tb::noErr);
    CatalogWindowInfo* back = nullptr;
    ASSERT_EQ(ReadDocumentFile(path, back), tb::noErr);
    ASSERT_NE(back, nullptr);
    ASSERT_NE(back->volumeListHead, nullptr);
    EXPECT_EQ(back->volumeListHead->fileCount, kFiles);
    EXPECT_EQ(back->volumeListHead->archiveCount, kArchives);
    EXPECT_EQ(uint32_t{back->totalFiles}, kFiles);
    EXPECT_EQ(uint32_t{back->totalArchives}, kArchives);

    std::vector<std::string> messages;
    // Alerts are answered with button 1 and their first parameter is kept, so the closing message
    // of each check can be compared. A further alert would add a line and fail the test.
    SetAlertAnswerer([&](const AlertRequest& r) -> int16_t {
        messages.push_back(tb::PStrToUTF8(r.params[0]));
        return 1;
    });
    for (CatalogWindowInfo* checked : {catalog, back}) {
        // Cleared before each run, so that a stop request left from earlier cannot cut the check
        // short.
        longOperationAborted = false;
        VerifyDataIntegrity(checked);
        ResetLongOperation();
    }
    // The answerer holds a reference to messages, so it must be removed before the test returns.
    SetAlertAnswerer(nullptr);
    EXPECT_EQ(messages, std::vector<std::string>(2, "Integrity check complete.  No errors found."));
    DisposeCatalogWindowRecord(back);
    DisposeCatalogWindowRecord(catalog);
}

TEST_F(ArchiveCodec, AnArchiveCataloguedAsAPlainFileIsReadOnItsRescan) {
    tree_->FileWithBytes("a.cpt", CompactProImage(TwoLevelTree()).bytes);
    // With its option clear the archive gets a plain file record. On the rescan name, size and
    // date all match, yet there is nothing to replay, so the reader has to run.
    gScanFlags &= ~kScanCompactProArchives;
    ScanOutcome first = Scan();
    ASSERT_NE(first.volume, nullptr);
    VolumeHandle old = first.volume;
    // A note makes the plain file one the rescan looks up.
    DataPtr item{old, Find(old, "a.cpt")};
    FileDirInfo r = RecordAt(old, item.offset);
    ASSERT_FALSE(r.flags & kFDContainer);
    PutExtData(&winInfo_, item, r, "n", winInfo_.noteExtID, 1);
    UpdateCustomBits(&winInfo_, item, r);
    PutFileData(item, r, 0);

    gScanFlags |= kScanCompactProArchives;
    DataPtr oldRoot{old, kRootOffset};
    ScanOutcome second = Scan(&oldRoot);
    ASSERT_NE(second.volume, nullptr);
    VolumeHandle v = second.volume;
    EXPECT_EQ(+RecordOf(v, "a.cpt").descendantCount, 6u) << "read, not replayed from a plain file";
    std::string note;
    EXPECT_TRUE(ExtEntryAt(v, Find(v, "a.cpt"), winInfo_.noteExtID, note));
    EXPECT_EQ(note, "n");
}

TEST_F(ArchiveCodec, ACatalogOfArchivesNestedAsDeepAsAllowedIsSavedAndReopened) {
    // The deepest folder lies at the last depth a document holds below a container.
    tree_->FileWithBytes("deep.sit", StuffIt5Image({Nest(int(kMaxFolderDepth) - 2)}).bytes);
    tree_->FileWithBytes("two.cpt", CompactProImage(TwoLevelTree()).bytes);
    CatalogWindowInfo* catalog = NewCatalogWindowRecord(nullptr, tb::Rect{});
    tb::FSVolumeRefNum vRefNum = MountFolderAsVolume(tree_->root());
    ScanOutcome out = ScanVolumeForTest(catalog, vRefNum);
    ASSERT_NE(out.volume, nullptr);
    InsertDiskIntoList(catalog, out.volume, false);
    // kMaxFolderDepth - 2 folders and the file at the bottom. The archive is at depth 1, so the
    // last folder is at kMaxFolderDepth - 1 and the file at kMaxFolderDepth; one more folder is
    // refused in the damage tests.
    ASSERT_EQ(+RecordAt(out.volume, Find(out.volume, "deep.sit")).descendantCount, kMaxFolderDepth - 1u);
    const std::string path = temp_ / "archives.qvc";
    ASSERT_EQ(WriteDocument(catalog, path, false), tb::noErr);
    CatalogWindowInfo* back = nullptr;
    ASSERT_EQ(ReadDocumentFile(path, back), tb::noErr);
    ASSERT_NE(back, nullptr);
    VolumeHandle reread = back->volumeListHead;
    ASSERT_NE(reread, nullptr);
    for (const char* name : {"deep.sit", "two.cpt"}) {
        // The items are compared by outline, which also checks links and order again in the
        // document that was read back.
        EXPECT_EQ(OutlineOf(reread, Find(reread, name)), OutlineOf(out.volume, Find(out.volume, name))) << name;
        EXPECT_EQ(RecordOf(reread, name).archiveType, RecordOf(out.volume, name).archiveType);
    }
    DisposeCatalogWindowRecord(back);
    DisposeCatalogWindowRecord(catalog);
}

TEST_F(ArchiveCodec, AnArchiveKeepsItsFinderStateAndAlwaysItsVersion) {
    // Invisible, labelled, with a 'vers' resource; versions not asked for.
    tree_->FileWithBytes("hidden.sit", StuffIt5Image(TwoLevelTree()).bytes);
    FinderInfoSpec fi;
    // 0x4000 is the Finder's invisible flag and 0x0006 its label, which shifted left by 6 gives
    // the 0x0180 expected below.
    fi.flags = 0x4000 | 0x0006;
    tree_->AppleDouble("hidden.sit", &fi, ResourceForkWithVers(VersResource(5, 0x10, 0x80, 0, "5.1")));
    gScanFlags |= kScanInvisibleItems | kScanInvisibleAreHidden;
    gScanFlags &= ~kScanVersions;
    ScanOutcome out = Scan();
    ASSERT_NE(out.volume, nullptr);
    VolumeHandle v = out.volume;
    const FileDirInfo r = RecordOf(v, "hidden.sit");
    EXPECT_EQ(r.flags & (kFDContainer | kFDInvisible | kFDHidden | kFDLabelMask),
              kFDContainer | kFDInvisible | kFDHidden | 0x0180);
    EXPECT_EQ(+r.descendantCount, 6u);
    std::string vern;
    ASSERT_TRUE(ExtEntryAt(v, Find(v, "hidden.sit"), winInfo_.versionExtID, vern));
    // The length is given because the last byte is 0, where a string made from the pointer alone
    // would end after three bytes.
    EXPECT_EQ(vern, std::string("\x05\x10\x80\x00", 4));
}

TEST_F(ArchiveCodec, ALinkNamedLikeAnArchiveIsNotFollowed) {
    // One link leads out of the volume and the other to an archive inside it. Alias scanning is
    // on, so it is not a cleared option that keeps them from being opened.
    ASSERT_TRUE(MakeZip(temp_ / "outside.zip", "z.writestr('secret.txt', b'x')"));
    tree_->FileWithBytes("five.sit", StuffIt5Image(TwoLevelTree()).bytes);
    tree_->Symlink("link.zip", temp_ / "outside.zip");
    tree_->Symlink("link.sit", tree_->Path("five.sit"));
    gScanFlags |= kScanAliases;
    ScanOutcome out = Scan();
    ASSERT_NE(out.volume, nullptr);
    for (const char* name : {"link.zip", "link.sit"})
        EXPECT_FALSE(RecordOf(out.volume, name).flags & kFDContainer) << name;
    EXPECT_EQ(out.volume->archiveCount, 1u);
}

TEST_F(ArchiveCodec, AnArchiveThatCannotBeReadIsAPlainFileWhenItsOptionIsClear) {
    tree_->FileWithBytes("a.cpt", CompactProImage(TwoLevelTree()).bytes);
    gScanFlags &= ~kScanCompactProArchives;
    ExpectPlainFile("a.cpt", "Compact Pro option clear");
}

// ---------------------------------------------------------------------------
// Listing through lsar

class ArchiveCodecLister : public ArchiveCodec {
protected:
    void SetUp() override {
        ArchiveCodec::SetUp();
        // PATH belongs to the whole process, so it is saved before a test changes it and restored
        // before the base class tears down.
        const char* path = std::getenv("PATH");
        savedPath_ = path ? path : "";
        bin_ = temp_ / "bin";
        mkdir(bin_.c_str(), 0755);
    }
    void TearDown() override {
        setenv("PATH", savedPath_.c_str(), 1);
        ArchiveCodec::TearDown();
    }
    // Puts a fake lsar running `script` first on PATH (or nothing but it).
    void FakeLister(const std::string& script, bool alone = false) {
        const std::string lister = bin_ + "/lsar";
        std::ofstream(lister) << "#!/bin/sh\n" << script << "\n";
        chmod(lister.c_str(), 0755);
        // With alone set, PATH holds just this folder, so the script has to use shell built-ins
        // such as echo or full paths like /usr/bin/head. Putting the saved PATH behind it lets a
        // script call cat and basename by name.
        setenv("PATH", (alone ? bin_ : bin_ + ":" + savedPath_).c_str(), 1);
    }
    std::string savedPath_;
    std::string bin_;
};

// What a StuffIt X archive starts with; the fake listers never read the rest.
Bytes StuffItXBytes() {
    Bytes b(300, 'q');
    std::memcpy(b.data(), "StuffIt!", 8);
    return b;
}

// Letter comes in two entries, 120 for the data fork and 30 for the resource fork, which make one
// file of 150. Type and creator are the numbers of TEXT and ttxt, and 292 is octal 0444, a file
// nobody may write to, which is expected as locked. Pictures has no entry of its own and must be
// made from the path.
const char kRecordedListing[] = R"({"lsarFormatVersion": 2, "lsarContents": [
 {"XADFileName": "Docs", "XADIsDirectory": 1, "XADLastModificationDate": "2021-03-04 05:06:07 +0000"},
 {"XADFileName": "Docs/Letter", "XADCompressedSize": 120, "XADFileType": 1413830740,
  "XADFileCreator": 1953790068, "XADFinderFlags": 8, "XADCreationDate": "2021-03-04 05:06:07 +0100"},
 {"XADFileName": "Docs/Letter", "XADIsResourceFork": 1, "XADCompressedSize": 30},
 {"XADFileName": "Pictures/Cat:Dog", "XADCompressedSize": 5, "XADPosixPermissions": 292}
], "lsarFormatName": "StuffIt X"})";

TEST_F(ArchiveCodecLister, ARecordedListingBecomesTheArchivesTree) {
    std::ofstream(temp_ / "listing.json") << kRecordedListing;
    FakeLister("cat '" + (temp_ / "listing.json") + "'");
    tree_->FileWithBytes("x.sitx", StuffItXBytes());
    ScanOutcome out = Scan();
    ASSERT_NE(out.volume, nullptr);
    VolumeHandle v = out.volume;
    EXPECT_EQ(OutlineOf(v, Find(v, "x.sitx")), (std::vector<std::string>{
                                                  "2|Docs/|150|1",
                                                  "3|Letter|TEXT|ttxt|150",
                                                  "2|Pictures/|5|1",
                                                  "3|Cat/Dog|    |....|5",
                                              }));
    const FileDirInfo letter = RecordOf(v, "x.sitx/Docs/Letter");
    EXPECT_EQ(letter.flags & kFDLabelMask, 0x0200);
    // 2021-03-04 04:06:07 UTC is 05:06:07 in Paris: 1904-based local seconds.
    EXPECT_EQ(+letter.created, (24107u + 18690u) * kDay + 5 * 3600 + 6 * 60 + 7);
    // This date has offset +0000 where Letter has +0100, so the same clock time in the listing
    // becomes 06:06:07 in Paris. The test counts on the process running in that time zone.
    EXPECT_EQ(+RecordOf(v, "x.sitx/Docs").modified, (24107u + 18690u) * kDay + 6 * 3600 + 6 * 60 + 7);
    EXPECT_TRUE(RecordAt(v, FindChild(v, Find(v, "x.sitx/Pictures"), "Cat/Dog")).flags & kFDLocked);
}

TEST_F(ArchiveCodecLister, WithoutAListerOrWithABadOneTheArchiveIsAPlainFile) {
    tree_->FileWithBytes("x.sitx", StuffItXBytes());
    // The second case prints a well-formed listing and then exits with 1, so the exit status alone
    // must make it fail. The last one writes 70,000,000 zero bytes to run past the limit on
    // output.
    struct Case {
        const char* why;
        std::string script;
    } cases[] = {
        {"no lsar on PATH", ""},
        {"lsar fails", "echo '{\"lsarContents\": []}'; exit 1"},
        {"output is not JSON", "echo 'not json'"},
        {"an entry without a name", "echo '{\"lsarContents\": [{\"XADCompressedSize\": 3}]}'"},
        {"output past its cap", "exec /usr/bin/head -c 70000000 /dev/zero"},
    };
    for (const Case& c : cases) {
        // bin_ holds no lsar here, so a PATH of just this folder leaves none to be found.
        if (c.script.empty()) setenv("PATH", bin_.c_str(), 1);
        else FakeLister(c.script, true);
        ExpectPlainFile("x.sitx", c.why);
        std::remove((bin_ + "/lsar").c_str());
    }
}

// A file that only has an archive's name costs no process: the lister runs
// for the StuffIt X archive alone, and the rest are plain files.
TEST_F(ArchiveCodecLister, OnlyFilesOfAListedFormatStartTheLister) {
    const std::string log = temp_ / "runs.log";
    std::ofstream(temp_ / "listing.json") << kRecordedListing;
    // The third argument is the archive's path; logging it before the listing is printed leaves
    // one line per start of the lister.
    FakeLister("echo \"$3\" >> '" + log + "'; cat '" + (temp_ / "listing.json") + "'");
    tree_->FileWithBytes("real.sitx", StuffItXBytes());
    // Four files have an archive's name but foreign content, and the fifth has no bytes at all, so
    // there is no signature to read.
    for (const char* name : {"false.sit", "false.sitx", "false.sea", "false.zip", "empty.sit"})
        tree_->FileWithBytes(name, name[0] == 'e' ? Bytes() : Bytes(300, 'q'));
    ScanOutcome out = Scan();
    ASSERT_NE(out.volume, nullptr);
    std::ifstream in(log);
    std::vector<std::string> runs;
    for (std::string line; std::getline(in, line);) runs.push_back(line.substr(line.rfind('/') + 1));
    EXPECT_EQ(runs, std::vector<std::string>{"real.sitx"});
    // Docs, Letter, Pictures and Cat/Dog; the resource fork entry is part of Letter.
    EXPECT_EQ(+RecordAt(out.volume, Find(out.volume, "real.sitx")).descendantCount, 4u);
    for (const char* name : {"false.sit", "false.sitx", "false.sea", "false.zip", "empty.sit"})
        EXPECT_FALSE(RecordAt(out.volume, Find(out.volume, name)).flags & kFDContainer) << name;
}

// A folder of archives the lister reads: the next ones are listed ahead on
// the engine's workers, and each archive still gets its own listing, once.
TEST_F(ArchiveCodecLister, AFoldersArchivesListedAheadEachGetTheirOwnListing) {
    const std::string log = temp_ / "runs.log";
    // The fake listing holds one item named after the archive it was asked about, so a listing
    // given to the wrong archive shows in the names.
    FakeLister("n=$(basename \"$3\"); echo \"$n\" >> '" + log +
               "'; echo \"{\\\"lsarContents\\\": [{\\\"XADFileName\\\": \\\"inside $n\\\"}]}\"");
    const std::vector<std::string> names = {"a1.sitx", "a2.sitx", "a3.sitx", "a4.sitx", "a5.sitx", "a6.sitx"};
    for (const std::string& name : names) tree_->FileWithBytes(name, StuffItXBytes());
    tree_->FileWithBytes("plain.txt", Bytes(10, 'p'));
    ScanOutcome out = Scan();
    ASSERT_NE(out.volume, nullptr);
    for (const std::string& name : names) {
        const uint32_t archive = Find(out.volume, name);
        ASSERT_NE(archive, 0u) << name;
        EXPECT_EQ(+RecordAt(out.volume, archive).descendantCount, 1u) << name;
        EXPECT_NE(FindChild(out.volume, archive, "inside " + name), 0u) << name;
    }
    std::ifstream in(log);
    std::vector<std::string> runs;
    for (std::string line; std::getline(in, line);) runs.push_back(line);
    // Workers may finish in any order, so the log is sorted; a second run for an archive would
    // still leave a duplicate line.
    std::sort(runs.begin(), runs.end());
    EXPECT_EQ(runs, names) << "every archive listed once, none twice";
    EXPECT_EQ(tb::ArchiveEngineLiveReferences(), liveBefore_);
}

TEST_F(ArchiveCodecLister, AListerThatHangsIsStopped) {
    // exec puts sleep in the shell's place, so stopping the started process stops the sleep too
    // and leaves no child running.
    FakeLister("exec /bin/sleep 60", true);
    tree_->FileWithBytes("x.sitx", StuffItXBytes());
    ExpectPlainFile("x.sitx", "lsar killed after its time");
}

TEST_F(ArchiveCodecLister, ClassicStuffItListsAlikeThroughLsarAndOurReader) {
    if (std::system("command -v lsar >/dev/null 2>&1") != 0) GTEST_SKIP() << "unar's lsar is not installed";
    std::vector<ArchiveEntrySpec> flat = TwoLevelTree();
    // Leaves Read Me alone; with the second file this makes an archive without folders.
    flat.erase(flat.begin() + 1, flat.end());
    ArchiveEntrySpec second;
    second.name = "Second file";
    second.type = FourCC("PICT");
    second.creator = FourCC("ttxt");
    second.dataLength = second.storedData = 333;
    flat.push_back(second);
    const std::string path = tree_->FileWithBytes("classic.sit", StuffItImage(flat, false).bytes);
    std::vector<ListedItem> ours, theirs;
    std::string why;
    ASSERT_TRUE(ListArchive(kStuffItScanner, path, ours, why)) << why;
    // Reads the same file through the real lsar, found on the PATH the test was started with.
    ASSERT_TRUE(ListArchive(kStuffItEngineScanner, path, theirs, why)) << why;
    ASSERT_EQ(ours.size(), 2u);
    ASSERT_EQ(theirs.size(), ours.size());
    for (size_t i = 0; i < ours.size(); ++i)
        EXPECT_EQ(FormatListedItem(theirs[i]), FormatListedItem(ours[i]));
}

// ---------------------------------------------------------------------------
// Damaged archives: each is catalogued once, as a plain file

using ArchiveMalformed = ArchiveCodec;

TEST_F(ArchiveMalformed, EveryCutOfEachFixtureIsRefused) {
    std::map<std::string, Bytes> fixtures = {
        {"a.cpt", CompactProImage(SmallTwoLevelTree()).bytes},
        {"linked.sit", StuffItImage(SmallTwoLevelTree(), true).bytes},
        {"five.sit", StuffIt5Image(SmallTwoLevelTree()).bytes},
    };
    ASSERT_TRUE(MakeZip(tree_->Path("docs.zip"), kZipBody));
    std::ifstream in(tree_->Path("docs.zip"), std::ios::binary);
    fixtures["docs.zip"] = Bytes(std::istreambuf_iterator<char>(in), {});
    const std::map<std::string, ArchiveScannerType> readers = {
        {"a.cpt", kCompactProScanner}, {"linked.sit", kStuffItScanner},
        {"five.sit", kStuffIt5Scanner}, {"docs.zip", kStuffItEngineZipScanner}};
    for (auto& [name, bytes] : fixtures) {
        const std::string path = tree_->Path("cut-" + name);
        std::vector<ListedItem> items;
        std::string why;
        tree_->FileWithBytes("cut-" + name, bytes);
        // The uncut archive must be accepted first, or the refusals below would prove nothing
        // about the cuts.
        ASSERT_TRUE(ListArchive(readers.at(name), path, items, why)) << name << ": " << why;
        // Cuts short of the 4-byte signature would go to lsar: the reader
        // chosen for Zip is asked about the rest.
        for (size_t cut = name == "docs.zip" ? 4 : 0; cut < bytes.size(); ++cut) {
            // Overwrites one file with ever longer prefixes, the last one byte short of the whole.
            // The bytes written grow with the square of the archive's length, which is why the
            // small tree is used.
            tree_->FileWithBytes("cut-" + name, Bytes(bytes.begin(), bytes.begin() + long(cut)));
            EXPECT_FALSE(ListArchive(readers.at(name), path, items, why)) << name << " cut at " << cut;
        }
        std::remove(path.c_str());
    }
    EXPECT_EQ(tb::ArchiveEngineLiveReferences(), liveBefore_);
}

TEST_F(ArchiveMalformed, DamagedArchivesAreCataloguedAsPlainFiles) {
    // Entries of TwoLevelTree, depth first: Read Me, the folder, Inner, Sub, Deep, Empty.
    enum { kReadMe, kFolder, kInner, kSub, kDeep, kEmpty };
    // make builds a sound image for each case and damage then changes a few bytes at the positions
    // noted in entries, so one case cannot affect the next. The case that is one folder too deep
    // needs no damage: the tree itself is what must be refused.
    struct Case {
        const char* why;
        const char* file;
        std::function<ArchiveImage()> make;
        std::function<void(ArchiveImage&)> damage;
    } cases[] = {
        {"StuffIt 5: next entry past the end", "a.sit", [] { return StuffIt5Image(TwoLevelTree()); },
         [](ArchiveImage& a) { PutBE32At(a.bytes, a.entries[kReadMe] + kStuffIt5NextAt, 0x7FFFFFF0); }},
        {"StuffIt 5: an entry names itself as the next", "a.sit", [] { return StuffIt5Image(TwoLevelTree()); },
         [](ArchiveImage& a) {
             // A reader that followed this link would list Inner again without end.
             PutBE32At(a.bytes, a.entries[kInner] + kStuffIt5NextAt, uint32_t(a.entries[kInner]));
         }},
        {"StuffIt 5: a folder's first entry is the folder", "a.sit", [] { return StuffIt5Image(TwoLevelTree()); },
         [](ArchiveImage& a) {
             PutBE32At(a.bytes, a.entries[kSub] + kStuffIt5FirstChildAt, uint32_t(a.entries[kSub]));
         }},
        {"StuffIt 5: an entry's next is an ancestor", "a.sit", [] { return StuffIt5Image(TwoLevelTree()); },
         [](ArchiveImage& a) {
             PutBE32At(a.bytes, a.entries[kDeep] + kStuffIt5NextAt, uint32_t(a.entries[kFolder]));
             // Sub has one child. A reader that goes by the count would stop after Deep, so the
             // count is raised to 2 to make it follow the bad link.
             PutBE16At(a.bytes, a.entries[kSub] + kStuffIt5ChildCountAt, 2);
         }},
        {"StuffIt 5: a count lies, the next entry is not one", "a.sit", [] { return StuffIt5Image(TwoLevelTree()); },
         [](ArchiveImage& a) {
             PutBE16At(a.bytes, a.entries[kSub] + kStuffIt5ChildCountAt, 2);
             // One byte into Deep there is no entry header, so the second child that the count
             // promises cannot be read.
             PutBE32At(a.bytes, a.entries[kDeep] + kStuffIt5NextAt, uint32_t(a.entries[kDeep] + 1));
         }},
        {"StuffIt 5: the length field is one off", "a.sit", [] { return StuffIt5Image(TwoLevelTree()); },
         [](ArchiveImage& a) { PutBE32At(a.bytes, 84, uint32_t(a.bytes.size() + 1)); }},
        {"StuffIt: a link to itself", "a.sit", [] { return StuffItImage(TwoLevelTree(), true); },
         [](ArchiveImage& a) {
             PutBE32At(a.bytes, a.entries[kInner] + kStuffItNextLinkAt, uint32_t(a.entries[kInner]));
         }},
        {"StuffIt: a folder's contents at an ancestor", "a.sit", [] { return StuffItImage(TwoLevelTree(), true); },
         [](ArchiveImage& a) {
             // Sub lies inside this folder, so descending into its contents would lead back to Sub
             // again.
             PutBE32At(a.bytes, a.entries[kSub] + kStuffItFirstChildAt, uint32_t(a.entries[kFolder]));
         }},
        {"StuffIt: a link past the end", "a.sit", [] { return StuffItImage(TwoLevelTree(), true); },
         [](ArchiveImage& a) { PutBE32At(a.bytes, a.entries[kReadMe] + kStuffItNextLinkAt, 0xFFFFFF00); }},
        {"StuffIt: a name of 32 characters", "a.sit", [] { return StuffItImage(TwoLevelTree(), true); },
         [](ArchiveImage& a) { a.bytes[a.entries[kFolder] + 2] = 32; }},
        {"Compact Pro: a folder claims more entries than are left", "a.cpt",
         [] { return CompactProImage(TwoLevelTree()); },
         [](ArchiveImage& a) {
             const size_t at = a.entries[kSub] + 1 + 3;  // after the flag byte and "Sub"
             // Sub has one entry; 40000 is far more than the directory still holds after it.
             PutBE16At(a.bytes, at, 40000);
         }},
        {"Compact Pro: more entries than the directory holds", "a.cpt",
         [] { return CompactProImage(TwoLevelTree()); },
         [](ArchiveImage& a) {
             // Bytes 4 to 7 hold the directory's offset, high byte first, and its entry count is 4
             // bytes into it. The tree has 6 entries, so 7 is one too many.
             const uint32_t dir = uint32_t(a.bytes[4]) << 24 | uint32_t(a.bytes[5]) << 16 |
                                  uint32_t(a.bytes[6]) << 8 | a.bytes[7];
             PutBE16At(a.bytes, dir + 4, 7);
         }},
        {"Compact Pro: a name of 32 characters", "a.cpt", [] { return CompactProImage(TwoLevelTree()); },
         [](ArchiveImage& a) { a.bytes[a.entries[kFolder]] = 0x80 | 32; }},
        {"Compact Pro: first byte not 1", "a.cpt", [] { return CompactProImage(TwoLevelTree()); },
         [](ArchiveImage& a) { a.bytes[0] = 2; }},
        {"Compact Pro: directory offset 0", "a.cpt", [] { return CompactProImage(TwoLevelTree()); },
         [](ArchiveImage& a) { PutBE32At(a.bytes, kCompactProDirectoryOffsetAt, 0); }},
        {"StuffIt 5: a folder one deeper than a catalog holds", "a.sit",
         [] { return StuffIt5Image({Nest(int(kMaxFolderDepth) - 1)}); },
         [](ArchiveImage&) {}},
        {"StuffIt 5: a failure in the third folder", "a.sit",
         [] {
             auto tree = TwoLevelTree();
             // Fills Empty with n/bottom. entries is in depth-first order, so back() below is that
             // last file, and the error comes after the entries before it have been read.
             tree[2].children = {Nest(1)};
             return StuffIt5Image(tree);
         },
         [](ArchiveImage& a) { PutBE32At(a.bytes, a.entries.back(), 0x12345678); }},
    };
    for (const Case& c : cases) {
        ArchiveImage image = c.make();
        c.damage(image);
        tree_->FileWithBytes(c.file, image.bytes);
        ExpectPlainFile(c.file, c.why);
        std::remove(tree_->Path(c.file).c_str());
    }
}

TEST_F(ArchiveMalformed, AZipFailingInItsThirdFolderGivesBackEveryReference) {
    // The third folder nests deeper than a catalog holds; the first two were
    // read (and their engine objects taken) before that.
    std::string deep = "c/";
    // One entry with a name of 2 + 4200 + 4 = 4206 characters implies c and 2100 folders nested in
    // it; as the archive is only listed, no such path has to exist on disk.
    for (int i = 0; i < 2100; ++i) deep += "n/";
    ASSERT_TRUE(MakeZip(tree_->Path("deep.zip"), "z.writestr('a/one', b'1')\nz.writestr('b/two', b'2')\n"
                                                 "z.writestr('" + deep + "leaf', b'3')\n"));
    ExpectPlainFile("deep.zip", "third folder too deep");
}

}  // namespace
