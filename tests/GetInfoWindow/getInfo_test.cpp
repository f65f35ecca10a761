/*
 * Drives the Get Info window through its life: opening over a selection, stepping each pane with
 * scroll bar or wheel, switching between one and two panes, and closing. A test opens a document
 * with OpenDisks, marks items with Select or SelectItems, and then calls OpenGetInfo, which needs
 * that selection in place. Results are read from the window's globals, such as getInfoWindow,
 * giParent and giCurrentData, usually after RunLoopUntilIdle has let pending events take effect.
 * Scroll bar positions count from 1, while the vectors of selected items count from 0.
 */
#include "Sources/GetInfoWindow/getInfo.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Sources/Dialogs/dialogs_app.h"
#include "Sources/GetInfoWindow/getInfoWindowControls.h"
#include "Sources/Interface/selection.h"
#include "Sources/Palvek/dataMem_undo.h"
#include "Sources/Palvek/filing.h"
#include "Sources/Palvek/filing_prefs.h"
#include "Sources/Palvek/menus.h"
#include "Toolbox/Bundle.h"
#include "Toolbox/Controls.h"
#include "Toolbox/Menus.h"
#include "Toolbox/Windows.h"
#include "tests/support/BuildOutput.h"
#include "tests/support/AppFixture.h"
#include "tests/support/DocumentFiles.h"

using namespace qvtest;

namespace {

class GetInfoWindow : public AppWindowsTest {
protected:
    void SetUp() override {
        AppWindowsTest::SetUp();
        // OpenGetInfo and the menu command both change the two-item preference, so it is saved
        // here and put back in TearDown.
        savedPrefs = gPrefFlags;
    }
    void TearDown() override {
        gPrefFlags = savedPrefs;
        AppWindowsTest::TearDown();
    }

    // Opens a document of the disks in a window; the window is in front.
    WindowRef OpenDisks(const std::vector<DiskSpec>& disks, const std::string& name = "info.qvc") {
        // A test that opens two documents must give them different names, since both land in the
        // same directory.
        CatalogBuilder b;
        for (const DiskSpec& d : disks) b.AddDisk(d);
        return OpenBuiltCatalog(b, dir / name);
    }

    // Selects the items, in that order, as clicks with Ctrl held do.
    static void SelectItems(WindowRef w, const std::vector<DataPtr>& items) {
        // The order matters: it is the order in which the panes step through the items. The row
        // numbers merely count up from 0.
        CatalogWindowInfo* c = Catalog(w);
        int32_t row = 0;
        for (const DataPtr& item : items) {
            FileDirInfo record;
            GetFileData(item, record, c->scratchRefNum);
            EXPECT_NE(AddASelection(c, w, item, record, row++, true, 0, false), nullptr) << item.offset;
        }
    }
    // The same by the items' paths on the catalog's first disk.
    static std::vector<DataPtr> Select(WindowRef w, const std::vector<std::string>& paths) {
        // Returns the items in the order of the paths, so tests can compare items[n] with what a
        // pane shows at position n + 1.
        CatalogWindowInfo* c = Catalog(w);
        std::vector<DataPtr> items;
        for (const std::string& p : paths) items.push_back(FindItem(c, c->volumeListHead, p));
        SelectItems(w, items);
        return items;
    }

    // Sets the preference before the window opens, because the number of panes is settled then.
    // The result is the global getInfoWindow, which is null if nothing opened, so callers check it
    // first.
    static WindowRef OpenGetInfo(WindowRef parent, bool twoPanes) {
        if (twoPanes) gPrefFlags |= kPrefGetInfoTwoItems;
        else gPrefFlags &= ~uint32_t(kPrefGetInfoTwoItems);
        // Ctrl+I in the catalog window: Items > Get Info.
        USelectWindow(parent);
        RunLoopUntilIdle();
        EXPECT_EQ(theFrontWindow, parent);
        TypeKey('i', true);
        RunLoopUntilIdle();
        return getInfoWindow;
    }

    // The width tells how many panes are showing: 300 for one, 600 for two.
    static int16_t ContentWidth(WindowRef w) {
        tb::Rect r;
        tb::GetWindowPortBounds(w, r);
        return int16_t(r.right - r.left);
    }

    // Works one part of a pane's scroll bar. It carries no position, so for the thumb the
    // control's value has to be set beforehand.
    static void Press(int16_t pane, tb::ControlPartCode part) {
        tb::TrackControlPart(GIWCGetScrollBarControl(pane), part);
    }

    uint32_t savedPrefs = 0;
};

DiskSpec ThreeFiles() {
    return Disk("Disk", 7, {File("a.txt", 10), File("b.txt", 20), File("c.txt", 30)});
}

TEST_F(GetInfoWindow, TwoPanesShowTheFirstTwoItemsAndEachBarReachesEverySelectedItem) {
    WindowRef parent = OpenDisks({ThreeFiles()});
    const std::vector<DataPtr> items = Select(parent, {"a.txt", "b.txt", "c.txt"});
    WindowRef w = OpenGetInfo(parent, true);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(currWindowMode, 1);
    EXPECT_EQ(ContentWidth(w), 600);
    EXPECT_EQ(giParent, parent);
    // Both panes step through the same selection but start one item apart: pane 0 at position 1,
    // pane 1 at position 2.
    EXPECT_TRUE(DataEqual(giCurrentData[0], items[0]));
    EXPECT_TRUE(DataEqual(giCurrentData[1], items[1]));
    for (int16_t pane : {0, 1}) {
        EXPECT_EQ(GIWCGetScrollBarMinimumValue(pane), 1);
        EXPECT_EQ(GIWCGetScrollBarMaximumValue(pane), 3);
        EXPECT_EQ(GIWCGetScrollBarCurrentValue(pane), pane + 1);
    }

    // From position 2 to 3, the last of the three items.
    Press(1, tb::kControlDownButtonPart);
    EXPECT_TRUE(DataEqual(giCurrentData[1], items[2]));
    EXPECT_EQ(GIWCGetScrollBarCurrentValue(1), 3);
    Press(1, tb::kControlPageDownPart);  // at the last item the bar stays
    EXPECT_TRUE(DataEqual(giCurrentData[1], items[2]));
    EXPECT_TRUE(DataEqual(giCurrentData[0], items[0]));  // the panes move apart

    Press(0, tb::kControlUpButtonPart);  // at the first item
    EXPECT_TRUE(DataEqual(giCurrentData[0], items[0]));
    // A page is a single item here: from position 3 back to 2, not to the start.
    Press(1, tb::kControlPageUpPart);
    EXPECT_TRUE(DataEqual(giCurrentData[1], items[1]));

    // The thumb dragged back to the start.
    tb::SetControlValue(GIWCGetScrollBarControl(1), 1);
    Press(1, tb::kControlIndicatorPart);
    EXPECT_TRUE(DataEqual(giCurrentData[1], items[0]));
    EXPECT_EQ(giCurrentScrollBarValue[1], 1);
}

TEST_F(GetInfoWindow, OneSelectedItemGetsOnePaneAndTheModeChangeThenOnlyTogglesThePreference) {
    WindowRef parent = OpenDisks({ThreeFiles()});
    const std::vector<DataPtr> items = Select(parent, {"b.txt"});
    WindowRef w = OpenGetInfo(parent, true);
    ASSERT_NE(w, nullptr);
    // The preference asks for two panes, but a single selected item has nothing for a second, so
    // the window opens in mode 0 at the width of one pane.
    EXPECT_EQ(currWindowMode, 0);
    EXPECT_EQ(ContentWidth(w), 300);
    EXPECT_TRUE(DataEqual(giCurrentData[0], items[0]));
    EXPECT_TRUE(DataEqual(giCurrentData[1], items[0]));  // pane 2 has no other to show

    // Items > Get Info of Two Items with the Get Info window in front.
    ASSERT_EQ(winInfo, GetWindowRecord(w));
    // A menu command packs the menu's ID in the high 16 bits and the item number in the low 16. It
    // acts on the front window, hence the check before it.
    HandleMenuCommand(int32_t(kItemsMenuID) << 16 | 5, false, false, false);
    RunLoopUntilIdle();
    // The preference was on, so the command turns it off and the check mark goes, while the window
    // keeps its one pane.
    EXPECT_EQ(gPrefFlags & kPrefGetInfoTwoItems, 0u);
    EXPECT_EQ(tb::GetItemMark(tb::GetMenuHandle(kItemsMenuID), 5), tb::noMark);
    EXPECT_EQ(currWindowMode, 0);
    EXPECT_EQ(ContentWidth(w), 300);
}

TEST_F(GetInfoWindow, ModeChangeWidensAndNarrowsTheWindowOverSeveralItems) {
    WindowRef parent = OpenDisks({ThreeFiles()});
    Select(parent, {"a.txt", "c.txt"});
    WindowRef w = OpenGetInfo(parent, false);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(ContentWidth(w), 300);
    // The same command twice: the first widens the window from 300 to 600 and the second takes it
    // back. Mode and preference have to follow each time.
    for (int16_t expected : {600, 300}) {
        HandleMenuCommand(int32_t(kItemsMenuID) << 16 | 5, false, false, false);
        RunLoopUntilIdle();
        EXPECT_EQ(ContentWidth(w), expected);
        EXPECT_EQ(currWindowMode, expected == 600 ? 1 : 0);
        EXPECT_EQ((gPrefFlags & kPrefGetInfoTwoItems) != 0, expected == 600);
    }
}

TEST_F(GetInfoWindow, TheWheelMovesThePaneUnderThePointer) {
    WindowRef parent = OpenDisks({ThreeFiles()});
    const std::vector<DataPtr> items = Select(parent, {"a.txt", "b.txt", "c.txt"});
    WindowRef w = OpenGetInfo(parent, true);
    ASSERT_NE(w, nullptr);
    // A point is given as vertical, then horizontal. 450 across lies in the right pane, which
    // covers 300 to 599, and 100 across lies in the left one. Only the pane that was hit may move.
    tb::SimulateWheel(w, tb::Point{150, 450}, tb::kWheelDown);
    RunLoopUntilIdle();
    EXPECT_EQ(GIWCGetScrollBarCurrentValue(1), 3);
    EXPECT_TRUE(DataEqual(giCurrentData[1], items[2]));
    EXPECT_EQ(GIWCGetScrollBarCurrentValue(0), 1);
    EXPECT_TRUE(DataEqual(giCurrentData[0], items[0]));

    tb::SimulateWheel(w, tb::Point{150, 450}, tb::kWheelDown);  // clamped at the last item
    tb::SimulateWheel(w, tb::Point{150, 100}, tb::kWheelRight);  // both axes step alike
    RunLoopUntilIdle();
    EXPECT_EQ(GIWCGetScrollBarCurrentValue(1), 3);
    EXPECT_EQ(GIWCGetScrollBarCurrentValue(0), 2);
    EXPECT_TRUE(DataEqual(giCurrentData[0], items[1]));
}

TEST_F(GetInfoWindow, HasNoMenuBarAndClosesByCtrlWOrEscape) {
    enum : uint32_t { kKeyW = 'w', kKeyEscape = 0xff1b };
    WindowRef parent = OpenDisks({ThreeFiles()});
    // The distance from the top of the window's frame to the top of its content, which is what a
    // menu bar takes up.
    const auto menuBarHeight = [](WindowRef w) {
        tb::Rect content, structure;
        tb::GetWindowBounds(w, tb::kWindowContentRgn, content);
        tb::GetWindowBounds(w, tb::kWindowStructureRgn, structure);
        return content.top - structure.top;
    };
    EXPECT_GT(menuBarHeight(parent), 10) << "a catalog window shows the menu bar";
    struct Case {
        const char* what;
        uint32_t key;
        uint16_t modifiers;
    };
    // Selected once for both cases: closing Get Info leaves the parent's selection alone, so the
    // second round can open it again.
    Select(parent, {"a.txt"});
    for (const Case& c : {Case{"Ctrl+W", kKeyW, tb::cmdKey}, Case{"Escape", kKeyEscape, 0}}) {
        SCOPED_TRACE(c.what);
        WindowRef w = OpenGetInfo(parent, false);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(menuBarHeight(w), 0);
        tb::SimulateKey(w, c.key, c.modifiers);
        RunLoopUntilIdle();
        EXPECT_EQ(getInfoWindow, nullptr);
        EXPECT_TRUE(tb::IsValidWindowPtr(parent)) << "only the Get Info window closes";
    }
    tb::SelectWindow(parent);
    RunLoopUntilIdle();
    // The counterpart of the Escape case: the same key sent to a catalog window must not close it.
    tb::SimulateKey(parent, kKeyEscape, 0);  // a catalog window stays
    RunLoopUntilIdle();
    EXPECT_TRUE(tb::IsValidWindowPtr(parent));
}

TEST_F(GetInfoWindow, FortyThousandSelectedItemsAreAllWithinReach) {
    // Past the 32,767 a 16-bit count holds.
    std::vector<ItemSpec> files;
    // Starting at 100000 keeps every name at six digits, so sorting by name gives the same order
    // as counting. The last one is 100000 + 39999, or f139999.
    for (int i = 0; i < 40000; ++i) files.push_back(File("f" + std::to_string(100000 + i), 1));
    WindowRef parent = OpenDisks({Disk("Big", 1, files)});
    CatalogWindowInfo* c = Catalog(parent);
    // A flat disk lists its files one record after the other behind the root.
    std::vector<DataPtr> items;
    // Item i lies i + 1 records behind the root. The name check below would catch a layout that
    // breaks this arithmetic.
    for (uint32_t i = 0; i < 40000; ++i) items.push_back(DataPtr{c->volumeListHead, kRootOffset + kRecordSize * (i + 1)});
    SelectItems(parent, items);
    EXPECT_EQ(ItemName(c, items.back()), "f139999");
    ASSERT_EQ(c->selectionEntries, 40000u);
    ASSERT_NE(OpenGetInfo(parent, true), nullptr);
    // These functions give the true count, not the control's own maximum, which cannot exceed
    // 32,767.
    EXPECT_EQ(GIWCGetScrollBarMaximumValue(0), 40000);
    EXPECT_EQ(GIWCGetScrollBarMaximumValue(1), 40000);

    // The thumb dragged to the end of the 16-bit control reaches the last item.
    tb::ControlRef bar = GIWCGetScrollBarControl(0);
    // The control's maximum has to map to exactly 40,000; a scaling that rounds down would leave
    // the last items out of the thumb's reach.
    tb::SetControlValue(bar, tb::GetControlMaximum(bar));
    Press(0, tb::kControlIndicatorPart);
    EXPECT_EQ(GIWCGetScrollBarCurrentValue(0), 40000);
    EXPECT_TRUE(DataEqual(giCurrentData[0], items.back()));
    // An arrow moves by one real item, not by one unit of the scaled control: from position 40,000
    // to 39,999, which is index 39998.
    Press(0, tb::kControlUpButtonPart);
    EXPECT_TRUE(DataEqual(giCurrentData[0], items[39998]));
}

TEST_F(GetInfoWindow, ChangesOfTheParentsSelectionAndClosingTheParentCloseIt) {
    // Each act is one way to end the window, most of them by touching the parent catalog's
    // selection, its disk or the parent itself. All must leave the same state behind, so the
    // checks are shared.
    struct Case {
        const char* what;
        std::function<void(WindowRef parent)> act;
    };
    const std::vector<Case> cases = {
        {"select another item", [](WindowRef p) { Select(p, {"c.txt"}); }},
        {"deselect an item",
         [](WindowRef p) {
             CatalogWindowInfo* c = Catalog(p);
             RemoveSelectionFromList(c, p, c->selectionHead->spec, false, false);
         }},
        {"deselect an item not selected",
         [](WindowRef p) {
             CatalogWindowInfo* c = Catalog(p);
             // c.txt is not among the two selected items, so nothing leaves the selection, yet the
             // call alone is enough to close Get Info.
             RemoveSelectionFromList(c, p, FindItem(c, c->volumeListHead, "c.txt"), false, false);
         }},
        {"clear the selection", [](WindowRef p) { ClearSelectionList(Catalog(p), p, false); }},
        {"the catalog's linked windows closed", [](WindowRef p) { DisposeLinkedWindows(Catalog(p), p); }},
        {"its disk taken out of the catalog",
         [](WindowRef p) {
             CatalogWindowInfo* c = Catalog(p);
             // The undo globals are filled in first, so the disk is removed with a Clear in this
             // window as the current undo.
             gUndoMode = kUndoClear;
             gUndoWinInfo = c;
             gUndoWindow = p;
             RemoveVolumeFromList(c, c->volumeListHead);
         }},
        {"close the parent", [](WindowRef p) { CloseAnyWindow(p); }},
        {"close box", [](WindowRef) { CloseAnyWindow(getInfoWindow); }},
    };
    int n = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // A name of its own for each case, so no document is written over an earlier one.
        WindowRef parent = OpenDisks({ThreeFiles()}, "case" + std::to_string(++n) + ".qvc");
        Select(parent, {"a.txt", "b.txt"});
        WindowRef w = OpenGetInfo(parent, true);
        ASSERT_NE(w, nullptr);
        // The serial is taken while the window still exists. Afterwards the pointer may no longer
        // be used to ask about it, and a later window could have the same address.
        const uint64_t serial = tb::GetWindowSerial(w);
        k.act(parent);
        RunLoopUntilIdle();
        EXPECT_EQ(getInfoWindow, nullptr);
        EXPECT_EQ(giParentInfo, nullptr);
        EXPECT_EQ(tb::WindowFromSerial(serial), nullptr);
        for (WindowRef listed : ListedWindows()) EXPECT_NE(tb::GetWindowSerial(listed), serial);
        // Clears away the parent where the act left it open, so the next case starts without
        // windows.
        CloseAllWindowsForTests();
    }
}

TEST_F(GetInfoWindow, AnotherCatalogsSelectionLeavesItOpen) {
    WindowRef parent = OpenDisks({ThreeFiles()}, "one.qvc");
    Select(parent, {"a.txt", "b.txt"});
    WindowRef other = OpenDisks({ThreeFiles()}, "two.qvc");
    ASSERT_NE(other, parent);
    WindowRef w = OpenGetInfo(parent, false);
    ASSERT_NE(w, nullptr);
    const uint64_t serial = tb::GetWindowSerial(w);
    // The same kinds of change that close Get Info when they happen in its parent: adding to the
    // selection, clearing it and closing the window. Here they hit the other catalog and must have
    // no effect.
    Select(other, {"c.txt"});
    ClearSelectionList(Catalog(other), other, false);
    CloseAnyWindow(other);
    RunLoopUntilIdle();
    EXPECT_EQ(getInfoWindow, w);
    EXPECT_EQ(giParent, parent);

    // A second Get Info replaces the first.
    DoGetInfo(GetWindowRecord(parent), parent);
    // The old window is recognised by its serial, since the new one may get the same address.
    RunLoopUntilIdle();
    EXPECT_EQ(tb::WindowFromSerial(serial), nullptr);
    EXPECT_NE(getInfoWindow, nullptr);
    int shown = 0;
    // Each match adds one, so a window entered twice in the list would give 2.
    for (WindowRef listed : ListedWindows()) shown += listed == getInfoWindow;
    EXPECT_EQ(shown, 1);
}

TEST_F(GetInfoWindow, TitleNamesTheCatalogAndTheMenusFollowTheWindow) {
    WindowRef parent = OpenDisks({ThreeFiles()}, "Archive Disks.qvc");
    Select(parent, {"a.txt", "b.txt"});
    WindowRef w = OpenGetInfo(parent, true);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(TitleOf(w), "Info: Archive Disks.qvc");
    ASSERT_EQ(winInfo, GetWindowRecord(w));
    // The menus are set up for the window winInfo stands for, so that has to be right before this
    // call.
    MAdjustMenus();
    tb::MenuRef items = tb::GetMenuHandle(kItemsMenuID);
    EXPECT_FALSE(tb::IsMenuItemEnabled(items, 4));
    EXPECT_TRUE(tb::IsMenuItemEnabled(items, 5));
    // Item 0 means the menu as a whole, not its first entry.
    EXPECT_FALSE(tb::IsMenuItemEnabled(tb::GetMenuHandle(kSearchMenuID), 0));
    EXPECT_FALSE(tb::IsMenuItemEnabled(tb::GetMenuHandle(kEditMenuID), 0));
    EXPECT_FALSE(tb::IsMenuItemEnabled(tb::GetMenuHandle(kFileMenuID), 5));
    std::vector<uint32_t> pixels;
    int width = 0;
    // Draws both panes in full without a screen. The pixels themselves are not compared; only
    // success and the width of two panes are checked.
    EXPECT_TRUE(tb::RenderWindowContentToPNG(w, qvtest::BuildOutputPath("get_info_window.png"), &pixels, &width));
    EXPECT_EQ(width, 600);

    // Back in the catalog, its own rules hold again.
    USelectWindow(parent);
    RunLoopUntilIdle();
    // Get Info is still open behind the catalog, so the menus must follow the front window and not
    // merely whether Get Info exists.
    ASSERT_EQ(winInfo, GetWindowRecord(parent));
    MAdjustMenus();
    EXPECT_TRUE(tb::IsMenuItemEnabled(items, 4));
    EXPECT_TRUE(tb::IsMenuItemEnabled(tb::GetMenuHandle(kSearchMenuID), 0));
}

}  // namespace
