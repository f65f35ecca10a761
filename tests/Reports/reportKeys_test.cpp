/*
 * Sends key presses and menu choices to a live report window and checks the selection, scroll
 * position, front window and menu states that follow. ReportKeys builds a catalog of forty files
 * and opens a search report on it; ReportMenus derives from it to reuse that setup and adds
 * readers for menu items. A test selects rows, then presses a key, chooses a command or calls
 * MAdjustMenus, and reads the outcome last, because menu states follow the selection once
 * MAdjustMenus has run.
 */
#include "Sources/Reports/reportKeys.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "Sources/GetInfoWindow/getInfo.h"
#include "Sources/Interface/selection.h"
#include "Sources/Palvek/menus.h"
#include "Sources/Palvek/palvek.h"
#include "Sources/Palvek/utilities.h"
#include "Sources/Reports/reportLayout.h"
#include "Sources/Reports/reportSelection.h"
#include "Sources/Reports/reportWindowControls.h"
#include "Toolbox/Events.h"
#include "Toolbox/Menus.h"
#include "Toolbox/Text.h"
#include "Toolbox/Windows.h"
#include "tests/support/ReportWindow.h"

using namespace qvtest;

namespace {

class ReportKeys : public ReportWindowTest {
protected:
    // 40 files in four folders of ten, on one disk.
    WindowRef OpenForty() {
        // The numbers keep one length, 1000 to 1039, so text order equals number order and, sorted
        // by name, row n holds file 1000 + n: folder 3, index 0 gives f1030 at row 30.
        std::vector<ItemSpec> folders;
        for (int f = 0; f < 4; ++f) {
            std::vector<ItemSpec> files;
            for (int i = 0; i < 10; ++i) files.push_back(File("f" + std::to_string(1000 + f * 10 + i), 1));
            folders.push_back(Folder("Folder " + std::to_string(f), files));
        }
        catalog = OpenDisks({Disk("D", 1, folders)});
        std::vector<DataPtr> files;
        // Folders come out of this walk too. Their names start with a capital F, so the
        // case-sensitive test on the first letter keeps the forty files alone.
        for (const DataPtr& p : AllItems(Catalog(catalog)))
            if (ItemName(Catalog(catalog), p)[0] == 'f') files.push_back(p);
        return OpenSearchReport(catalog, files);
    }
    static std::set<int32_t> Selected(WindowRef w) {
        std::set<int32_t> s;
        for (int32_t i = RFirstSelection(Report(w)); i >= 0; i = RNextSelection(Report(w), i)) s.insert(i);
        return s;
    }
    static int32_t Value(WindowRef w) { return RWCGetVScrollBarCurrentValue(Report(w)); }
    WindowRef catalog = nullptr;
};

TEST_F(ReportKeys, ArrowsSelectIntoViewAndShiftExtends) {
    WindowRef w = OpenForty();
    ASSERT_NE(w, nullptr);
    ReportWindowInfo* r = Report(w);
    PressKey(w, tb::kUpArrowCharCode);
    EXPECT_EQ(Selected(w), std::set<int32_t>{39});
    // Scroll values count from 1 and rows from 0. With 18 visible rows and row 39 on the last
    // line, the top row is 22 and the value 23.
    EXPECT_EQ(Value(w), 39 - r->visibleRows + 2);  // the last whole row
    PressKey(w, tb::kUpArrowCharCode);
    EXPECT_EQ(Selected(w), std::set<int32_t>{38});

    RClearAllSelections(r, w, 0x7FFFFFFF, -1);
    PressKey(w, tb::kDownArrowCharCode);
    EXPECT_EQ(Selected(w), std::set<int32_t>{0});
    EXPECT_EQ(Value(w), 1);
    PressKey(w, tb::kDownArrowCharCode, tb::shiftKey);
    PressKey(w, tb::kDownArrowCharCode, tb::shiftKey);
    EXPECT_EQ(Selected(w), (std::set<int32_t>{0, 1, 2}));
    EXPECT_TRUE(TotalsAreExact(w));
    // Without Shift the move starts from the lower end of the block 0 to 2, so row 3 replaces all
    // three.
    PressKey(w, tb::kDownArrowCharCode);
    EXPECT_EQ(Selected(w), std::set<int32_t>{3});
    // At the top, up does nothing.
    RClearAllSelections(r, w, 0x7FFFFFFF, -1);
    RSetRowSelected(r, 0, true);
    PressKey(w, tb::kUpArrowCharCode);
    EXPECT_EQ(Selected(w), std::set<int32_t>{0});
}

TEST_F(ReportKeys, PageKeysReturnToTheSameRowAndHomeAndEndReachTheEnds) {
    WindowRef w = OpenForty();
    ASSERT_NE(w, nullptr);
    // Starting at 3 leaves room for a whole page: with 18 visible rows the value goes to 20, under
    // the maximum of 23. A page cut short at the maximum would make the page up land above the
    // starting row.
    RWCSetVScrollBarCurrentValue(Report(w), 3);
    PressKey(w, tb::kPageDownCharCode);
    EXPECT_EQ(Value(w), 3 + Report(w)->visibleRows - 1);
    PressKey(w, tb::kPageUpCharCode);
    EXPECT_EQ(Value(w), 3);
    PressKey(w, tb::kEndCharCode);
    EXPECT_EQ(Value(w), RWCGetVScrollBarMaximumValue(Report(w)));
    PressKey(w, tb::kHomeCharCode);
    EXPECT_EQ(Value(w), 1);
}

TEST_F(ReportKeys, ReturnShowsTheSelectedRowsInTheCatalogAtAllDisks) {
    WindowRef w = OpenForty();
    ASSERT_NE(w, nullptr);
    CatalogWindowInfo* c = Catalog(catalog);
    RSetRowSelected(Report(w), 3, true);
    RSetRowSelected(Report(w), 30, true);
    PressKey(w, tb::kReturnCharCode);
    EXPECT_EQ(tb::FrontWindow(), catalog);
    EXPECT_EQ(c->levelStack, nullptr);
    std::vector<std::string> selected;
    for (SelectionEntry* e = c->selectionHead; e; e = e->next) selected.push_back(ItemName(c, e->spec));
    EXPECT_EQ(selected, (std::vector<std::string>{"f1003", "f1030"}));
    ASSERT_NE(c->selectionHead, nullptr);
    const int32_t line = c->selectionHead->line;
    EXPECT_GE(line, c->pane1TopLine);
    EXPECT_LT(line, c->pane1TopLine + c->pane1PageLines);
    // No item keeps the tag used on the way.
    for (const DataPtr& p : AllItems(c, true)) {
        // AllItems with true also yields the disks' own records, so a tag left on a parent is
        // found as well as one on a file.
        FileDirInfo record;
        GetFileData(p, record, c->scratchRefNum);
        EXPECT_EQ(record.flags & kFDFlagged, 0) << ItemName(c, p);
    }
}

TEST_F(ReportKeys, ReturnWithNothingSelectedDoesNothing) {
    WindowRef w = OpenForty();
    ASSERT_NE(w, nullptr);
    PressKey(w, tb::kEnterCharCode);
    EXPECT_EQ(tb::FrontWindow(), w);
}

// ---------------------------------------------------------------------------
// Menus

class ReportMenus : public ReportKeys {
protected:
    static bool Enabled(int16_t menu, uint16_t item) { return tb::IsMenuItemEnabled(tb::GetMenuHandle(menu), item); }
    static std::string Key(const char* key) {
        Str255 t;
        UGetLocalizedPString(key, t);
        return tb::PStrToUTF8(t);
    }
    static bool Checked(int16_t menu, uint16_t item) {
        return tb::GetItemMark(tb::GetMenuHandle(menu), item) != 0;
    }
};

TEST_F(ReportMenus, ASearchReportOffersRowCommandsOnlyWithASelection) {
    WindowRef w = OpenForty();
    ASSERT_NE(w, nullptr);
    struct Case {
        std::vector<int32_t> rows;
        bool hidden;
    };
    for (const Case& c : {Case{{}, false}, Case{{2, 3}, false}, Case{{4}, true}}) {
        SCOPED_TRACE(c.rows.size());
        ReportWindowInfo* r = Report(w);
        RClearAllSelections(r, w, 0x7FFFFFFF, -1);
        for (int32_t i : c.rows) RSetRowSelected(r, i, true);
        // Sets the hidden count by hand, so no file has to be built hidden. It must come after the
        // selection calls, which can change the count, and before MAdjustMenus, which picks the
        // show or hide wording from it.
        if (c.hidden) r->selectedHidden = 1;
        MAdjustMenus();
        const bool selection = !c.rows.empty();
        EXPECT_TRUE(Enabled(kFileMenuID, 9));
        EXPECT_FALSE(Enabled(kFileMenuID, 5));
        EXPECT_TRUE(Enabled(kEditMenuID, 10));
        EXPECT_FALSE(Enabled(kEditMenuID, 4));
        EXPECT_EQ(Enabled(kEditMenuID, 8), selection);
        EXPECT_FALSE(Enabled(kEditMenuID, 6));
        EXPECT_EQ(Enabled(kItemsMenuID, 4), selection);
        EXPECT_EQ(Enabled(kItemsMenuID, 10), selection);
        EXPECT_EQ(Enabled(kItemsMenuID, 13), selection);
        EXPECT_FALSE(Enabled(kItemsMenuID, 2));
        if (selection) {
            EXPECT_EQ(MenuText(kItemsMenuID, 10), Key(c.hidden ? "menu item show item" : "menu item hide item"));
        }
        EXPECT_FALSE(Enabled(kSearchMenuID, 1));
        EXPECT_FALSE(Enabled(kDisksMenuID, 2));
        // The wording is set even while the item is disabled: a search report says add, a label
        // report says remove at the same position.
        EXPECT_EQ(MenuText(kLabelsMenuID, 6), Key("menu item add to label list"));
        EXPECT_FALSE(Enabled(kLabelsMenuID, 6));
        EXPECT_FALSE(Enabled(kLabelsMenuID, 7));
    }
}

TEST_F(ReportMenus, ALabelReportChecksTheTemplateOfItsOneSelectedDisk) {
    WindowRef cat = OpenDisks({Disk("A", 1, {}), Disk("B", 2, {}), Disk("C", 3, {})});
    // Two templates to choose from, whatever the test machine has installed.
    tb::MenuRef templates = tb::GetMenuHandle(kLabelTemplateMenuID);
    const uint16_t shipped = tb::CountMenuItems(templates);
    // Pascal strings with a length byte of 5. A hex escape swallows any hex digits after it, so a
    // name starting with A to F would need its length byte in a separate literal.
    const unsigned char first[] = "\x05Plain", other[] = "\x05Other";
    tb::AppendMenuItemText(templates, first);
    tb::AppendMenuItemText(templates, other);
    // Menu items count from 1: with 3 shipped templates, Plain becomes item 4 and Other item 5.
    const uint16_t item = uint16_t(shipped + 1);
    std::vector<VolumeHandle> disks;
    for (VolumeHandle v = Catalog(cat)->volumeListHead; v; v = v->nextVolume) {
        tb::PStrCopy(v->labelTemplateName, first, sizeof v->labelTemplateName);
        disks.push_back(v);
    }
    WindowRef w = OpenLabelReport(cat, disks);
    ASSERT_NE(w, nullptr);
    ReportWindowInfo* r = Report(w);
    RSetRowSelected(r, 1, true);
    MAdjustMenus();
    EXPECT_EQ(MenuText(kLabelsMenuID, 6), Key("menu item remove from label list"));
    EXPECT_EQ(tb::GetItemCmd(tb::GetMenuHandle(kLabelsMenuID), 6), '-');
    EXPECT_TRUE(Enabled(kLabelsMenuID, 6));
    EXPECT_TRUE(Checked(kLabelTemplateMenuID, item));
    EXPECT_FALSE(Checked(kLabelTemplateMenuID, uint16_t(item + 1)));
    EXPECT_EQ(MenuText(kEditMenuID, 6), Key("menu item clear item"));
    EXPECT_TRUE(Enabled(kEditMenuID, 6));
    EXPECT_FALSE(Enabled(kLabelsMenuID, 7));
    EXPECT_TRUE(Enabled(kLabelsMenuID, 9));
    // All three disks use Plain, yet the mark goes once rows 1 and 2 are both selected: it stands
    // for one selected disk, not for a shared template.
    RSetRowSelected(r, 2, true);
    MAdjustMenus();
    EXPECT_FALSE(Checked(kLabelTemplateMenuID, item));
    EXPECT_EQ(MenuText(kEditMenuID, 6), Key("menu item clear items"));
    RClearAllSelections(r, w, 0x7FFFFFFF, -1);
    MAdjustMenus();
    EXPECT_FALSE(Enabled(kLabelsMenuID, 6));
    EXPECT_FALSE(Enabled(kEditMenuID, 6));
    // Takes out both added items, so the menu is back at its shipped count.
    tb::DeleteMenuItems(templates, item, 2);
}

}  // namespace

namespace {

TEST_F(ReportMenus, GetInfoShowsTheSelectedRowsAndStepsThroughThem) {
    WindowRef w = OpenForty();
    ASSERT_NE(w, nullptr);
    ReportWindowInfo* r = Report(w);
    for (int32_t i : {5, 9, 20}) RSetRowSelected(r, i, true);
    ChooseMenu(kItemsMenuID, 4);
    ASSERT_NE(getInfoWindow, nullptr);
    EXPECT_EQ(giParentInfo, static_cast<WindowInfoHeader*>(r));
    EXPECT_EQ(giRCurrentSelection[0], 5);
    EXPECT_TRUE(DataEqual(giCurrentData[0], RItems(r)[5].spec));
    // The scroll value is a position among the selected rows, counted from 1. With 5, 9 and 20
    // selected, 3 leads to row 20 and 2 to row 9.
    GIGetInfoScrollBarChangedTo(0, 3);
    EXPECT_EQ(giRCurrentSelection[0], 20);
    GIGetInfoScrollBarChangedTo(0, 2);
    EXPECT_TRUE(DataEqual(giCurrentData[0], RItems(r)[9].spec));
    // A change of the report's selection closes it.
    USelectWindow(w);
    RunLoopUntilIdle();
    PressKey(w, tb::kDownArrowCharCode);
    EXPECT_EQ(getInfoWindow, nullptr);
}

}  // namespace
