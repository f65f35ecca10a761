// The filter name dialog, the option dialogs and the automatic filter,
// driven as a user would.
#include "Sources/SearchDialogs/filterOptionDialogs.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Sources/Palvek/filing_prefs.h"
#include "Sources/SearchDialogs/filterDialogs.h"
#include "Sources/Searching/searching.h"
#include "Toolbox/Dialogs.h"
#include "Toolbox/MacTypes.h"
#include "tests/support/AppFixture.h"
#include "tests/support/AppHarness.h"
#include "tests/support/CatalogBuilder.h"
#include "tests/support/DialogRun.h"
#include "tests/support/FilterBuilder.h"
#include "tests/support/PrivatePreferences.h"

using namespace qvtest;

namespace {

// The optional delays the preferences object until the base set-up has run, and reset destroys it
// before the base tear-down. As a plain member it would be constructed before SetUp and outlive
// TearDown.
class FilterOptionDialogs : public AppWindowsTest {
protected:
    void SetUp() override {
        AppWindowsTest::SetUp();
        prefs_.emplace();
    }
    void TearDown() override {
        prefs_.reset();
        AppWindowsTest::TearDown();
    }

private:
    std::optional<PrivatePreferences> prefs_;
};

// Reads a Pascal string: the byte at p[0] is the length and the characters start at p + 1, so no
// terminating zero is needed.
std::string NameOf(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

// Writes the length byte and then the characters. The text must fit the 31 characters of a Str31,
// and bytes after the text keep whatever they held.
void SetName(tb::Str31 name, const std::string& text) {
    name[0] = uint8_t(text.size());
    for (size_t i = 0; i < text.size(); ++i) name[i + 1] = uint8_t(text[i]);
}

TEST_F(FilterOptionDialogs, FilterNameIsCutColonsBecomeHyphensAndEmptyIsRefused) {
    // Item 4 is the name field, item 1 accepts and item 2 cancels. On a cancel the caller's name
    // must come back as it went in, even after typing.
    struct Case {
        const char* start;
        std::vector<DialogAction> actions;
        bool ok;
        const char* name;
    };
    const std::string forty(40, 'x');
    // The field is emptied first, then forty separate key presses follow, so the limit is met
    // while typing. A Str31 has room for 31 characters, and the expected name is cut to fit.
    std::vector<DialogAction> typeForty{Text(4, "")};
    for (char c : forty) typeForty.push_back(Key(uint32_t(c)));
    typeForty.push_back(Click(1));
    const Case cases[] = {
        {"Old", {ExpectText(4, "Old"), Text(4, "Disks: 2024"), Click(1)}, true, "Disks- 2024"},
        {"", std::move(typeForty), true, "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"},
        // OK on an empty field does nothing; the dialog stays until a name comes.
        {"Keep", {Text(4, ""), Click(1), ExpectText(4, ""), Text(4, "New"), Click(1)}, true, "New"},
        {"Keep", {Text(4, "Other"), Click(2)}, false, "Keep"},
        {"Caf\x8e", {ExpectText(4, "Caf\xc3\xa9"), Click(1)}, true, "Caf\x8e"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        tb::Str31 name;
        SetName(name, k.start);
        // Comparing the count of finished actions with this number shows that the dialog did not
        // close early. If OK on the empty field closed it, the third case would end after two of
        // its five steps.
        const size_t steps = k.actions.size();
        DialogRun run(k.actions);
        EXPECT_EQ(DoNewParmDialog(nullptr, nullptr, name), k.ok);
        EXPECT_EQ(run.done(), steps);
        EXPECT_EQ(NameOf(name), k.name);
    }
}

// ---------------------------------------------------------------------------
// The option dialogs

TEST_F(FilterOptionDialogs, OKStoresTheBoxesAndKeepsTheLowBits) {
    struct Case {
        const char* what;
        uint32_t start;
        std::vector<DialogAction> actions;
        bool ok;
        uint32_t options;
    };
    // The start value 0x81900ABC has four bits set above its low twelve, and each of these four
    // clicks turns one off. What remains is 0xABC, which belongs to no box and has to survive.
    std::vector<DialogAction> uncheckDefaults;
    for (int16_t item : {5, 12, 13, 16}) uncheckDefaults.push_back(Click(item));
    uncheckDefaults.push_back(Click(1));
    const Case cases[] = {
        {"every box off", 0x81900ABC, uncheckDefaults, true, 0x00000ABC},
        {"size and version on", 0x81900000, {Click(6), Click(23), Click(1)}, true,
         0x81900000 | CriteriaOptionBit(6) | CriteriaOptionBit(23)},
        {"cancel", 0x81900000, {Click(6), Click(2)}, false, 0x81900000},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // A copy is passed because the dialog writes through the reference. In the cancel case box
        // 6 has been clicked, yet the word must still equal the start value.
        uint32_t options = k.start;
        uint8_t save = 0;
        DialogRun run(k.actions);
        EXPECT_EQ(DoGenericCriteriaDialog(nullptr, nullptr, 152, options, save), k.ok);
        EXPECT_EQ(options, k.options);
        EXPECT_EQ(save, 0);
    }
}

TEST_F(FilterOptionDialogs, TheRadioPairChoosesKeepOrSave) {
    // Items 25 and 26 exclude each other: 26 stands for a saved value of 1 and 25 for 0. The last
    // two cases click the button that is already on, which must not switch it off.
    struct Case {
        uint8_t start;
        int16_t click;
        uint8_t saved;
    } cases[] = {{0, 26, 1}, {1, 25, 0}, {0, 25, 0}, {1, 26, 1}};
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.start) + " click " + std::to_string(k.click));
        uint32_t options = 0x81900000;
        uint8_t save = k.start;
        DialogRun run({Expect([&](tb::DialogRef d) {
                           EXPECT_EQ(tb::GetDialogItemValue(d, 26), k.start);
                           EXPECT_EQ(tb::GetDialogItemValue(d, 25), 1 - k.start);
                           // Boxes 5 and 6 show that the option word has reached the dialog: in
                           // 0x81900000 the bit for 5 is set and the bit for 6 is clear.
                           EXPECT_EQ(tb::GetDialogItemValue(d, 5), 1);
                           EXPECT_EQ(tb::GetDialogItemValue(d, 6), 0);
                       }),
                       Click(k.click), Click(1)});
        EXPECT_TRUE(DoGenericCriteriaDialog(nullptr, nullptr, 150, options, save));
        EXPECT_EQ(save, k.saved);
    }
}

TEST_F(FilterOptionDialogs, TheOptionCommandsChangeTheirOwnWord) {
    // These are globals of the program, so the values found here are put back at the end.
    // Otherwise later tests would start from changed options.
    const uint32_t autoBefore = gAutoFilterFlags, dupBefore = gDupFileFlags;
    const uint8_t saveBefore = gSaveAutoFilter;
    {
        // A click flips a box whatever its state, hence the exclusive-or in the checks below. The
        // radio button is picked from the current value so that the click changes it: 25 when the
        // flag is set, 26 when it is clear.
        DialogRun run({Click(6), Click(saveBefore ? 25 : 26), Click(1)});
        DoAutoFilterOptionsDialog(nullptr, nullptr);
    }
    EXPECT_EQ(gAutoFilterFlags, autoBefore ^ CriteriaOptionBit(6));
    EXPECT_EQ(gSaveAutoFilter, uint8_t(!saveBefore));
    EXPECT_EQ(gDupFileFlags, dupBefore);
    {
        DialogRun run({Click(5), Click(1)});
        DoDuplicateFileOptionsDialog(nullptr, nullptr);
    }
    EXPECT_EQ(gDupFileFlags, dupBefore ^ CriteriaOptionBit(5));
    gAutoFilterFlags = autoBefore;
    gDupFileFlags = dupBefore;
    gSaveAutoFilter = saveBefore;
}

// ---------------------------------------------------------------------------
// The automatic filter

// A chain as "criterion op value text" rows.
std::vector<std::string> Rows(ParmHandle chain) {
    std::vector<std::string> rows;
    for (ParmHandle p = chain; p; p = Parm(p).next) {
        const SearchParm& q = Parm(p);
        rows.push_back(std::to_string(q.criterion) + " " + std::to_string(q.op) + " " + std::to_string(q.value) + " " +
                       NameOf(q.text));
        // The connector joins a criterion to the one after it, so it is checked just where a next
        // one exists.
        if (Parm(p).next) {
            EXPECT_EQ(q.connector, kConnectAnd);
        }
    }
    return rows;
}

class AutoFilter : public FilterOptionDialogs {
protected:
    // With no disk given, the first volume of the window is used. An empty path names the disk
    // itself.
    std::vector<std::string> Made(const std::string& path, uint32_t options, VolumeHandle disk = nullptr) {
        Filter chain(AutoFilterMaker(b.info(), Ref(path, disk), Record(path, disk), options));
        return Rows(chain);
    }
    DataPtr Ref(const std::string& path, VolumeHandle disk = nullptr) {
        return FindItem(b.info(), disk ? disk : b.info()->volumeListHead, path);
    }
    FileDirInfo Record(const std::string& path, VolumeHandle disk = nullptr) {
        FileDirInfo r;
        GetFileData(Ref(path, disk), r, b.info()->scratchRefNum);
        return r;
    }
    CatalogBuilder b;
};

// Four option bits are on here. For an ordinary file they yield four rows: name, type, creator and
// kind.
constexpr uint32_t kDefaultAutoFlags = 0x81900000;

// Type and creator values are the four characters read as one big-endian number: TEXT is
// 0x54455854, or 1413830740.
TEST_F(AutoFilter, DefaultOptionsDescribeFilesFoldersAndDisks) {
    ItemSpec alias = File("shortcut", 10);
    alias.flags = kFDAlias;
    alias.type = tb::FourCC("fdrp");
    alias.creator = tb::FourCC("MACS");
    // With type and creator both zero, those two rows are left out and just name and kind remain,
    // as for a folder.
    ItemSpec noType = File("raw", 1);
    noType.type = 0;
    noType.creator = 0;
    DiskSpec disk = Disk("Backup", 1, {File("notes.txt", 100), Folder("Docs"), alias, noType});
    b.AddDisk(disk);
    struct Case {
        const char* path;
        std::vector<std::string> rows;
    } cases[] = {
        {"notes.txt", {"1 2 0 notes.txt", "5 1 1413830740 TEXT", "6 1 1953790068 ttxt", "9 1 8 "}},
        {"Docs", {"1 2 0 Docs", "9 1 6 "}},
        {"", {"1 2 0 Backup", "9 1 5 "}},
        {"shortcut", {"1 2 0 shortcut", "5 1 1717858928 fdrp", "6 1 1296122707 MACS", "9 1 3 "}},
        {"raw", {"1 2 0 raw", "9 1 8 "}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.path);
        EXPECT_EQ(Made(k.path, kDefaultAutoFlags), k.rows);
    }
}

// Exactly half a KB rounds down and one byte more rounds up: 3584 bytes are 3.5 KB and give 3,
// while 3585 give 4.
TEST_F(AutoFilter, SizesInKBRoundAboveHalfAndSaturate) {
    DiskSpec big = Disk("Big", 2, {});
    // 8 TiB is 2^33 KB, twice what 32 bits can count, so the value stops at 4294967295 instead of
    // wrapping to 0.
    big.capacity = 8ull << 40;  // 8 TiB, nothing free
    big.freeBytes = 0;
    b.AddDisk(Disk("Small", 1, {File("a", 3584), File("b", 3585), File("c", 1536), File("d", 1537)}));
    VolumeHandle bigDisk = b.AddDisk(big);
    const uint32_t size = CriteriaOptionBit(kOptionSize);
    EXPECT_EQ(Made("a", size), std::vector<std::string>{"2 1 3 3"});
    EXPECT_EQ(Made("b", size), std::vector<std::string>{"2 1 4 4"});
    EXPECT_EQ(Made("c", size), std::vector<std::string>{"2 1 1 1"});
    EXPECT_EQ(Made("d", size), std::vector<std::string>{"2 1 2 2"});
    EXPECT_EQ(Made("", size, bigDisk), std::vector<std::string>{"2 1 4294967295 4294967295"});
    // The saturated filter still finds the disk it was made from.
    Filter chain(AutoFilterMaker(b.info(), Ref("", bigDisk), Record("", bigDisk), size));
    ResolveFilter(chain);
    EXPECT_TRUE(EvaluateFilter(b.info(), chain, Ref("", bigDisk), Record("", bigDisk)));
}

TEST_F(AutoFilter, OptionsThatDoNotApplyMakeNothing) {
    ItemSpec hidden = File("hidden", 1);
    hidden.flags = kFDInvisible;
    b.AddDisk(Disk("Disk", 1, {File("plain", 1), hidden, Folder("f")}));
    const uint32_t visible = CriteriaOptionBit(kOptionVisible);
    // Both files get the same criterion and value. The operator tells them apart: 1 for the
    // invisible file, 2 for the visible one.
    EXPECT_EQ(Made("hidden", visible), std::vector<std::string>{"9 1 2 "});
    EXPECT_EQ(Made("plain", visible), std::vector<std::string>{"9 2 2 "});
    EXPECT_TRUE(Made("", visible).empty()) << "a disk has no visibility";
    const uint32_t diskOnly = CriteriaOptionBit(kOptionScanDate) | CriteriaOptionBit(kOptionLabelDate) |
                              CriteriaOptionBit(kOptionFreeSpace);
    const uint32_t extras = CriteriaOptionBit(kOptionItemNote) | CriteriaOptionBit(kOptionVersion) |
                            CriteriaOptionBit(kOptionComment);
    // Scan date, label date and free space belong to disks, and this file was given no note,
    // version or comment, so six options together add no row.
    EXPECT_TRUE(Made("plain", diskOnly | extras).empty());
    EXPECT_TRUE(Made("f", CriteriaOptionBit(kOptionType) | CriteriaOptionBit(kOptionCreator)).empty());
    // An empty folder still gets its row, with a count of 0: zero items is a value here, not a
    // missing one.
    EXPECT_EQ(Made("f", CriteriaOptionBit(kOptionItemsInFolder)), std::vector<std::string>{"12 1 0 0"});
    EXPECT_TRUE(Made("plain", 0x00000FFF).empty()) << "bits below the options make nothing";
}

// Every option the item has, resolved: the filter passes its item and not
// the other items of the catalog.
TEST_F(AutoFilter, EveryOptionTogetherFindsTheItemItWasMadeFrom) {
    ItemSpec file = File("Report 2024.pdf", 150'000);
    file.type = tb::FourCC("PDF ");
    file.creator = tb::FourCC("CARO");
    file.created = 3'000'000'000u + 4000;
    file.modified = 3'100'000'000u + 50;
    file.note = "Quarterly";
    file.comment = "from the office";
    file.version = 0x01208000;
    file.flags = kFDLocked | (3 << 7);
    // The twin has the same name, size, dates, codes and comment as the file and differs in its
    // note and its folder. A filter that lost the note could let both pass.
    ItemSpec twin = file;
    twin.note = "Yearly";
    ItemSpec zip = File("old.zip", 4000);
    zip.archiveType = 9;
    zip.children = {File("inside.txt", 10)};
    DiskSpec disk = Disk("Archive disk", 1, {Folder("Docs", {file, Folder("empty")}), Folder("Other", {twin}), zip});
    disk.scanDate = 3'200'000'000u + 777;
    disk.freeBytes = 123'456'789;
    b.AddDisk(disk);
    for (const char* path : {"Docs/Report 2024.pdf", "Docs", "Docs/empty", "old.zip", "old.zip/inside.txt", ""}) {
        SCOPED_TRACE(path);
        // This mask sets every bit above the low twelve, so each option that applies to the item
        // contributes a row.
        Filter chain(AutoFilterMaker(b.info(), Ref(path), Record(path), 0xFFFFF000));
        ASSERT_NE(chain.get(), nullptr);
        // Resolving gives each criterion its test function, and it has to come before the
        // evaluation below.
        ResolveFilter(chain);
        for (ParmHandle p = chain; p; p = Parm(p).next) EXPECT_NE(Parm(p).test, nullptr) << Parm(p).criterion;
        const std::vector<DataPtr> all = [&] {
            // Records lie one after another from kRootOffset, each kRecordSize long, so the index
            // alone reaches every item of the volume without walking folders.
            std::vector<DataPtr> refs;
            VolumeHandle v = b.info()->volumeListHead;
            for (uint32_t i = 0; i < VolumeRecordCount(v); ++i) refs.push_back({v, kRootOffset + i * kRecordSize});
            return refs;
        }();
        for (const DataPtr& ref : all) {
            FileDirInfo r;
            GetFileData(ref, r, b.info()->scratchRefNum);
            // One comparison covers both directions: the result must be true for the record the
            // filter was made from and false for all others.
            EXPECT_EQ(EvaluateFilter(b.info(), chain, ref, r), DataEqual(ref, Ref(path))) << ItemName(b.info(), ref);
        }
    }
}

// A day has 86400 seconds, so day 1 at second 86399 is 172799 and must become 86400. Day 40000
// gives 3456000000, which fits an unsigned 32-bit number but not a signed one.
TEST(PurifyDate, TheSameDayAtMidnight) {
    for (uint32_t day : {0u, 1u, 40000u}) {
        for (uint32_t second : {0u, 1u, 43200u, 86399u}) {
            uint32_t t = day * 86400 + second;
            PurifyDate(t);
            EXPECT_EQ(t, day * 86400);
        }
    }
}

}  // namespace
