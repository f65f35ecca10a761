// The application's dialogs, loaded from their resources and driven as a
// user would: clicks and texts between the rounds of the modal loop.
#include "Sources/Dialogs/dialogs_app.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "Sources/Dialogs/dialogs.h"
#include "Sources/Interface/selection.h"
#include "Sources/Palvek/dataMem_undo.h"
#include "Sources/Palvek/filing_prefs.h"
#include "Sources/Scanning/scanner_progress.h"
#include "Toolbox/Dialogs.h"
#include "Toolbox/Navigation.h"
#include "tests/support/CatalogBuilder.h"
#include "tests/support/DialogRun.h"
#include "tests/support/ListedVolumes.h"
#include "tests/support/TempDir.h"

using namespace qvtest;

namespace {

using Action = DialogAction;

// The record shows exactly `kinds`, in this order, with their stored widths.
void ShowOnly(CatalogWindowInfo* c, const std::vector<int16_t>& kinds) {
    // Every slot is cleared first, so those past the end of `kinds` stay out of use and ShownKinds
    // skips them.
    for (auto& col : c->columns) col = ColumnHeader{};
    // Frames start at 5 with 10 between them: a first column 100 wide spans 5 to 105 and the next
    // one starts at 115. The columns test checks the dialog's result against the same rule.
    int16_t left = 5;
    for (size_t s = 0; s < kinds.size(); ++s) {
        ColumnHeader& col = c->columns[s];
        col.inUse = 1;
        col.kind = kinds[s];
        col.headerNumber = int16_t(kinds[s] + 1);
        col.width = c->columnWidths[kinds[s]];
        col.frame = tb::Rect{1, left, 16, int16_t(left + col.width)};
        left = int16_t(col.frame.right + 10);
    }
    // Called last, once the slots hold their final kinds and frames.
    SetupHeaderPtrs(c);
}

// Reads the slots from first to last, so a comparison with the result checks the order of the
// columns as well as which ones are shown.
std::vector<int16_t> ShownKinds(CatalogWindowInfo* c) {
    std::vector<int16_t> kinds;
    for (const auto& col : c->columns)
        if (col.inUse) kinds.push_back(col.kind);
    return kinds;
}

}  // namespace

// Each case gets a fresh catalog, clicks the boxes and ends with OK (1) or Cancel (2). The slots,
// the reverse lookup from kind to slot, the widths and the frames must then all agree.
TEST(ColumnsDialog, CheckingAndUncheckingPlacesColumnsAndKeepsWidths) {
    struct Case {
        const char* what;
        std::vector<int16_t> before;
        std::vector<int16_t> clicks;  // kinds whose boxes are clicked
        int16_t button;
        std::vector<int16_t> after;
    };
    // From {0, 1, 6}, ticking kind 2 puts it between 1 and 6 and moves 6 one slot on. Kind 17
    // lands after 6, and clearing kind 1 moves 2 and 6 one slot back.
    const std::vector<Case> cases = {
        {"kind goes to its own slot", {0, 1, 6}, {2}, 1, {0, 1, 2, 6}},
        {"kind 17 goes fifth", {0, 1, 2, 6}, {17}, 1, {0, 1, 2, 6, 17}},
        {"a middle column closes its gap", {0, 1, 2, 6}, {1}, 1, {0, 2, 6}},
        {"the last checked box stays checked", {3}, {3}, 1, {3}},
        {"Cancel changes nothing", {0, 1, 2, 6}, {1, 17}, 2, {0, 1, 2, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CatalogBuilder catalog;
        CatalogWindowInfo* info = catalog.info();
        // An unusual width for kind 6 shows whether the dialog keeps the stored widths when it
        // lays the columns out again. It has to be set before ShowOnly, which copies it into the
        // column.
        info->columnWidths[6] = 123;
        ShowOnly(info, c.before);
        info->savedState = 1;
        std::vector<Action> actions;
        // The box of a kind is dialog item kind + 4, so kind 17 is item 21.
        for (int16_t kind : c.clicks) actions.push_back(Click(int16_t(kind + 4)));
        actions.push_back(Click(c.button));
        DialogRun run(actions);
        DoListViewsDialog(info, nullptr);
        EXPECT_EQ(ShownKinds(info), c.after);
        // OK clears savedState even in the case whose one column stays as it was; Cancel leaves it
        // at 1.
        EXPECT_EQ(info->savedState, c.button == 1 ? 0 : 1);
        // Walks the expected frames again from 5, so a gap left by a removed column or an overlap
        // after an inserted one fails here.
        int16_t left = 5;
        for (size_t s = 0; s < c.after.size(); ++s) {
            const ColumnHeader& col = info->columns[s];
            EXPECT_EQ(info->columnSlotOfKind[col.kind], int16_t(s));
            EXPECT_EQ(col.width, info->columnWidths[col.kind]);
            EXPECT_EQ(col.frame.left, left);
            EXPECT_EQ(col.frame.right, left + col.width);
            left = int16_t(col.frame.right + 10);
        }
    }
}

TEST(ColumnsDialog, BoxesTickByMouseOnTheBoxOrItsLabelAndBySpace) {
    // X11 key symbols for Tab, the space bar and Return.
    enum : uint32_t { kTab = 0xff09, kSpace = 0x20, kReturn = 0xff0d };
    CatalogBuilder catalog;
    CatalogWindowInfo* info = catalog.info();
    ShowOnly(info, {0, 1, 6});
    // The actions write to these by reference while the dialog runs, so they must be declared
    // before the run and outlive it.
    int16_t focused = 0, tabbedTo = 0;
    DialogRun run({
        Expect([&](tb::DialogRef d) { focused = tb::GetDialogFocusedItem(d); }),
        Key(kTab),
        Expect([&](tb::DialogRef d) { tabbedTo = tb::GetDialogFocusedItem(d); }),
        Key(kSpace),
        ClickAt(int16_t(kColumnKind + 4), 8),      // on the box of Kind
        ClickAt(int16_t(kColumnComment + 4), 60),  // on the words of Comment
        Key(kReturn),
    });
    DoListViewsDialog(info, nullptr);
    // All seven actions ran, so no earlier key or click closed the dialog before Return.
    EXPECT_EQ(run.done(), 7u);
    // Items 4 to 21 are the boxes of kinds 0 to 17. The test stops if the focus went elsewhere,
    // because the item is turned into a kind below.
    ASSERT_GE(tabbedTo, 4);
    ASSERT_LE(tabbedTo, 21);
    EXPECT_NE(tabbedTo, focused) << "Tab moves the focus to another box";
    // This is the result of the two clicks alone. Space then flips one more kind: if Tab reached
    // item 5, kind 1 was shown and is cleared, which leaves {0, 2, 6, 17}. A box both spaced and
    // clicked is flipped twice, and the erase covers that too.
    std::vector<int16_t> expected = {0, 1, 2, 6, 17};
    const int16_t spaced = int16_t(tabbedTo - 4);
    const auto at = std::find(expected.begin(), expected.end(), spaced);
    if (at == expected.end()) expected.push_back(spaced);  // Space ticks the box Tab reached
    else expected.erase(at);                                // or clears it
    std::vector<int16_t> shown = ShownKinds(info);
    // Both lists are sorted because this test asks which columns are shown, not where they stand.
    std::sort(shown.begin(), shown.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(shown, expected);
}

TEST(StartingSerialDialog, RefusesTextsOutsideOneTo32767AndStoresAValidOne) {
    CatalogBuilder catalog;
    CatalogWindowInfo* info = catalog.info();
    info->startingSerial = 7;
    std::vector<Action> actions = {Expect([](tb::DialogRef d) { EXPECT_EQ(tb::GetDialogItemText(d, 4), "7"); })};
    // Two texts above the range with 32768 just past its end, one below it, one with a letter and
    // an empty one. Each is followed by OK, which must be refused.
    for (const char* bad : {"40000", "0", "32768", "2a", ""}) {
        actions.push_back(Text(4, bad));
        actions.push_back(Click(1));
    }
    actions.push_back(Text(4, "250"));
    actions.push_back(Click(1));
    DialogRun run(actions);
    DoSetStartingSerialDialog(info, nullptr);
    // One check, five refused pairs and the final pair make 13 actions. Had a bad text been
    // accepted, the dialog would have closed with actions still waiting.
    EXPECT_EQ(run.done(), actions.size());  // every refused OK left the dialog open
    EXPECT_EQ(info->startingSerial, 250);
    EXPECT_EQ(info->savedState, 0);
}

TEST(StartingSerialDialog, CancelKeepsTheSerial) {
    CatalogBuilder catalog;
    // The largest serial the dialog accepts, and different from the text typed before Cancel.
    catalog.info()->startingSerial = 32767;
    DialogRun run({Text(4, "1"), Click(2)});
    DoSetStartingSerialDialog(catalog.info(), nullptr);
    EXPECT_EQ(catalog.info()->startingSerial, 32767);
    EXPECT_EQ(catalog.info()->savedState, 1);
}

// Starts from no flags, clicks one item and OK, and compares the whole word, so a click that also
// changes another bit fails. Item 15 is not in the table because it is dimmed in this state.
TEST(ScanOptionsDialog, EachItemWritesItsBit) {
    struct Case {
        int16_t item;
        uint32_t after;  // gScanFlags after clicking the item from 0 and OK
    };
    // Items 11 and 19 start ticked with all bits clear. Clicking 11 unticks it and sets its bit,
    // while clicking 19, which is already on, leaves 0; its counterpart 20 sets kScanLogicalSizes.
    const Case cases[] = {
        {4, kScanStuffItZipArchives}, {5, kScanCompactProArchives}, {6, kScanAliases},
        {7, kScanDesktopDatabaseFiles}, {8, kScanDesktopFolder}, {9, kScanTrash},
        {10, kScanInvisibleItems}, {11, kScanUpdateWithoutAsking}, {12, kScanMatchByName},
        {13, kScanMatchByCreationDate}, {14, kScanNoIdentFiles}, {16, kScanVersions},
        {17, kScanOption11}, {18, kScanBlankCustomIconItems}, {20, kScanLogicalSizes}, {19, 0},
    };
    // gScanFlags is global, so the value found here is put back at the end for the tests that
    // follow.
    const uint32_t saved = gScanFlags;
    for (const bool byMouse : {false, true})  // the mouse's click lands on the group boxes' frames first
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.item << (byMouse ? " by mouse" : ""));
            gScanFlags = 0;
            DialogRun run({Expect([](tb::DialogRef d) {
                               EXPECT_EQ(tb::GetDialogItemValue(d, 11), 1);  // asks before updating
                               EXPECT_EQ(tb::GetDialogItemValue(d, 19), 1);
                               EXPECT_EQ(tb::GetDialogItemHilite(d, 15), 255);
                           }),
                           byMouse ? ClickAt(c.item, 40) : Click(c.item), Click(1)});
            DoScanOptionsDialog(nullptr, nullptr);
            EXPECT_EQ(gScanFlags, c.after);
        }
    gScanFlags = saved;
}

// Item 15 is dimmed (hilite 255) while item 10 is off and active (0) while it is on. Its tick must
// survive both changes.
TEST(ScanOptionsDialog, HiddenBoxFollowsInvisibleItemsAndKeepsItsValue) {
    const uint32_t saved = gScanFlags;
    gScanFlags = kScanInvisibleAreHidden;
    DialogRun run({Expect([](tb::DialogRef d) {
                       EXPECT_EQ(tb::GetDialogItemValue(d, 15), 1);
                       EXPECT_EQ(tb::GetDialogItemHilite(d, 15), 255);
                   }),
                   Click(10), Expect([](tb::DialogRef d) { EXPECT_EQ(tb::GetDialogItemHilite(d, 15), 0); }),
                   Click(10), Click(1)});
    DoScanOptionsDialog(nullptr, nullptr);
    // The second click on item 10 cleared the invisible-items bit again, so just the hidden bit
    // remains, though its box was dimmed when OK was clicked.
    EXPECT_EQ(gScanFlags, kScanInvisibleAreHidden);
    // Item 9 would clear this bit; Cancel must keep it.
    gScanFlags = kScanTrash;
    DialogRun cancel({Click(9), Click(2)});
    DoScanOptionsDialog(nullptr, nullptr);
    EXPECT_EQ(gScanFlags, kScanTrash);
    gScanFlags = saved;
}

TEST(AutoScanDialog, ItemIsTwentyThreeMinusBit) {
    const uint32_t saved = gScanFlags;
    for (const bool byMouse : {false, true})
        for (int16_t item = 4; item <= 7; ++item) {
            gScanFlags = 0;
            DialogRun run({byMouse ? ClickAt(item, 8) : Click(item), Click(1)});
            DoAutoScanSettingsDialog(nullptr, nullptr);
            // Item 4 sets bit 19 and item 7 sets bit 16, with no other bit touched.
            EXPECT_EQ(gScanFlags, 1u << (23 - item)) << item << (byMouse ? " by mouse" : "");
        }
    gScanFlags = saved;
}

TEST(ItemNotesDialog, TakesAtMost225CharactersAndStoresTheNote) {
    CatalogBuilder catalog;
    DiskSpec disk;
    disk.name = "Disk";
    ItemSpec file = File("report.txt");
    file.note = "old";
    disk.items = {file};
    VolumeHandle v = catalog.AddDisk(disk);
    CatalogWindowInfo* info = catalog.info();
    // The entry is on the stack and linked in by hand as the whole selection. It has to be
    // unlinked before the test returns, because it is destroyed before the catalog.
    SelectionEntry entry;
    entry.spec = FindItem(info, v, "report.txt");
    info->selectionHead = info->selectionTail = &entry;
    // Exactly the limit, so the next typed character is the first one too many.
    const std::string full(225, 'n');
    DialogRun run({Expect([](tb::DialogRef d) {
                       EXPECT_EQ(tb::GetDialogItemText(d, 4), "old");
                       EXPECT_NE(tb::GetDialogItemText(d, 3).find("report.txt"), std::string::npos);
                   }),
                   Text(4, full),
                   [](tb::DialogRef d) {
                       // Puts the caret at the end with nothing selected; otherwise the key would
                       // replace text and the length limit would not be tried.
                       tb::SelectDialogItemText(d, 4, 225, 225);
                       tb::DialogTestPressKey(d, 'x', false);
                   },
                   Click(1)});
    DoItemNotesDialog(info, nullptr);
    info->selectionHead = info->selectionTail = nullptr;
    FileDirInfo record;
    GetFileData(entry.spec, record, 0);
    char note[256] = {};
    // Goes in as the room offered, which is less than the buffer, and comes back as the length of
    // the note, from which the string is built.
    int16_t length = 250;
    ASSERT_TRUE(GetExtData(entry.spec, record, note, info->noteExtID, length, 0));
    EXPECT_EQ(std::string(note, size_t(length)), full);
    EXPECT_EQ(info->savedState, 0);
    EXPECT_TRUE(record.flags & kFDCustom);
}

// The choose-volume dialog in its three modes over two listed volumes: scan
// both into the catalog, strip both identification files, show both.
TEST(ChooseVolumeDialog, ScansStripsAndShowsTheVolumesChosen) {
    // Declared before the listed volumes, so the folders still exist while those are being
    // destroyed.
    qvtest::TempDir dir;
    qvtest::ListedVolumes volumes;
    for (const char* name : {"Alpha", "Beta"}) {
        const std::string root = dir / name;
        ASSERT_EQ(mkdir(root.c_str(), 0755), 0);
        std::ofstream(root + "/file.txt") << name;
        volumes.Add(root);
    }
    qvtest::CatalogBuilder catalog;
    // Answers each alert with the item number in the low four bits of its flags, so that none
    // waits for a user.
    SetAlertAnswerer([](const AlertRequest& r) { return int16_t(r.flags & 0xF); });
    // The hook acts whenever the volume chooser is shown, so this one serves all three calls
    // below.
    tb::NavSetShownHookForTests([] {
        EXPECT_TRUE(tb::NavTestSelectVolumes({"Alpha", "Beta"}));
        tb::NavTestRespond(true);
    });

    ASSERT_EQ(DoScanOnlineVolumeDialog(catalog.info(), nullptr, false, false), tb::noErr);
    EXPECT_EQ(catalog.info()->volumeCount, 2u);
    EXPECT_EQ(scanProgressWindow, nullptr);  // closed after the last volume

    // Written by the test itself, so there is a file to strip on both volumes whatever the scan
    // left there.
    for (const char* name : {"Alpha", "Beta"}) std::ofstream(dir / (std::string(name) + "/.quorvane-disk-id")) << "id";
    ASSERT_EQ(DoScanOnlineVolumeDialog(catalog.info(), nullptr, true, false), tb::noErr);
    for (const char* name : {"Alpha", "Beta"}) EXPECT_NE(access((dir / (std::string(name) + "/.quorvane-disk-id")).c_str(), F_OK), 0) << name;
    EXPECT_EQ(catalog.info()->volumeCount, 2u);

    // Empties the selection first, so the two entries counted below come from showing the volumes.
    ClearSelectionList(catalog.info(), nullptr, false);
    ASSERT_EQ(DoScanOnlineVolumeDialog(catalog.info(), nullptr, false, true), tb::noErr);
    EXPECT_EQ(catalog.info()->volumeCount, 2u);  // nothing scanned
    EXPECT_EQ(catalog.info()->selectionEntries, 2u);  // both located
    // The hook and the answerer are global and would act in later tests if they stayed.
    tb::NavSetShownHookForTests(nullptr);
    SetAlertAnswerer(nullptr);
    ClearUndoStack();
}
