// Volume records, item access, names, extension data and the volume list,
// in memory and with areas spilled to scratch files set up by hand.
#include "Sources/Palvek/dataMem.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Sources/Dialogs/dialogs.h"
#include "Sources/Palvek/dataMem_undo.h"
#include "Sources/Palvek/utilities.h"
#include "Sources/Windows/windows.h"
#include "Toolbox/Endian.h"
#include "tests/support/CatalogBuilder.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TempDir.h"

using namespace qvtest;

namespace {

// Restores the memory budget a test shrinks.
class BudgetGuard {
public:
    // The budget is rebuilt as free memory plus memory in use: 700 free and 300 in use give 1000.
    BudgetGuard() : saved_(tb::FreeMem() + tb::MemoryInUse()) {}
    ~BudgetGuard() { tb::SetMemoryBudget(saved_); }
    // The limit is relative to what is in use at the moment of the call, so anything allocated
    // later eats into the bytes left free. Tests call it right before the allocation they want to
    // limit.
    void LeaveFree(int64_t bytes) { tb::SetMemoryBudget(tb::MemoryInUse() + bytes); }

private:
    int64_t saved_;
};

// A scratch file opened for reading and writing, in a folder of its own.
class ScratchFile {
public:
    // EXPECT is used because the fatal ASSERT macros return from the function, which a constructor
    // does not allow.
    ScratchFile() {
        tb::FSRef folder, file;
        EXPECT_EQ(tb::FSPathMakeRef(dir_.path(), folder), 0);
        EXPECT_EQ(tb::FSCreateFile(folder, "scratch", file), 0);
        EXPECT_EQ(tb::FSOpenFork(file, tb::fsRdWrPerm, ref), 0);
    }
    // The destructor body runs before dir_ is destroyed, so the fork is closed while its folder
    // still exists.
    ~ScratchFile() { Close(); }
    void Close() {
        if (ref) tb::FSCloseFork(ref);
        // Zeroing ref makes a second Close do nothing, so a test may close the file early and
        // leave the destructor to run as usual.
        ref = 0;
    }
    uint64_t Size() const {
        uint64_t size = 0;
        EXPECT_EQ(tb::FSGetForkSize(ref, size), 0);
        return size;
    }
    std::vector<uint8_t> Read(uint64_t pos, size_t count) const {
        std::vector<uint8_t> bytes(count);
        size_t actual = 0;
        EXPECT_EQ(tb::FSReadFork(ref, pos, bytes.data(), count, &actual), 0);
        return bytes;
    }
    void Write(uint64_t pos, const void* bytes, size_t count) {
        EXPECT_EQ(tb::FSWriteFork(ref, pos, bytes, count), 0);
    }

    tb::FSIORefNum ref = 0;

private:
    TempDir dir_;
};

// Spills a volume's item area the way the memory manager leaves it: the root
// and items at the end of the item scratch file, the root alone in memory.
void SpillItemsByHand(CatalogWindowInfo* c, VolumeHandle v, ScratchFile& file) {
    // The area is appended, so volumes spilled one after the other lie back to back in the file,
    // the first at 0 and the second at the first one's length.
    const uint64_t pos = file.Size();
    file.Write(pos, v->items->bytes, v->items->size);
    v->scratchPos = int32_t(pos);
    // Length and bytes must be saved before the handle is cut down to the root on the next line;
    // afterwards areaLength alone knows how many records there are.
    v->areaLength = uint32_t(v->items->size);
    ASSERT_EQ(tb::SetHandleSize(v->items, kRecordSize), 0);
    v->volumeState |= kVolItemsSpilled;
    // A catalog has one item scratch file for all its volumes, so those spilled in one test must
    // share the same ScratchFile.
    c->scratchRefNum = file.ref;
}

// Unlike the item area, nothing of the ext area stays in memory. The handle is disposed and set to
// null, so extLength has to be taken first.
void SpillExtByHand(CatalogWindowInfo* c, VolumeHandle v, ScratchFile& file) {
    const uint64_t pos = file.Size();
    file.Write(pos, v->extData->bytes, v->extData->size);
    v->extScratchPos = int32_t(pos);
    v->extLength = uint32_t(v->extData->size);
    tb::DisposeHandle(v->extData);
    v->extData = nullptr;
    v->volumeState |= kVolExtSpilled;
    c->extScratchRefNum = file.ref;
}

FileDirInfo Read(CatalogWindowInfo* c, const DataPtr& ptr) {
    FileDirInfo rec;
    GetFileData(ptr, rec, c->scratchRefNum);
    return rec;
}

// The text is a Pascal string: byte 0 holds the length and the characters follow, without a
// closing zero.
std::string PText(const unsigned char* s) { return std::string(reinterpret_cast<const char*>(s + 1), s[0]); }

// "abc" becomes 3, a, b, c and zeros up to 256 bytes. A text may have at most 255 characters,
// since the length has to fit in one byte.
std::vector<unsigned char> PStr(const std::string& text) {
    std::vector<unsigned char> s(256, 0);
    s[0] = uint8_t(text.size());
    std::memcpy(s.data() + 1, text.data(), text.size());
    return s;
}

// Distinct characters, so a cut or a shift shows.
std::string NameOfLength(size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s += char('A' + i % 26);
    return s;
}

// The entry `id` of an item as stored: found, data length and bytes.
struct Entry {
    bool found = false;
    int16_t length = 0;
    std::vector<uint8_t> data;
};
// Room for 512 bytes is offered and GetExtData puts the stored length into e.length. The data is
// then cut to that length; a longer entry would come back filled up with zeros.
Entry GetEntry(CatalogWindowInfo* c, const DataPtr& ptr, int16_t id) {
    FileDirInfo rec = Read(c, ptr);
    Entry e;
    e.data.resize(512);
    e.length = int16_t(e.data.size());
    e.found = GetExtData(ptr, rec, e.data.data(), id, e.length, c->extScratchRefNum) == 1;
    e.data.resize(e.found ? size_t(e.length) : 0);
    return e;
}

// PutExtData may give the item a new block and then changes extOffset in rec. Without the
// write-back the stored record would still point at the old block.
void Put(CatalogWindowInfo* c, const DataPtr& ptr, int16_t id, const std::string& data) {
    FileDirInfo rec = Read(c, ptr);
    PutExtData(c, ptr, rec, data.data(), id, uint16_t(data.size()));
    PutFileData(ptr, rec, c->scratchRefNum);
}

// The entries of an in-memory block in their order: {id, dataLength}.
struct BlockView {
    uint16_t blockLength = 0;
    std::vector<std::pair<uint16_t, uint16_t>> entries;
};
// The walk steps over each entry's header and data to reach the next. It needs ext data in memory
// and a whole block; memcpy is used because entries of odd length leave the next one unaligned.
BlockView ViewBlock(VolumeHandle v, uint32_t extOffset) {
    BlockView view;
    const uint8_t* p = v->extData->bytes + extOffset;
    ExtDataBlock header;
    std::memcpy(&header, p, sizeof header);
    view.blockLength = header.blockLength;
    uint32_t pos = sizeof header;
    for (int i = 0; i < header.entryCount; ++i) {
        ExtDataEntry entry;
        std::memcpy(&entry, p + pos, sizeof entry);
        view.entries.push_back({entry.extID, entry.dataLength});
        pos += sizeof entry + entry.dataLength;
    }
    return view;
}

// With its root the disk has six records (root, A, B, c, d, e) and three files (c, d, e). The
// counts in the tests below rest on these numbers.
DiskSpec SimpleDisk(const std::string& name, uint32_t serial = 1) {
    DiskSpec disk;
    disk.name = name;
    disk.serial = serial;
    disk.items = {Folder("A", {Folder("B", {File("c", 3)}), File("d", 4)}), File("e", 5)};
    return disk;
}

using RootNameSetter = OSErr (*)(CatalogWindowInfo*, const DataPtr&, FileDirInfo&, const unsigned char*);

// One disk whose root was given a name through one of the setters.
struct RootNamed {
    // The members are built in their declared order before this body runs, so root already names
    // the disk "Real" when the setter is called.
    RootNamed(RootNameSetter setter, const std::string& name) {
        auto pname = PStr(name);
        rec = Read(c, root);
        EXPECT_EQ(setter(c, root, rec, pname.data()), 0);
        // The setter changes the record copy it is given, so the name is not stored until the copy
        // is written back.
        PutFileData(root, rec, c->scratchRefNum);
    }
    CatalogBuilder b;
    CatalogWindowInfo* c = b.info();
    VolumeHandle v = b.AddDisk(SimpleDisk("Real"));
    DataPtr root{v, kRootOffset};
    FileDirInfo rec{};
};

// One catalog holding one disk: A/B/c, A/d and e.
// A name of `length` characters, and whether it does not fit its field.
struct NameLengthCase {
    size_t length;
    bool inExtData;
};

// The order of the members matters: c comes from b, v is added through b, and e is searched for in
// v. Every test gets a fresh catalog.
class OneDisk : public ::testing::Test {
protected:
    CatalogBuilder b;
    CatalogWindowInfo* c = b.info();
    VolumeHandle v = b.AddDisk(SimpleDisk("Disk"));
    DataPtr e = FindItem(c, v, "e");
};
class DataMemItems : public OneDisk {};
// googletest runs suites whose names end in DeathTest before the others.
class DataMemItemsDeathTest : public OneDisk {};
class DataMemItemName : public OneDisk {};
class DataMemExt : public OneDisk {};
// Growth in memory alone: no scratch folder can be had, so a growth that
// memory refuses cannot spill the area instead.
class DataMemGrowth : public OneDisk {
protected:
    ScratchFolderGuard noScratch_{ScratchFolderGuard::kNoFolder};
};

}  // namespace

// ---------------------------------------------------------------------------
// Item access

TEST_F(DataMemItems, SpilledRootIsReadFromMemoryAndWrittenToBoth) {
    ScratchFile file;
    // With 100 bytes in front, code that forgets to add scratchPos reads or writes the wrong
    // place.
    const uint8_t lead[100] = {};
    file.Write(0, lead, sizeof lead);  // another area before this one
    const DataPtr root{v, kRootOffset};
    SpillItemsByHand(c, v, file);
    ASSERT_EQ(v->scratchPos, 100);

    // Items come from the file.
    EXPECT_EQ(ItemName(c, e), "e");
    // The unary plus passes the number by value, so the macro does not bind a reference to the
    // field inside the record.
    EXPECT_EQ(+Read(c, e).size, 5u);

    // The root comes from memory even when the file's copy differs.
    FileDirInfo stale = Read(c, root);
    stale.modified = 1234;
    // The root is the first record of the area, so its copy in the file begins at scratchPos
    // itself, here 100. The file is changed directly, past PutFileData, to make the two copies
    // differ.
    file.Write(100, &stale, sizeof stale);
    EXPECT_EQ(+Read(c, root).modified, 0u);

    // Writing the root updates memory and the file.
    FileDirInfo rootRec = Read(c, root);
    rootRec.modified = 777;
    PutFileData(root, rootRec, c->scratchRefNum);
    EXPECT_EQ(+Read(c, root).modified, 777u);
    FileDirInfo inFile;
    std::vector<uint8_t> bytes = file.Read(100, sizeof inFile);
    std::memcpy(&inFile, bytes.data(), sizeof inFile);
    EXPECT_EQ(+inFile.modified, 777u);

    // Writing an item goes to the file only; memory keeps the root alone.
    FileDirInfo eRec = Read(c, e);
    eRec.modified = 42;
    PutFileData(e, eRec, c->scratchRefNum);
    EXPECT_EQ(+Read(c, e).modified, 42u);
    // Item offsets count from the start of the volume, while the area in the file starts with the
    // root. The place in the file is therefore scratchPos + offset - kRootOffset.
    bytes = file.Read(100 + e.offset - kRootOffset, sizeof inFile);
    std::memcpy(&inFile, bytes.data(), sizeof inFile);
    EXPECT_EQ(+inFile.modified, 42u);
    EXPECT_EQ(tb::GetHandleSize(v->items), kRecordSize);
    // The handle has just one record by now, so the count of six must come from areaLength.
    EXPECT_EQ(VolumeRecordCount(v), 6u);
}

TEST_F(DataMemItemsDeathTest, OffsetsOutsideTheItemAreaAreFatal) {
    FileDirInfo rec = Read(c, {v, kRootOffset});
    // The length for six records is also the offset where a seventh would begin, the first one out
    // of range.
    const uint32_t pastEnd = VolumeLengthForRecords(VolumeRecordCount(v));
    EXPECT_DEATH(GetFileData({v, pastEnd}, rec, 0), "assertion failed");
    EXPECT_DEATH(GetFileData({v, 100}, rec, 0), "assertion failed");
    // One byte past the start of an item is within the area but not on a record boundary.
    EXPECT_DEATH(GetFileData({v, kFirstItemOffset + 1}, rec, 0), "assertion failed");
    EXPECT_DEATH(PutFileData({v, pastEnd}, rec, 0), "assertion failed");

    ScratchFile file;
    // Spilled, the handle no longer shows where the area ends, so the same check has to work from
    // areaLength.
    SpillItemsByHand(c, v, file);
    EXPECT_DEATH(GetFileData({v, pastEnd}, rec, c->scratchRefNum), "assertion failed");
    EXPECT_DEATH(PutFileData({v, pastEnd}, rec, c->scratchRefNum), "assertion failed");
}

TEST_F(DataMemItemsDeathTest, AScratchFileReadOrWriteErrorShowsAlertOne) {
    ScratchFile file;
    SpillItemsByHand(c, v, file);
    FileDirInfo rec = Read(c, e);
    // The catalog keeps the number of the closed file, so the next access to an item fails. The
    // record is read before this, while the file still works.
    file.Close();
    auto answerer = [](const AlertRequest& r) {
        std::fprintf(stderr, "alert %d shown\n", r.number);
        return int16_t(1);
    };
    // The statement runs in a child process, so the answerer set there does not reach this one.
    // The process must exit, but the predicate accepts any status; the text on stderr is what is
    // checked.
    EXPECT_EXIT((SetAlertAnswerer(answerer), GetFileData(e, rec, c->scratchRefNum)), [](int) { return true; },
                "alert 1 shown");
    EXPECT_EXIT((SetAlertAnswerer(answerer), PutFileData(e, rec, c->scratchRefNum)), [](int) { return true; },
                "alert 1 shown");
}

TEST_F(DataMemItems, UpdateCustomBitsMarksTheItemCopyAndEveryAncestor) {
    const DataPtr item = FindItem(c, v, "A/B/c");
    FileDirInfo rec = Read(c, item);
    // Ancestors are changed in the catalog, the item itself just in the copy passed in. A caller
    // that drops the copy would have marked folders above an unmarked item.
    UpdateCustomBits(c, item, rec);
    EXPECT_TRUE(rec.flags & kFDCustom);
    EXPECT_FALSE(Read(c, item).flags & kFDCustom);  // the caller writes the copy back
    for (const char* path : {"A/B", "A", ""}) EXPECT_TRUE(Read(c, FindItem(c, v, path)).flags & kFDCustom) << path;
    for (const char* path : {"A/d", "e"}) EXPECT_FALSE(Read(c, FindItem(c, v, path)).flags & kFDCustom) << path;

    // The root alone marks only itself.
    FileDirInfo rootRec = Read(c, {v, kRootOffset});
    // The call above has already marked the stored root, so the flags are set back to the
    // container bit to see the mark come from this call.
    rootRec.flags = kFDContainer;
    UpdateCustomBits(c, {v, kRootOffset}, rootRec);
    EXPECT_TRUE(rootRec.flags & kFDCustom);
}

// ---------------------------------------------------------------------------
// Names

TEST(DataMemNames, ItemNamesFitTheRecordOrAreKeptWholeInExtData) {
    // A record holds 31 characters, so 32 is the first length that needs an entry. 255 is the
    // longest a Pascal string can have.
    const NameLengthCase cases[] = {{1, false}, {10, false}, {31, false}, {32, true}, {40, true}, {255, true}};
    for (const NameLengthCase& k : cases) {
        SCOPED_TRACE(k.length);
        CatalogBuilder b;
        CatalogWindowInfo* c = b.info();
        VolumeHandle v = b.AddDisk(SimpleDisk("Disk"));
        const DataPtr e = FindItem(c, v, "e");
        const std::string name = NameOfLength(k.length);
        auto full = PStr(name);
        auto shortName = PStr(name.substr(0, 31));
        FileDirInfo rec = Read(c, e);
        ASSERT_EQ(SetItemName(c, e, rec, shortName.data(), full.data()), 0);
        PutFileData(e, rec, c->scratchRefNum);

        rec = Read(c, e);
        EXPECT_EQ(rec.name[0], std::min<size_t>(k.length, 31));
        EXPECT_EQ(PText(rec.name), name.substr(0, 31));
        Entry entry = GetEntry(c, e, c->nameExtID);
        EXPECT_EQ(entry.found, k.inExtData);
        if (k.inExtData) {
            // The entry is a Pascal string too, so its length byte counts: a name of 40 characters
            // takes 41 bytes.
            EXPECT_EQ(entry.length, int16_t(k.length + 1));
            EXPECT_EQ(PText(entry.data.data()), name);
        }
        EXPECT_EQ(ItemName(c, e), name);
        // The short name comes from the record and stays at 31 characters, even when the full name
        // is in ext data.
        Str255 shown;
        GetItemShortName(c, e, rec, shown);
        EXPECT_EQ(PText(shown), name.substr(0, 31));
    }
}

TEST_F(DataMemItemName, ARenameThatFitsBlanksTheLongNameEntry) {
    auto rename = [&](const std::string& name) {
        auto full = PStr(name);
        auto shortName = PStr(name.substr(0, 31));
        FileDirInfo rec = Read(c, e);
        SetItemName(c, e, rec, shortName.data(), full.data());
        PutFileData(e, rec, c->scratchRefNum);
    };
    rename(NameOfLength(40));
    // The entry is not removed but overwritten with two zero bytes, so it is still found and reads
    // as an empty name.
    rename(NameOfLength(10));
    Entry entry = GetEntry(c, e, c->nameExtID);
    ASSERT_TRUE(entry.found);
    EXPECT_EQ(entry.data, (std::vector<uint8_t>{0, 0}));
    EXPECT_EQ(ItemName(c, e), NameOfLength(10));

    // 31 stored characters with an empty entry show the stored characters.
    rename(NameOfLength(31));
    EXPECT_EQ(GetEntry(c, e, c->nameExtID).data, (std::vector<uint8_t>{0, 0}));
    EXPECT_EQ(ItemName(c, e), NameOfLength(31));

    // A short name never gets an entry when it had none.
    const DataPtr d = FindItem(c, v, "A/d");
    FileDirInfo rec = Read(c, d);
    auto ten = PStr(NameOfLength(10));
    SetItemName(c, d, rec, ten.data(), ten.data());
    // Ext data would show in the record copy at once, so there is no need to write it back for
    // this check.
    EXPECT_EQ(+rec.extOffset, kNoExtData);
}

TEST(DataMemNames, LongNameEntriesThatHoldNoTextAreIgnored) {
    struct Case {
        const char* what;
        std::string data;
        std::string shown;
    };
    const std::string stored = NameOfLength(31);
    // The stored name has 31 characters because a shorter one would never lead to the entry. The
    // explicit lengths keep zero bytes in the strings. In the last case the length byte claims 200
    // characters but two follow, so "xy" is shown.
    const Case cases[] = {
        {"length 1", std::string("\x05", 1), stored},
        {"first byte 0", std::string("\0abc", 4), stored},
        {"two bytes", std::string("\x01Z", 2), "Z"},
        // A length byte beyond the entry never reads past it.
        {"length byte too large", std::string("\xC8xy", 3), "xy"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        CatalogBuilder b;
        CatalogWindowInfo* c = b.info();
        DiskSpec disk = SimpleDisk("Disk");
        disk.items.push_back(File(stored));
        VolumeHandle v = b.AddDisk(disk);
        const DataPtr item = FindItem(c, v, stored);
        Put(c, item, c->nameExtID, k.data);
        EXPECT_EQ(ItemName(c, item), k.shown);
    }
}

TEST_F(DataMemItemName, UTF8NamesStandWhereKeptAndRenamesBlankThem) {
    const std::string photo = "\xE5\x86\x99\xE7\x9C\x9F";  // 写真, "??" in Mac Roman
    auto setUnicode = [&](const std::string& utf8) {
        FileDirInfo rec = Read(c, e);
        SetUnicodeName(c, e, rec, utf8);
        PutFileData(e, rec, c->scratchRefNum);
    };
    // A blank before any name adds nothing.
    setUnicode("");
    // Blanking a name that was never there must not create a block, or every plain rename would
    // make the catalog grow.
    EXPECT_EQ(+Read(c, e).extOffset, kNoExtData);
    EXPECT_EQ(ItemNameUTF8(c, e), "e");

    const uint32_t before = v->extStoredSize;
    setUnicode(photo);
    // The item had no block, so it gets a block header of 4 bytes, an entry header of 4 and the
    // six bytes of the name: 14 in all.
    EXPECT_EQ(v->extStoredSize, before + 8 + photo.size());
    Entry entry = GetEntry(c, e, c->unicodeNameExtID);
    ASSERT_TRUE(entry.found);
    EXPECT_EQ(std::string(entry.data.begin(), entry.data.end()), photo);
    EXPECT_EQ(ItemNameUTF8(c, e), photo);
    FileDirInfo rec = Read(c, e);
    EXPECT_EQ(GetItemFileName(c, e, rec), photo);
    EXPECT_EQ(ItemName(c, e), "e");  // the record keeps its Mac Roman form

    // The catalog shows a file's ':' as '/'; the file system gets it back.
    setUnicode("a/" + photo);
    // The slash is turned back into a colon on the way to the file system; the entry itself keeps
    // the form shown in the catalog.
    EXPECT_EQ(GetItemFileName(c, e, Read(c, e)), "a:" + photo);

    // A rename to a name Mac Roman holds blanks the entry.
    setUnicode("");
    EXPECT_EQ(GetEntry(c, e, c->unicodeNameExtID).data, (std::vector<uint8_t>{0, 0}));
    EXPECT_EQ(ItemNameUTF8(c, e), "e");
    EXPECT_EQ(GetItemFileName(c, e, Read(c, e)), "e");

    // Items without one are named by their Mac Roman name, long names whole.
    const DataPtr d = FindItem(c, v, "A/d");
    EXPECT_EQ(ItemNameUTF8(c, d), "d");
    rec = Read(c, d);
    // In Mac Roman 0x8E is é, which becomes the two bytes C3 A9 in UTF-8. The name has 45
    // characters, so it goes whole into ext data and the conversion has to start from there, not
    // from the 31 in the record.
    auto full = PStr("caf\x8E " + NameOfLength(40));
    auto shortName = PStr(PText(full.data()).substr(0, 31));
    SetItemName(c, d, rec, shortName.data(), full.data());
    PutFileData(d, rec, c->scratchRefNum);
    EXPECT_EQ(ItemNameUTF8(c, d), "caf\xC3\xA9 " + NameOfLength(40));
}

TEST_F(DataMemItemName, UTF8NameEntriesThatHoldNoNameAreIgnored) {
    // The cases are a lone lead byte, a name starting with zero, a sequence cut short, bytes that
    // are not UTF-8, and a name one byte over the limit. One literal is split in two because a and
    // b would otherwise be read as part of the hex escape.
    const std::string cases[] = {std::string("\xE5", 1), std::string("\0\xE5\x86\x99", 4), "\xE5\x86",
                                 "\xFF\xFE" "ab", std::string(kMaxUnicodeNameBytes + 1, 'x')};
    for (const std::string& data : cases) {
        SCOPED_TRACE(data.size());
        Put(c, e, c->unicodeNameExtID, data);
        std::string utf8 = "untouched";
        EXPECT_FALSE(GetUnicodeName(c, e, Read(c, e), utf8));
        // On failure the caller's string is left as it was, so a default set before the call
        // survives.
        EXPECT_EQ(utf8, "untouched");
        EXPECT_EQ(ItemNameUTF8(c, e), "e");
    }
    // A catalog without an id for the kind stores nothing and finds nothing.
    c->unicodeNameExtID = -1;
    FileDirInfo rec = Read(c, FindItem(c, v, "A/d"));
    SetUnicodeName(c, FindItem(c, v, "A/d"), rec, "\xE5\x86\x99");
    EXPECT_EQ(+rec.extOffset, kNoExtData);
}

TEST(DataMemNames, AVolumeShowsItsUserNameOverItsUTF8RealName) {
    const std::string photo = "\xE5\x86\x99\xE7\x9C\x9F";
    RootNamed named(SetRealVolumeName, "??");
    // named.rec is the copy that the setter in RootNamed has updated, so the Unicode name is added
    // to the current state of the root.
    SetUnicodeName(named.c, named.root, named.rec, photo);
    PutFileData(named.root, named.rec, named.c->scratchRefNum);
    EXPECT_EQ(ItemNameUTF8(named.c, named.root), photo);
    EXPECT_EQ(GetItemFileName(named.c, named.root, Read(named.c, named.root)), photo);
    auto user = PStr("Backups");
    FileDirInfo rec = Read(named.c, named.root);
    // The record is not written back here: seven characters fit in the volume header, which the
    // setter changes directly, and so no ext block is needed.
    SetUserVolumeName(named.c, named.root, rec, user.data());
    EXPECT_EQ(ItemNameUTF8(named.c, named.root), "Backups");
    // The real name still finds the disk.
    EXPECT_EQ(GetItemFileName(named.c, named.root, Read(named.c, named.root)), photo);
}

TEST_F(DataMemItemName, NamesOfShorterRecordsIgnoreExtData) {
    // Up to 30 stored characters the record's name is the whole name.
    Put(c, e, c->nameExtID, std::string("\x03xyz", 4));
    EXPECT_EQ(ItemName(c, e), "e");
}

TEST(DataMemNames, UserVolumeNamesAreKeptInTheHeaderAndWholeInExtData) {
    // The volume header has room for 27 characters, four fewer than an item record, so the first
    // length that needs ext data is 28.
    const NameLengthCase cases[] = {{5, false}, {27, false}, {28, true}, {40, true}};
    for (const NameLengthCase& k : cases) {
        SCOPED_TRACE(k.length);
        const std::string name = NameOfLength(k.length);
        RootNamed named(SetUserVolumeName, name);
        CatalogWindowInfo* c = named.c;
        const DataPtr root = named.root;
        FileDirInfo rec = named.rec;

        EXPECT_EQ(PText(named.v->userVolumeName), name.substr(0, 27));
        EXPECT_EQ(GetEntry(c, root, c->userVolumeExtID).found, k.inExtData);
        Str255 out;
        ASSERT_EQ(GetUserVolumeName(c, root, rec, out), 0);
        EXPECT_EQ(PText(out), name);
        EXPECT_EQ(ItemName(c, root), name);
        GetItemShortName(c, root, rec, out);
        EXPECT_EQ(PText(out), name.substr(0, 27));
        // Without a buffer the call just tells whether a user name exists: 0 for yes, 1 for no.
        EXPECT_EQ(GetUserVolumeName(c, root, rec, nullptr), 0);

        // Back to a short name: the entry, if any, is blanked.
        auto shortName = PStr("Mine");
        // A name of 28 or 40 characters has left an entry behind. It must be blanked, or the old
        // long name would go on showing over "Mine".
        SetUserVolumeName(c, root, rec, shortName.data());
        PutFileData(root, rec, c->scratchRefNum);
        EXPECT_EQ(ItemName(c, root), "Mine");
        if (k.inExtData) {
            EXPECT_EQ(GetEntry(c, root, c->userVolumeExtID).data, (std::vector<uint8_t>{0, 0}));
        }
    }
}

TEST(DataMemNames, WithoutAUserNameTheRealVolumeNameShows) {
    CatalogBuilder b;
    CatalogWindowInfo* c = b.info();
    VolumeHandle v = b.AddDisk(SimpleDisk("Real"));
    const DataPtr root{v, kRootOffset};
    FileDirInfo rec = Read(c, root);
    // The buffer starts with a text, so the zero length checked below shows that the getter
    // empties it when there is no name.
    Str255 out = {3, 'x', 'y', 'z'};
    EXPECT_EQ(GetUserVolumeName(c, root, rec, nullptr), 1);
    EXPECT_EQ(GetUserVolumeName(c, root, rec, out), 1);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(ItemName(c, root), "Real");

    // Only a volume root has volume names.
    const DataPtr e = FindItem(c, v, "e");
    FileDirInfo eRec = Read(c, e);
    auto name = PStr("X");
    EXPECT_EQ(GetUserVolumeName(c, e, eRec, out), 1);
    EXPECT_EQ(GetRealVolumeName(c, e, eRec, out), 1);
    // On an item that is not a root the setters return 1 and change nothing; the volume header
    // checked below would otherwise have taken the X.
    EXPECT_EQ(SetUserVolumeName(c, e, eRec, name.data()), 1);
    EXPECT_EQ(SetRealVolumeName(c, e, eRec, name.data()), 1);
    EXPECT_EQ(v->userVolumeName[0], 0);

    // And an item name is not set on a root.
    FileDirInfo before = rec;
    EXPECT_EQ(SetItemName(c, root, rec, name.data(), name.data()), 1);
    EXPECT_EQ(std::memcmp(&before, &rec, sizeof rec), 0);
}

TEST(DataMemNames, RealVolumeNamesKeep27CharactersInTheRecord) {
    const NameLengthCase cases[] = {{27, false}, {28, true}, {60, true}};
    for (const NameLengthCase& k : cases) {
        SCOPED_TRACE(k.length);
        const std::string name = NameOfLength(k.length);
        RootNamed named(SetRealVolumeName, name);
        CatalogWindowInfo* c = named.c;
        const DataPtr root = named.root;
        FileDirInfo rec = named.rec;
        // In all three cases the record ends up with 27 characters, since the longer names are cut
        // to the first 27 and kept whole in ext data.
        EXPECT_EQ(rec.name[0], 27);
        EXPECT_EQ(PText(rec.name), name.substr(0, 27));
        EXPECT_EQ(GetEntry(c, root, c->nameExtID).found, k.inExtData);
        Str255 out;
        ASSERT_EQ(GetRealVolumeName(c, root, rec, out), 0);
        EXPECT_EQ(PText(out), name);
        GetItemShortName(c, root, rec, out);
        EXPECT_EQ(PText(out), name.substr(0, 27));
    }
}

// ---------------------------------------------------------------------------
// Extension data

TEST_F(DataMemExt, GetExtDataCopiesAtMostTheRoomGivenAndReportsTheStoredLength) {
    FileDirInfo rec = Read(c, e);
    int16_t length = 10;
    EXPECT_EQ(GetExtData(e, rec, nullptr, c->noteExtID, length, c->extScratchRefNum), 0);  // no block
    // When nothing is found the length keeps the value the caller put in, so the return value must
    // be checked before it is used.
    EXPECT_EQ(length, 10);

    const std::string forty = NameOfLength(40);
    Put(c, e, c->noteExtID, forty);
    rec = Read(c, e);
    char buffer[8] = {'#', '#', '#', '#', '#', '#', '#', '#'};
    // On the way in length is the room in the buffer, on the way out the stored size. Two bytes
    // are copied, 40 is reported, and the third character is still '#'.
    length = 2;
    ASSERT_EQ(GetExtData(e, rec, buffer, c->noteExtID, length, c->extScratchRefNum), 1);
    EXPECT_EQ(length, 40);
    EXPECT_EQ(std::string(buffer, 3), "AB#");

    // A null buffer with no room is the way to ask for the size of an entry before reading it.
    length = 0;
    EXPECT_EQ(GetExtData(e, rec, nullptr, c->noteExtID, length, c->extScratchRefNum), 1);
    EXPECT_EQ(length, 40);
    length = 8;
    EXPECT_EQ(GetExtData(e, rec, buffer, c->commentExtID, length, c->extScratchRefNum), 0);
    // A kind missing from the catalog's table (id -1) is never found.
    EXPECT_EQ(GetExtData(e, rec, buffer, -1, length, c->extScratchRefNum), 0);
}

TEST_F(DataMemExt, ReplacingAnEntryFollowsTheGrowthAndShrinkRules) {
    const uint16_t note = uint16_t(c->noteExtID), comment = uint16_t(c->commentExtID),
                   version = uint16_t(c->versionExtID);
    Put(c, e, c->commentExtID, "0123456789");
    Put(c, e, c->noteExtID, "note!");
    Put(c, e, c->versionExtID, "vers");
    uint32_t offset = Read(c, e).extOffset;
    BlockView view = ViewBlock(v, offset);
    // The block header takes 4 bytes and an entry 4 plus its data: 4 + (4+10) + (4+5) + (4+4) =
    // 35.
    EXPECT_EQ(view.blockLength, 4 + 14 + 9 + 8);
    EXPECT_EQ(view.entries, (std::vector<std::pair<uint16_t, uint16_t>>{{comment, 10}, {note, 5}, {version, 4}}));

    // Equal length: a new block at the end of the area, the changed entry last.
    size_t areaEnd = v->extData->size;
    Put(c, e, c->commentExtID, "abcdefghij");
    // The new block begins where the area ended before. The old 35 bytes stay in the area but
    // nothing points at them any more.
    EXPECT_EQ(+Read(c, e).extOffset, areaEnd);
    offset = Read(c, e).extOffset;
    view = ViewBlock(v, offset);
    EXPECT_EQ(view.entries, (std::vector<std::pair<uint16_t, uint16_t>>{{note, 5}, {version, 4}, {comment, 10}}));
    EXPECT_EQ(+v->extData->size, areaEnd + view.blockLength);

    // Shorter: rebuilt in place, the area does not grow.
    areaEnd = v->extData->size;
    Put(c, e, c->noteExtID, "n");
    EXPECT_EQ(+Read(c, e).extOffset, offset);
    EXPECT_EQ(+v->extData->size, areaEnd);
    view = ViewBlock(v, offset);
    // The note shrinks from five bytes to one, so the block goes from 35 to 31 bytes. It keeps its
    // offset and the area its size, and the changed entry again moves to the end.
    EXPECT_EQ(view.blockLength, 4 + 14 + 8 + 5);
    EXPECT_EQ(view.entries, (std::vector<std::pair<uint16_t, uint16_t>>{{version, 4}, {comment, 10}, {note, 1}}));

    // Longer: a new block at the end again.
    Put(c, e, c->versionExtID, "version-2");
    // Nine bytes instead of four do not fit the old block, so the area is extended and the item
    // gets a new offset.
    EXPECT_EQ(+Read(c, e).extOffset, areaEnd);

    // Every entry still reads back whole.
    const Entry replaced = GetEntry(c, e, c->commentExtID);
    EXPECT_EQ(std::string(replaced.data.begin(), replaced.data.end()), "abcdefghij");
    EXPECT_EQ(GetEntry(c, e, c->noteExtID).data, (std::vector<uint8_t>{'n'}));
    EXPECT_EQ(GetEntry(c, e, c->versionExtID).length, 9);
}

TEST_F(DataMemExt, StoredSizeEstimatesFollowEveryChange) {
    const DataPtr root{v, kRootOffset};
    struct Step {
        const char* what;
        DataPtr ptr;
        int16_t id;
        std::string data;
        int32_t storedDelta, extDelta;
    };
    // The steps build on each other, so their order matters. A new block costs 4 + 4 + data, so
    // the root note adds 13; a further entry costs 4 + data, so the root comment adds 7. The
    // root's note is counted in storedSize, the rest in extStoredSize.
    const Step steps[] = {
        {"root note, new block", root, c->noteExtID, "12345", 13, 0},
        {"root note, longer", root, c->noteExtID, "1234567", 2, 0},
        {"root note, shorter", root, c->noteExtID, "1", -6, 0},
        {"root comment, new entry", root, c->commentExtID, "abc", 0, 7},
        {"item note, new block", e, c->noteExtID, "xy", 0, 10},
        {"item comment, new entry", e, c->commentExtID, "z", 0, 5},
        {"item note, equal", e, c->noteExtID, "ab", 0, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        const uint32_t stored = v->storedSize, ext = v->extStoredSize;
        Put(c, s.ptr, s.id, s.data);
        // The subtraction is unsigned and wraps when the size goes down; the cast turns the result
        // back into a negative number such as -6.
        EXPECT_EQ(int32_t(v->storedSize - stored), s.storedDelta);
        EXPECT_EQ(int32_t(v->extStoredSize - ext), s.extDelta);
    }
}

TEST(DataMemExtAreas, SpilledExtDataIsReadAndWrittenInTheScratchFile) {
    CatalogBuilder b;
    CatalogWindowInfo* c = b.info();
    ScratchFile file;
    VolumeHandle first = b.AddDisk(SimpleDisk("First", 1));
    VolumeHandle second = b.AddDisk(SimpleDisk("Second", 2));
    const DataPtr e1 = FindItem(c, first, "e"), d1 = FindItem(c, first, "A/d");
    const DataPtr e2 = FindItem(c, second, "e");
    Put(c, e1, c->noteExtID, "first note");
    Put(c, e1, c->commentExtID, "first comment");
    Put(c, e2, c->noteExtID, "second note");
    SpillExtByHand(c, first, file);
    SpillExtByHand(c, second, file);
    const uint32_t firstLength = first->extLength, secondLength = second->extLength;
    // The two areas share one file, first at 0 and second right behind it. The moves checked below
    // depend on this layout.
    ASSERT_EQ(second->extScratchPos, int32_t(firstLength));

    auto text = [&](const DataPtr& p, int16_t id) {
        Entry entry = GetEntry(c, p, id);
        return std::string(entry.data.begin(), entry.data.end());
    };
    EXPECT_EQ(text(e1, c->noteExtID), "first note");
    EXPECT_EQ(text(e1, c->commentExtID), "first comment");
    Entry partial;
    FileDirInfo rec = Read(c, e1);
    char two[2];
    int16_t length = 2;
    ASSERT_EQ(GetExtData(e1, rec, two, c->commentExtID, length, c->extScratchRefNum), 1);
    EXPECT_EQ(length, 13);
    EXPECT_EQ(std::string(two, 2), "fi");

    // A first entry for an item of the first volume, whose area is not the last
    // of the file: the area moves to the end so that it stays one range.
    Put(c, d1, c->noteExtID, "new");
    // The file changes from first, second to second, first, so second slides down to 0 and first
    // begins after it.
    EXPECT_EQ(second->extScratchPos, 0);
    EXPECT_EQ(first->extScratchPos, int32_t(secondLength));
    // The item had no block: 4 bytes of block header, 4 of entry header and 3 of text make 11.
    EXPECT_EQ(first->extLength, firstLength + 4 + 4 + 3);
    EXPECT_EQ(file.Size(), uint64_t(firstLength + secondLength + 11));
    // Block offsets count from the start of the volume's own area, so the records stay right when
    // the area moves within the file.
    EXPECT_EQ(+Read(c, d1).extOffset, firstLength);
    EXPECT_EQ(text(d1, c->noteExtID), "new");
    EXPECT_EQ(text(e1, c->noteExtID), "first note");
    EXPECT_EQ(text(e2, c->noteExtID), "second note");

    // A shorter entry is rebuilt in place in the file; a longer one goes to the end.
    const uint32_t offset = Read(c, e1).extOffset;
    Put(c, e1, c->noteExtID, "short");
    EXPECT_EQ(+Read(c, e1).extOffset, offset);
    EXPECT_EQ(text(e1, c->noteExtID), "short");
    EXPECT_EQ(text(e1, c->commentExtID), "first comment");
    Put(c, e1, c->commentExtID, "a much longer comment");
    // The new block closes the area: its header takes 4 bytes, the note 4 + 5 = 9, and the comment
    // 4 + 21 = 25.
    EXPECT_EQ(+Read(c, e1).extOffset, first->extLength - (4 + 9 + 25));
    EXPECT_EQ(text(e1, c->commentExtID), "a much longer comment");
    EXPECT_EQ(text(e1, c->noteExtID), "short");
    EXPECT_EQ(text(e2, c->noteExtID), "second note");
    // All this was done in the file, without bringing the area back into memory.
    EXPECT_EQ(first->extData, nullptr);
}

TEST(DataMemExtAreas, AllocateExtMemMakesTheAreaInMemoryOrAtTheEndOfTheScratchFile) {
    BudgetGuard budget;
    CatalogBuilder b;
    CatalogWindowInfo* c = b.info();
    VolumeHandle v = b.AddDisk(SimpleDisk("Disk"));
    ASSERT_EQ(AllocateExtMem(c, 500, v), 0);
    EXPECT_EQ(tb::GetHandleSize(v->extData), 500u);

    VolumeHandle w = b.AddDisk(SimpleDisk("Other", 2));
    // With 100 bytes free the 500 asked for cannot be had in memory, so the outcome now depends on
    // whether a scratch file is available.
    budget.LeaveFree(100);
    {
        ScratchFolderGuard none(ScratchFolderGuard::kNoFolder);
        EXPECT_EQ(AllocateExtMem(c, 500, w), tb::afpAccessDenied);  // no scratch file can be made
        // After a failure the volume must look untouched, without a handle and without the spilled
        // flag, or later reads would go to a file that does not exist.
        EXPECT_EQ(w->extData, nullptr);
        EXPECT_FALSE(w->volumeState & kVolExtSpilled);
    }

    ScratchFile file;
    const uint8_t lead[30] = {};
    file.Write(0, lead, sizeof lead);
    c->extScratchRefNum = file.ref;
    // The return value tells where the area is: 0 for memory, 1 for the scratch file. It starts
    // behind the 30 bytes already there.
    EXPECT_EQ(AllocateExtMem(c, 500, w), 1);
    EXPECT_EQ(w->extData, nullptr);
    EXPECT_TRUE(w->volumeState & kVolExtSpilled);
    EXPECT_EQ(w->extScratchPos, 30);
    EXPECT_EQ(w->extLength, 500u);
    EXPECT_EQ(file.Size(), 530u);
}

TEST_F(DataMemExt, AllocateMoreExtMemGrowsInMemoryOrInTheFile) {
    BudgetGuard budget;
    ASSERT_EQ(AllocateMoreExtMem(c, 100, v), 0);  // creates the area
    EXPECT_EQ(tb::GetHandleSize(v->extData), 100u);
    ASSERT_EQ(AllocateMoreExtMem(c, 50, v), 0);
    EXPECT_EQ(tb::GetHandleSize(v->extData), 150u);
    // The busy flag must be off again after each call, whether the area grew in memory or was
    // spilled.
    EXPECT_FALSE(v->volumeState & kVolBusy);

    // Growth that would leave memory short is undone and the area spilled
    // to a new ext scratch file, where it grows at the end.
    budget.LeaveFree(minFreeRAM + 40);
    // Memory has 40 bytes above the minimum, so 100 more would go below it. The 150 bytes move to
    // the file and grow there to 250, and the result is still 0.
    ASSERT_EQ(AllocateMoreExtMem(c, 100, v), 0);
    EXPECT_EQ(v->extData, nullptr);
    EXPECT_TRUE(v->volumeState & kVolExtSpilled);
    EXPECT_EQ(v->extScratchPos, 0);
    EXPECT_EQ(v->extLength, 250u);
    ASSERT_NE(c->extScratchRefNum, 0);
    uint64_t size = 0;
    EXPECT_EQ(tb::FSGetForkSize(c->extScratchRefNum, size), 0);
    EXPECT_EQ(size, 250u);
    EXPECT_FALSE(v->volumeState & kVolBusy);
    // Once spilled, the area keeps growing in the file: 250 + 70 = 320.
    ASSERT_EQ(AllocateMoreExtMem(c, 70, v), 0);
    EXPECT_EQ(v->extLength, 320u);
    EXPECT_EQ(DeleteExtTempFile(c), 0);
}

// ---------------------------------------------------------------------------
// Volume records

TEST(DataMemVolumes, AllocateMemGivesANewRecordInMemory) {
    CatalogBuilder b;
    CatalogWindowInfo* c = b.info();
    VolumeHandle v = nullptr;
    ASSERT_EQ(AllocateMem(c, VolumeLengthForRecords(4), v), 0);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->labelCopies, 1);
    EXPECT_EQ(v->volumeState, 0);
    // A position of -1 means that the area is not in a scratch file; 0 would be a valid place.
    EXPECT_EQ(v->scratchPos, -1);
    EXPECT_EQ(v->extScratchPos, -1);
    EXPECT_EQ(v->serial, 0u);
    EXPECT_EQ(VolumeRecordCount(v), 4u);
    const std::vector<uint8_t> zeros(4 * kRecordSize, 0);
    EXPECT_EQ(std::memcmp(v->items->bytes, zeros.data(), zeros.size()), 0);
    DisposeVolume(v);

    // A refused length also leaves v null, so the handle of the volume disposed above is not left
    // in it.
    for (uint32_t bad : {0u, 136u, 219u, 221u}) {
        EXPECT_EQ(AllocateMem(c, bad, v), tb::paramErr) << bad;
        EXPECT_EQ(v, nullptr);
    }
}

TEST(DataMemVolumes, AllocateMemCreatesTheRecordSpilledWhenMemoryIsShort) {
    BudgetGuard budget;
    CatalogBuilder b;
    CatalogWindowInfo* c = b.info();
    VolumeHandle v = nullptr;
    const int64_t inUse = tb::MemoryInUse();
    budget.LeaveFree(1000);
    (void)inUse;
    ScratchFile file;
    const uint8_t lead[200] = {};
    file.Write(0, lead, sizeof lead);
    c->scratchRefNum = file.ref;
    // 1000 bytes are enough for the root but not for 100 records, so the result is 1 and the area
    // goes behind the 200 bytes of the file.
    ASSERT_EQ(AllocateMem(c, VolumeLengthForRecords(100), v), 1);
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(v->volumeState & kVolItemsSpilled);
    EXPECT_EQ(v->scratchPos, 200);
    EXPECT_EQ(v->areaLength, 100 * kRecordSize);
    // The file is extended to the full area at once, so each record can be written in any order.
    EXPECT_EQ(file.Size(), 200 + 100 * kRecordSize);
    EXPECT_EQ(v->labelCopies, 1);
    EXPECT_EQ(v->extScratchPos, -1);
    EXPECT_EQ(VolumeRecordCount(v), 100u);
    // The creator fills it through PutFileData.
    FileDirInfo rec{};
    rec.size = 99;
    // Record n, counted from 0, begins at the length for n records, so this is the last of the
    // 100.
    PutFileData({v, VolumeLengthForRecords(99)}, rec, c->scratchRefNum);
    EXPECT_EQ(+Read(c, {v, VolumeLengthForRecords(99)}).size, 99u);
    DisposeVolume(v);

    // Not even the root fits: the memory error, nothing allocated.
    budget.LeaveFree(50);
    // A spilled volume still needs its root in memory. With 50 bytes left even that fails, so
    // there is no fallback and v is null.
    EXPECT_EQ(AllocateMem(c, VolumeLengthForRecords(100), v), tb::memFullErr);
    EXPECT_EQ(v, nullptr);
}

TEST_F(DataMemGrowth, AllocateMoreMemGrowsInMemoryWhileMemoryStaysHealthy) {
    BudgetGuard budget;
    ASSERT_EQ(AllocateMoreMem(c, 50, v), 0);
    EXPECT_EQ(VolumeRecordCount(v), 56u);
    EXPECT_EQ(ItemName(c, FindItem(c, v, "A/B/c")), "c");
    // Growing by nothing succeeds and changes nothing.
    EXPECT_EQ(AllocateMoreMem(c, 0, v), 0);
    EXPECT_EQ(VolumeRecordCount(v), 56u);

    struct Case {
        const char* what;
        int64_t free;
        uint32_t n;
        bool grows;
    };
    // What counts is the memory left after the growth. 1000 bytes above the threshold cover ten
    // records, 800 do not. In the second and third cases the growth itself would be possible but
    // has to be undone.
    const Case cases[] = {
        {"ends above the threshold", minFreeRAM + 1000, 10, true},
        {"would fall below the threshold", minFreeRAM + 800, 10, false},
        {"free memory exactly at the threshold", minFreeRAM, 1, false},
        {"budget exhausted", 100, 10, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const uint32_t before = VolumeRecordCount(v);
        // The limit is set anew for each case because an earlier case has made the volume larger.
        budget.LeaveFree(k.free);
        OSErr err = AllocateMoreMem(c, k.n, v);
        if (k.grows) {
            EXPECT_EQ(err, 0);
            EXPECT_EQ(VolumeRecordCount(v), before + k.n);
        } else {
            EXPECT_EQ(err, tb::memFullErr);
            EXPECT_EQ(VolumeRecordCount(v), before);
            // Both the count and the real size of the handle are checked, since a growth that is
            // only half undone would leave them apart.
            EXPECT_EQ(tb::GetHandleSize(v->items), before * kRecordSize);
        }
        EXPECT_FALSE(v->volumeState & kVolItemsSpilled);
        EXPECT_EQ(ItemName(c, FindItem(c, v, "A/B/c")), "c");
    }
}

TEST_F(DataMemGrowth, AllocateMoreMemRefusesGrowthThatLeavesTheMainReserveLow) {
    tb::Handle saved = mainBuffer;
    // The buffer is one byte under the minimum, so growth is refused although nothing limits
    // memory itself. One byte more, further down, lets the same call through.
    mainBuffer = tb::NewHandleClear(size_t(minFreeRAM - 1));
    EXPECT_EQ(AllocateMoreMem(c, 5, v), tb::memFullErr);
    EXPECT_EQ(VolumeRecordCount(v), 6u);
    tb::SetHandleSize(mainBuffer, size_t(minFreeRAM));
    EXPECT_EQ(AllocateMoreMem(c, 5, v), 0);
    EXPECT_EQ(VolumeRecordCount(v), 11u);
    tb::DisposeHandle(mainBuffer);
    // mainBuffer is global, so the saved handle must be put back for the tests that follow.
    mainBuffer = saved;
}

TEST(DataMemVolumes, ASpilledItemAreaGrowsAtTheEndOfTheScratchFile) {
    CatalogBuilder b;
    CatalogWindowInfo* c = b.info();
    ScratchFile file;
    VolumeHandle first = b.AddDisk(SimpleDisk("First", 1));
    VolumeHandle second = b.AddDisk(SimpleDisk("Second", 2));
    VolumeHandle third = b.AddDisk(SimpleDisk("Third", 3));  // stays in memory
    SpillItemsByHand(c, first, file);
    SpillItemsByHand(c, second, file);
    const uint32_t length = 6 * kRecordSize;
    ASSERT_EQ(second->scratchPos, int32_t(length));

    ASSERT_EQ(AllocateMoreMem(c, 2, first), 0);
    // The first area can only grow at the end of the file, so it moves behind the second, which
    // slides down to 0.
    EXPECT_EQ(second->scratchPos, 0);
    EXPECT_EQ(first->scratchPos, int32_t(length));
    EXPECT_EQ(first->areaLength, length + 2 * kRecordSize);
    // Six records of second, six of first and two new ones: the old place of first is closed up,
    // not left as a gap.
    EXPECT_EQ(file.Size(), uint64_t(2 * length + 2 * kRecordSize));
    // A volume in memory has no place in the file, so its -1 must not be shifted along with the
    // others.
    EXPECT_EQ(third->scratchPos, -1);
    for (VolumeHandle v : {first, second}) EXPECT_EQ(ItemName(c, FindItem(c, v, "A/B/c")), "c");

    FileDirInfo rec{};
    rec.size = 1234;
    // The first volume now has eight records, and the one that begins at the length for seven is
    // the last.
    const DataPtr last{first, VolumeLengthForRecords(7)};
    PutFileData(last, rec, c->scratchRefNum);
    EXPECT_EQ(+Read(c, last).size, 1234u);

    // Growing an area that already ends the file leaves the others alone.
    ASSERT_EQ(AllocateMoreMem(c, 1, first), 0);
    EXPECT_EQ(first->scratchPos, int32_t(length));
    EXPECT_EQ(second->scratchPos, 0);
    EXPECT_EQ(+Read(c, last).size, 1234u);

    // Giving back unused slots shortens the file when the area ends it.
    ASSERT_EQ(DeallocateUnusedMem(c, 3, first), 0);
    EXPECT_EQ(first->areaLength, length);
    EXPECT_EQ(file.Size(), uint64_t(2 * length));
    // An area inside the file keeps the file's length.
    ASSERT_EQ(DeallocateUnusedMem(c, 1, second), 0);
    // Second lies in front of first, so it shrinks to five records while the file keeps its
    // length; the freed slot stays as a gap between the two.
    EXPECT_EQ(second->areaLength, length - kRecordSize);
    EXPECT_EQ(file.Size(), uint64_t(2 * length));
    EXPECT_EQ(ItemName(c, FindItem(c, first, "e")), "e");
}

TEST(DataMemVolumes, AreasOfVolumesOnTheUndoStackShiftWithTheOthers) {
    for (bool undoWindow : {true, false}) {
        SCOPED_TRACE(undoWindow);
        CatalogBuilder b;
        CatalogWindowInfo* c = b.info();
        ScratchFile file;
        VolumeHandle listed = b.AddDisk(SimpleDisk("Listed", 1));
        // BuildDisk makes a volume without putting it into the list, so the test has to dispose of
        // it itself.
        VolumeHandle stacked = b.BuildDisk(SimpleDisk("Stacked", 2));
        SpillItemsByHand(c, listed, file);
        SpillItemsByHand(c, stacked, file);
        const int32_t length = int32_t(6 * kRecordSize);
        gUndoStack = stacked;
        // This tells which catalog the stacked volumes belong to. Their positions refer to that
        // catalog's file, so they are shifted just when it is the catalog being changed.
        gUndoWinInfo = undoWindow ? c : nullptr;

        ASSERT_EQ(AllocateMoreMem(c, 1, listed), 0);
        EXPECT_EQ(listed->scratchPos, length);
        // For an undo window of its own the stacked volume slides to 0. Otherwise its position
        // stays as it was, and so its items are read back in the first case alone.
        EXPECT_EQ(stacked->scratchPos, undoWindow ? 0 : length);
        if (undoWindow) {
            EXPECT_EQ(ItemName(c, FindItem(c, stacked, "A/B/c")), "c");
        }

        // The globals are cleared before the volume is disposed, so that they never point at
        // released memory.
        gUndoStack = nullptr;
        gUndoWinInfo = nullptr;
        DisposeVolume(stacked);
    }
}

TEST_F(DataMemGrowth, DeallocateUnusedMemGivesBackTheLastSlots) {
    ASSERT_EQ(AllocateMoreMem(c, 10, v), 0);
    EXPECT_EQ(DeallocateUnusedMem(c, 0, v), 0);
    EXPECT_EQ(VolumeRecordCount(v), 16u);
    EXPECT_EQ(DeallocateUnusedMem(c, 10, v), 0);
    // The ten slots added above are taken off the end again, so the disk's own six records are
    // untouched.
    EXPECT_EQ(VolumeRecordCount(v), 6u);
    EXPECT_EQ(ItemName(c, FindItem(c, v, "e")), "e");
    // The root always stays.
    EXPECT_EQ(DeallocateUnusedMem(c, 6, v), tb::paramErr);
    EXPECT_EQ(VolumeRecordCount(v), 6u);
}

TEST(DataMemVolumes, DeallocateMemReleasesEveryVolumeAndItsExtData) {
    // Memory is measured before the catalog exists, so any handle that is not released shows as a
    // difference.
    const int64_t before = tb::MemoryInUse();
    {
        CatalogBuilder b;
        CatalogWindowInfo* c = b.info();
        for (uint32_t serial = 1; serial <= 3; ++serial) {
            DiskSpec disk = SimpleDisk("Disk " + std::to_string(serial), serial);
            // A name of 50 characters does not fit the record, so each volume also has ext data to
            // release.
            disk.items.push_back(File(NameOfLength(50)));
            b.AddDisk(disk);
        }
        EXPECT_GT(tb::MemoryInUse(), before);
        DeallocateMem(c);
        EXPECT_EQ(c->volumeListHead, nullptr);
        EXPECT_EQ(c->volumeListTail, nullptr);
        EXPECT_EQ(+c->volumeCount, 0u);
        EXPECT_EQ(tb::MemoryInUse(), before);
    }
    // The builder has been destroyed by now. The figure is unchanged, so its cleanup copes with a
    // list that is already empty.
    EXPECT_EQ(tb::MemoryInUse(), before);
}

// ---------------------------------------------------------------------------
// The volume list

namespace {

// The order is three-way: negative when a comes first, positive when b does, 0 for equal serials.
int16_t BySerial(CatalogWindowInfo*, VolumeHandle a, VolumeHandle b) {
    return a->serial < b->serial ? -1 : a->serial > b->serial ? 1 : 0;
}

std::vector<VolumeHandle> ListOf(CatalogWindowInfo* c) {
    std::vector<VolumeHandle> list;
    VolumeHandle prev = nullptr;
    for (VolumeHandle v = c->volumeListHead; v; v = v->nextVolume) {
        // Both directions are checked in one walk: each volume must point back at the one before,
        // and the tail must be the last one reached.
        EXPECT_EQ(v->prevVolume, prev);
        prev = v;
        list.push_back(v);
    }
    EXPECT_EQ(c->volumeListTail, prev);
    return list;
}

}  // namespace

TEST(DataMemList, InsertDiskIntoListKeepsTheVolumeSortOrder) {
    CatalogBuilder b;
    CatalogWindowInfo* c = b.info();
    // The comparison must be set before the first insertion, since each volume is placed by
    // comparing it with those already listed.
    c->volumeCompare = BySerial;
    VolumeHandle v5 = b.BuildDisk(SimpleDisk("Five", 5));
    EXPECT_EQ(InsertDiskIntoList(c, v5, false), 1);
    EXPECT_EQ(ListOf(c), (std::vector<VolumeHandle>{v5}));
    EXPECT_EQ(v5->nextVolume, nullptr);
    EXPECT_EQ(v5->prevVolume, nullptr);

    VolumeHandle v1 = b.BuildDisk(SimpleDisk("One", 1));
    VolumeHandle v9 = b.BuildDisk(SimpleDisk("Nine", 9));
    VolumeHandle v3 = b.BuildDisk(SimpleDisk("Three", 3));
    VolumeHandle v3b = b.BuildDisk(SimpleDisk("Three again", 3));
    // These go in turn to the front, the end and the middle of the list, and the last one meets an
    // equal serial.
    for (VolumeHandle v : {v1, v9, v3, v3b}) EXPECT_EQ(InsertDiskIntoList(c, v, false), 1);
    // A volume that sorts equal to a listed one lands before it.
    EXPECT_EQ(ListOf(c), (std::vector<VolumeHandle>{v1, v3b, v3, v5, v9}));
    EXPECT_EQ(+c->volumeCount, 5u);
    EXPECT_EQ(+c->totalFiles, 5u * 3u);
}

TEST(DataMemList, InsertDiskIntoListClearsTheRootsRunTimeFlagsAndMarksTheVolumeAdded) {
    CatalogBuilder b;
    CatalogWindowInfo* c = b.info();
    DiskSpec disk = SimpleDisk("Disk");
    // The archive counts as a file and so does the file within it. With c, d and e the disk has
    // five files and one archive, the numbers added below.
    disk.items.push_back([] {
        ItemSpec arc = File("a.sit");
        arc.archiveType = 2;
        arc.children = {File("x")};
        return arc;
    }());
    // The first round inserts into an empty list and the second into one with a volume in it,
    // since both must clean the root in the same way.
    for (bool listed : {false, true}) {
        SCOPED_TRACE(listed);
        if (listed) b.AddDisk(SimpleDisk("Listed", 9));
        disk.serial = listed ? 20 : 10;  // no clash
        VolumeHandle v = b.BuildDisk(disk);
        FileDirInfo root = Read(c, {v, kRootOffset});
        root.flags |= kFDExpanded | kFDSelected | kFDListed | kFDCustom;
        PutFileData({v, kRootOffset}, root, c->scratchRefNum);
        // The label list flag must go while the other bit stays, so the flags end up as 1.
        v->volumeFlags = kOnLabelListFlag | 1;
        const uint32_t count = c->volumeCount, files = c->totalFiles, archives = c->totalArchives;
        ASSERT_EQ(InsertDiskIntoList(c, v, true), 1);
        root = Read(c, {v, kRootOffset});
        EXPECT_FALSE(root.flags & (kFDExpanded | kFDSelected));
        EXPECT_TRUE(root.flags & kFDListed);
        EXPECT_TRUE(root.flags & kFDCustom);
        EXPECT_EQ(v->volumeFlags, 1u);
        EXPECT_TRUE(v->volumeState & kVolJustAdded);
        EXPECT_EQ(+c->volumeCount, count + 1);
        EXPECT_EQ(+c->totalFiles, files + 5);
        EXPECT_EQ(+c->totalArchives, archives + 1);
    }
}

TEST(DataMemList, GetNextSerialNumberFindsTheLowestFreeSerial) {
    struct Case {
        std::vector<uint32_t> serials;
        uint16_t startingSerial;
        uint32_t next;
    };
    // The search begins at the starting serial and takes the first free number, whatever order the
    // disks are in: 1, 2, 4 give 3. A start of 5 ignores the gap below it, and a start of 0 works
    // like 1.
    const Case cases[] = {
        {{}, 1, 1}, {{1, 2, 4}, 1, 3}, {{4, 2, 1}, 1, 3}, {{3, 4}, 3, 5}, {{1, 2}, 5, 5}, {{1, 2}, 0, 3},
        {{7}, 7, 8},
    };
    for (const Case& k : cases) {
        CatalogBuilder b;
        CatalogWindowInfo* c = b.info();
        c->startingSerial = k.startingSerial;
        for (uint32_t serial : k.serials) b.AddDisk(SimpleDisk("D", serial));
        EXPECT_EQ(GetNextSerialNumber(c), k.next) << "starting at " << k.startingSerial;
    }
}

TEST(DataMemList, ASerialClashIsSettledByTheUser) {
    struct Case {
        int16_t button;
        uint8_t result;
        bool inserted;
        uint32_t serial;
    };
    // Listed are 1, 2 and 4, so a serial of its own means 3. The result tells a caller with
    // several disks whether to go on, not whether this disk was inserted: button 3 gives 1
    // although the disk is dropped.
    const Case cases[] = {
        {1, 1, true, 3},   // a serial of its own
        {2, 0, false, 0},  // dropped, stop
        {3, 1, false, 0},  // dropped, go on
        {0, 1, true, 2},   // kept with the same serial
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.button);
        const int64_t inUse = tb::MemoryInUse();
        CatalogBuilder b;
        CatalogWindowInfo* c = b.info();
        c->volumeCompare = BySerial;
        for (uint32_t serial : {1u, 2u, 4u}) b.AddDisk(SimpleDisk("Listed " + std::to_string(serial), serial));
        // This is measured before the new disk is built, so after a dropped disk the figure must
        // be back at exactly this value.
        const int64_t listedInUse = tb::MemoryInUse();
        DiskSpec spec = SimpleDisk("Pasted", 2);
        spec.userName = "Pasted by its user name";
        VolumeHandle v = b.BuildDisk(spec);

        std::vector<std::string> texts;
        AlertRequest seen{};
        int alerts = 0;
        SetAlertAnswerer([&](const AlertRequest& r) {
            ++alerts;
            seen = r;
            texts.clear();
            // The texts are copied inside the callback because seen keeps just the pointers, which
            // need not be valid after the alert has returned.
            for (int i = 0; i < 3; ++i) texts.push_back(r.params[i] ? PText(r.params[i]) : "(none)");
            return k.button;
        });
        EXPECT_EQ(InsertDiskIntoList(c, v, true), k.result);

        EXPECT_EQ(alerts, 1);
        EXPECT_EQ(seen.number, 60);
        EXPECT_EQ(seen.type, kAlertNote);
        EXPECT_EQ(+seen.flags, 513);
        // The texts are the new disk's name, the name of the disk that already has the serial, and
        // the serial itself. The user name is shown, not "Pasted".
        EXPECT_EQ(texts, (std::vector<std::string>{"Pasted by its user name", "Listed 2", "2"}));
        const std::vector<VolumeHandle> list = ListOf(c);
        EXPECT_EQ(list.size(), k.inserted ? 4u : 3u);
        EXPECT_EQ(+c->volumeCount, list.size());
        if (k.inserted) {
            EXPECT_EQ(v->serial, k.serial);
            EXPECT_NE(std::find(list.begin(), list.end(), v), list.end());
        } else {
            EXPECT_EQ(tb::MemoryInUse(), listedInUse);  // the pasted volume is released
        }
        (void)inUse;
    }
}

TEST(DataMemList, WithoutCheckingSerialsNoAlertIsShown) {
    CatalogBuilder b;
    CatalogWindowInfo* c = b.info();
    c->volumeCompare = BySerial;
    b.AddDisk(SimpleDisk("Listed", 2));
    int alerts = 0;
    SetAlertAnswerer([&](const AlertRequest&) {
        ++alerts;
        return int16_t(1);
    });
    VolumeHandle v = b.BuildDisk(SimpleDisk("Same", 2));
    // Passing false skips the check, so two disks with serial 2 stand in the list, the new one in
    // front of its equal.
    EXPECT_EQ(InsertDiskIntoList(c, v, false), 1);
    EXPECT_EQ(alerts, 0);
    EXPECT_EQ(v->serial, 2u);
    EXPECT_EQ(c->volumeListHead, v);
}

// ---------------------------------------------------------------------------
// The 'extd' table

TEST(DataMemExtTable, ANewCatalogsTableNamesTheEightKindsBigEndian) {
    tb::Handle table = NewExtDataIDTable();
    ASSERT_NE(table, nullptr);
    // The head takes 2 bytes for the count and 4 for the entry size, and 8 entries of 40 follow: 6
    // + 320 = 326.
    ASSERT_EQ(tb::GetHandleSize(table), 326u);
    const uint8_t* p = table->bytes;
    EXPECT_EQ(tb::GetBE16(p), 8);
    EXPECT_EQ(tb::GetBE32(p + 2), 40u);
    struct Row {
        uint16_t id;
        const char* kind;
        const char* key;
    };
    const Row rows[] = {{1, "fcmt", "comment ext data name"},  {0, "vern", "version ext data name"},
                        {2, "inot", "item note ext data name"}, {3, "vlas", "volume alias ext data name"},
                        {4, "name", "long name ext data name"}, {5, "uvol", "user volume ext data name"},
                        {6, "vl9p", "volume path ext data name"}, {7, "utf8", "unicode name ext data name"}};
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(rows[i].kind);
        // Entries start after the 6 bytes of the head, so entry 2 begins at 6 + 80 = 86. Within an
        // entry the id is at 0, the kind at 2 and the name at 8.
        const uint8_t* e = p + 6 + 40 * i;
        EXPECT_EQ(tb::GetBE16(e), rows[i].id);
        // Both sides are read as big-endian numbers, which compares the four letters in the order
        // they are stored in on any machine.
        EXPECT_EQ(tb::GetBE32(e + 2), tb::GetBE32(reinterpret_cast<const uint8_t*>(rows[i].kind)));
        EXPECT_EQ(tb::GetBE16(e + 6), 0);
        Str255 expected;
        UGetLocalizedPString(rows[i].key, expected);
        EXPECT_NE(expected[0], 0) << "missing text for " << rows[i].key;
        EXPECT_LE(e[8], 31);
        // A localized name longer than 31 characters is cut, so the comparison cuts the expected
        // text in the same way.
        EXPECT_EQ(PText(e + 8), PText(expected).substr(0, 31));
    }
    tb::DisposeHandle(table);
}

// ---------------------------------------------------------------------------
// Damaged ext data (as a damaged catalog could leave it) reads as no data

TEST(DataMemExtMalformed, DamagedBlocksReadAsNoDataAndAreReplacedOnWrite) {
    struct Case {
        const char* what;
        // A damage function changes either the stored bytes or the record's offset. It gets the
        // record by reference, and the loop writes it back afterwards.
        void (*damage)(VolumeHandle v, FileDirInfo& rec);
    };
    const Case cases[] = {
        {"offset past the area", [](VolumeHandle v, FileDirInfo& rec) { rec.extOffset = uint32_t(v->extData->size + 10); }},
        {"offset at the last byte", [](VolumeHandle v, FileDirInfo& rec) { rec.extOffset = uint32_t(v->extData->size - 1); }},
        {"block longer than the area",
         [](VolumeHandle v, FileDirInfo& rec) {
             // The block claims 65535 bytes, far more than the area holds, so its length must be
             // checked against the area before any entry is read.
             ExtDataBlock header{0xFFFF, 1};
             std::memcpy(v->extData->bytes + rec.extOffset, &header, sizeof header);
         }},
        {"block shorter than its header",
         [](VolumeHandle v, FileDirInfo& rec) {
             // A length of 2 is less than the 4 bytes of the block header itself.
             ExtDataBlock header{2, 1};
             std::memcpy(v->extData->bytes + rec.extOffset, &header, sizeof header);
         }},
        {"entry longer than the block",
         [](VolumeHandle v, FileDirInfo& rec) {
             ExtDataEntry entry{0x7FFF, 2};
             std::memcpy(v->extData->bytes + rec.extOffset + sizeof(ExtDataBlock), &entry, sizeof entry);
         }},
        {"more entries than the block holds",
         [](VolumeHandle v, FileDirInfo& rec) {
             ExtDataBlock header;
             std::memcpy(&header, v->extData->bytes + rec.extOffset, sizeof header);
             // There is one real entry but 50 are announced, so a reader has to stop at the end of
             // the block and not trust the count.
             header.entryCount = 50;
             std::memcpy(v->extData->bytes + rec.extOffset, &header, sizeof header);
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        CatalogBuilder b;
        CatalogWindowInfo* c = b.info();
        VolumeHandle v = b.AddDisk(SimpleDisk("Disk"));
        const DataPtr e = FindItem(c, v, "e");
        Put(c, e, c->commentExtID, "comment");  // the note, if found, would come after it
        FileDirInfo rec = Read(c, e);
        k.damage(v, rec);
        // The write-back matters for the cases that damage the offset, since these change the
        // record copy alone.
        PutFileData(e, rec, c->scratchRefNum);
        EXPECT_FALSE(GetEntry(c, e, c->noteExtID).found);

        Put(c, e, c->noteExtID, "fresh");
        const Entry entry = GetEntry(c, e, c->noteExtID);
        ASSERT_TRUE(entry.found);
        EXPECT_EQ(std::string(entry.data.begin(), entry.data.end()), "fresh");
        // The new block ends exactly where the area ends, so the note went into a fresh block and
        // not over the damaged one, whose length cannot be relied on.
        EXPECT_EQ(+Read(c, e).extOffset + ViewBlock(v, Read(c, e).extOffset).blockLength, v->extData->size);
    }
}
