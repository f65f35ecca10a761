// Custom lists over catalogued copies of a disk: which children are listed,
// in what order, finding and removing entries, memory running out, and a
// damaged sibling chain.
#include "Sources/Scanning/updater_customList.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Toolbox/Memory.h"
#include "tests/support/CatalogBuilder.h"

using namespace qvtest;

namespace {

// Above 2,147,483,647, the largest signed 32-bit value, so these dates come out right only where
// creation dates are handled as unsigned.
constexpr uint32_t kBaseDate = 3'000'000'000u;

// The length goes in the first byte, so a name may have at most 255 bytes; 256 would store a
// length of 0. Callers keep the vector in a local because the pointer from data() dies with it.
std::vector<uint8_t> PStr(const std::string& s) {
    std::vector<uint8_t> p(s.size() + 1);
    p[0] = uint8_t(s.size());
    std::copy(s.begin(), s.end(), p.begin() + 1);
    return p;
}

// Tests fill volume_, boxPtr_ and boxRecord_ first, through BuildBox or by hand, since the list is
// built from the folder's position and its record together.
class CustomListTest : public ::testing::Test {
protected:
    // A folder "box" of `children` files; every file whose index passes
    // `custom` carries kFDCustom. File i is "item i", created kBaseDate + i.
    void BuildBox(int children, bool (*custom)(int)) {
        ItemSpec box = Folder("box");
        for (int i = 0; i < children; i++) {
            ItemSpec f = File("item " + std::to_string(i), 10);
            f.created = kBaseDate + uint32_t(i);
            if (custom(i)) f.flags = kFDCustom;
            box.children.push_back(f);
        }
        // Shares its date with "item 0", so only the name tells those two apart. It joins the box
        // only if withLongName_ was set before BuildBox ran.
        ItemSpec longName = File(std::string(40, 'L'), 1);
        longName.created = kBaseDate;
        longName.flags = kFDCustom;
        if (withLongName_) box.children.push_back(longName);
        DiskSpec disk;
        disk.name = "Old Copy";
        disk.items = {box, File("loose", 1)};
        volume_ = catalog_.AddDisk(disk);
        boxPtr_ = FindItem(catalog_.info(), volume_, "box");
        GetFileData(boxPtr_, boxRecord_, 0);
    }
    // Back to 16 GiB after each test, even one that an ASSERT ended early, so a lowered budget
    // can't starve the next test. The shift needs 64 bits.
    void TearDown() override { tb::SetMemoryBudget(int64_t(1) << 34); }

    CatalogBuilder catalog_;
    VolumeHandle volume_ = nullptr;
    DataPtr boxPtr_;
    FileDirInfo boxRecord_{};
    bool withLongName_ = false;
};

TEST_F(CustomListTest, ListsTheChildrenThatCarryUserDataInSiblingOrder) {
    // Items 0 to 24 qualify and 25 to 29 don't. 25 entries are more than the first 20 a list has
    // room for, so this also covers growth.
    BuildBox(30, [](int i) { return i < 25; });
    CustomList list = UpdBuildCustomList(catalog_.info(), boxPtr_, boxRecord_);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(CustomListCount(list), 25u);
    // Trimmed to its entries.
    EXPECT_EQ(tb::GetHandleSize(list), 25 * sizeof(CustomListEntry));
    // Points into the list's own block, so it is read only here, before the finds below start
    // removing entries.
    auto* entries = reinterpret_cast<const CustomListEntry*>(list->bytes);
    for (uint32_t i = 0; i < 25; i++) {
        EXPECT_EQ(ItemName(catalog_.info(), entries[i].item), "item " + std::to_string(i));
        FileDirInfo r;
        GetFileData(entries[i].item, r, 0);
        EXPECT_EQ(std::memcmp(&r, &entries[i].record, sizeof(r)), 0);
    }

    // All 25 are found, each once; the last one found disposes of the list.
    for (int i = 24; i >= 0; i--) {
        DataPtr item;
        FileDirInfo record;
        // Upper case against the catalogued "item N": the match ignores case.
        auto name = PStr("ITEM " + std::to_string(i));
        ASSERT_TRUE(UpdFindInCustomList(list, kBaseDate + uint32_t(i), name.data(), catalog_.info(), item, record))
            << i;
        EXPECT_EQ(+record.created, kBaseDate + uint32_t(i));
        EXPECT_TRUE(DataEqual(item, FindItem(catalog_.info(), volume_, "box/item " + std::to_string(i))));
        // A match takes its entry out, so the same search now fails. In the last round, i = 0, the
        // list is already null and the search must cope with that.
        EXPECT_FALSE(UpdFindInCustomList(list, kBaseDate + uint32_t(i), name.data(), catalog_.info(), item, record));
        if (i > 0) {
            // Searching from the end leaves items 0 to i - 1: after "item 24" is found, 24 entries
            // remain.
            EXPECT_EQ(CustomListCount(list), uint32_t(i));
        }
    }
    EXPECT_EQ(list, nullptr);
}

TEST_F(CustomListTest, FindNeedsTheCreationDateAndTheFullName) {
    withLongName_ = true;
    BuildBox(3, [](int) { return true; });
    CustomList list = UpdBuildCustomList(catalog_.info(), boxPtr_, boxRecord_);
    ASSERT_EQ(CustomListCount(list), 4u);
    DataPtr item;
    FileDirInfo record;
    auto wrongDate = PStr("item 1");
    // Name and date both occur in the list, but in different entries: kBaseDate + 2 belongs to
    // "item 2".
    EXPECT_FALSE(UpdFindInCustomList(list, kBaseDate + 2, wrongDate.data(), catalog_.info(), item, record));
    // "item 1" has this date and is a prefix of the name sought, so the lengths must agree too.
    auto wrongName = PStr("item 10");
    EXPECT_FALSE(UpdFindInCustomList(list, kBaseDate + 1, wrongName.data(), catalog_.info(), item, record));
    // The 31 characters the record holds are not the name.
    auto cut = PStr(std::string(31, 'L'));
    EXPECT_FALSE(UpdFindInCustomList(list, kBaseDate, cut.data(), catalog_.info(), item, record));
    auto whole = PStr(std::string(40, 'l'));
    ASSERT_TRUE(UpdFindInCustomList(list, kBaseDate, whole.data(), catalog_.info(), item, record));
    EXPECT_EQ(ItemName(catalog_.info(), item), std::string(40, 'L'));
    // Of the four entries only the matched one is gone; the three failed searches removed nothing.
    // Entries remain, so the list has to be disposed of by hand.
    EXPECT_EQ(CustomListCount(list), 3u);
    UpdCleanUpCustomList(list);
}

TEST_F(CustomListTest, NamesAlikeInMacRomanAreToldApartByTheirUTF8Names) {
    const std::string photo = "\xE5\x86\x99\xE7\x9C\x9F", photoOld = "\xE5\x86\x99\xE7\x9C\x9E";
    ItemSpec box = Folder("box");
    for (const std::string& name : {photoOld, photo, std::string("\xEB\xB3\xB4")}) {
        ItemSpec f = name.size() == 3 ? File("?", 1) : NamedUTF8(File("", 1), name);  // the last as an old catalog has it
        // One date for all three, which leaves the decision to the names.
        f.created = kBaseDate;
        f.flags = kFDCustom;
        box.children.push_back(f);
    }
    DiskSpec disk;
    disk.items = {box};
    volume_ = catalog_.AddDisk(disk);
    boxPtr_ = FindItem(catalog_.info(), volume_, "box");
    GetFileData(boxPtr_, boxRecord_, 0);
    CustomList list = UpdBuildCustomList(catalog_.info(), boxPtr_, boxRecord_);
    ASSERT_EQ(CustomListCount(list), 3u);

    DataPtr item;
    FileDirInfo record;
    auto mac = PStr("??");
    ASSERT_TRUE(UpdFindInCustomList(list, kBaseDate, mac.data(), catalog_.info(), item, record, photo));
    EXPECT_EQ(ItemNameUTF8(catalog_.info(), item), photo);
    EXPECT_FALSE(UpdFindInCustomList(list, kBaseDate, mac.data(), catalog_.info(), item, record, photo));
    // A Mac Roman name of its own never matches a kept UTF-8 name.
    EXPECT_FALSE(UpdFindInCustomList(list, kBaseDate, mac.data(), catalog_.info(), item, record));
    ASSERT_TRUE(UpdFindInCustomList(list, kBaseDate, mac.data(), catalog_.info(), item, record, photoOld));
    EXPECT_EQ(ItemNameUTF8(catalog_.info(), item), photoOld);
    // An item catalogued before UTF-8 names were kept matches by Mac Roman.
    auto one = PStr("?");
    // This takes the last entry, which disposes of the list, so no clean-up call follows.
    ASSERT_TRUE(UpdFindInCustomList(list, kBaseDate, one.data(), catalog_.info(), item, record, "\xEB\xB3\xB4"));
    EXPECT_EQ(list, nullptr);
}

TEST_F(CustomListTest, NoListWithoutUserDataBelow) {
    BuildBox(5, [](int) { return false; });
    EXPECT_EQ(UpdBuildCustomList(catalog_.info(), boxPtr_, boxRecord_), nullptr);
    // A file has no children at all.
    DataPtr loose = FindItem(catalog_.info(), volume_, "loose");
    FileDirInfo r;
    GetFileData(loose, r, 0);
    EXPECT_EQ(UpdBuildCustomList(catalog_.info(), loose, r), nullptr);
    // A variable rather than a plain nullptr, because the find can set the caller's list to null.
    CustomList none = nullptr;
    DataPtr item;
    auto name = PStr("loose");
    EXPECT_FALSE(UpdFindInCustomList(none, 0, name.data(), catalog_.info(), item, r));
    UpdCleanUpCustomList(nullptr);
}

TEST_F(CustomListTest, MemoryRunningOutCarriesNothingOver) {
    // 40 entries can't fit in the first 20, so the build has to grow the list.
    BuildBox(40, [](int) { return true; });
    struct Case {
        int64_t headroom;
        const char* what;
    };
    // No room for the first 20 entries; room for them but not for growth.
    for (const Case& c : {Case{64, "creation"}, Case{int64_t(25 * sizeof(CustomListEntry)), "growth"}}) {
        SCOPED_TRACE(c.what);
        // Measured after the catalog is built, so the headroom is all that the list itself can
        // use.
        const int64_t inUse = tb::MemoryInUse();
        tb::SetMemoryBudget(inUse + c.headroom);
        // A failed growth gives null as well, not a list of the entries gathered so far.
        EXPECT_EQ(UpdBuildCustomList(catalog_.info(), boxPtr_, boxRecord_), nullptr);
        EXPECT_EQ(tb::MemoryInUse(), inUse);  // nothing left behind
    }
    tb::SetMemoryBudget(int64_t(1) << 34);
    // The same build succeeds once memory is back, so the failures left the catalog usable.
    CustomList list = UpdBuildCustomList(catalog_.info(), boxPtr_, boxRecord_);
    EXPECT_EQ(CustomListCount(list), 40u);
    UpdCleanUpCustomList(list);
}

TEST_F(CustomListTest, MalformedSiblingLoopEnds) {
    BuildBox(4, [](int) { return true; });
    // The last child points back at the first.
    DataPtr last = FindItem(catalog_.info(), volume_, "box/item 3");
    FileDirInfo r;
    GetFileData(last, r, 0);
    // The chain now runs 0, 1, 2, 3, 0 and so on, with no end of its own.
    r.nextSibling = boxRecord_.firstChild;
    PutFileData(last, r, 0);
    CustomList list = UpdBuildCustomList(catalog_.info(), boxPtr_, boxRecord_);
    ASSERT_NE(list, nullptr);
    // Only an upper bound: children may be listed more than once before the walk stops, but never
    // more entries than the volume has records.
    EXPECT_LE(CustomListCount(list), VolumeRecordCount(volume_));
    UpdCleanUpCustomList(list);

    // A chain that leaves the item area ends there.
    r.nextSibling = VolumeLengthForRecords(VolumeRecordCount(volume_)) + 7;
    PutFileData(last, r, 0);
    list = UpdBuildCustomList(catalog_.info(), boxPtr_, boxRecord_);
    // "item 3" is still counted, since its own record is sound and only the link after it leads
    // nowhere.
    EXPECT_EQ(CustomListCount(list), 4u);
    UpdCleanUpCustomList(list);
}

}  // namespace
