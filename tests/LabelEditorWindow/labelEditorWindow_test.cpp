/*
 * Runs the label editor window through its popup, buttons, keys and menus, and checks the edited
 * template, the files in the templates folder and the alerts shown. Tests queue their answers
 * first, with Answer for alerts and DialogRun for the Save As dialog, then act and let the event
 * loop run until idle. The popup matters throughout: an untitled template puts "Untitled" and a
 * separator before the names, so the first file is item 3, while a named template leaves the names
 * alone. leTemplateHasBeenSaved at 0 stands for unsaved changes.
 */
#include "Sources/LabelEditorWindow/labelEditorWindow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Sources/LabelEditorWindow/labelEditorDraw.h"
#include "Sources/LabelEditorWindow/labelEditorEvents.h"
#include "Sources/Labels/labelFiles.h"
#include "Sources/Palvek/menus.h"
#include "Sources/Palvek/palvek.h"
#include "Toolbox/Controls.h"
#include "Toolbox/Endian.h"
#include "Toolbox/Menus.h"
#include "Toolbox/Text.h"
#include "Toolbox/Windows.h"
#include "tests/support/DialogRun.h"
#include "tests/support/DocumentBuilder.h"
#include "tests/support/LabelEditor.h"
#include "tests/support/MountedFolder.h"

using namespace qvtest;

namespace {

// Adds the helpers these tests share. The two that make changes need care with order:
// MakeUntitledChange expects an open editor, while OpenNamedAndChange opens it itself.
class LabelEditorWindow : public LabelEditorTest {
protected:
    static tb::Rect Content(WindowRef w) {
        tb::Rect r;
        tb::GetWindowBounds(w, tb::kWindowContentRgn, r);
        return r;
    }
    // Whether the named template's file is of the old format (read back whole).
    static bool StoredAsVersion1(const std::string& name) {
        ItemList list;
        LabelTemplateItem state;
        LabelTemplateDimensions dim;
        FileListPrefs prefs;
        tb::Str255 p;
        tb::UTF8ToPStr(name, p, sizeof p);
        // Stays false unless the reader sets it. A failed read is reported as a test failure, but
        // the function still returns this value.
        bool version1 = false;
        EXPECT_TRUE(ReadLabelTemplateFromDisk(&state, &list.start, &list.end, &dim, &prefs, p, &version1));
        return version1;
    }
    static bool Enabled(tb::ControlRef c) { return tb::GetControlHilite(c) != tb::kControlInactivePart; }
    // The edited template, untitled, with one rectangle: a change to save.
    void MakeUntitledChange() {
        AddItem(MakeItem(kLabelRectangle, {-10, -20, 10, 20}));
        RunLoopUntilIdle();
    }
    // A named template chosen in the popup, then changed by a new item.
    void OpenNamedAndChange(const std::string& name) {
        // The file goes in before the editor opens so that the popup lists it. Item 3 is this
        // template only while no other name sorts before it. Afterwards the editor holds two
        // items, of which the file has one. A failing ASSERT here leaves the helper, not the test
        // that called it.
        PutTemplate(name, {MakeItem(kLabelText, {0, 0, 20, 60}, "Hello")});
        ASSERT_NE(Open(), nullptr);
        ChooseTemplate(3);
        ASSERT_EQ(EditedName(), name);
        AddItem(MakeItem(kLabelOval, {0, 0, 30, 30}));
        RunLoopUntilIdle();
    }
};

TEST_F(LabelEditorWindow, OpeningTwiceBringsItForwardAndReopeningKeepsPlaceSizeAndTemplate) {
    PutTemplate("Disk A", {MakeItem(kLabelRectangle, {-5, -5, 5, 5}), MakeItem(kLabelLine, {0, 0, 10, 10})});
    WindowRef w = Open();
    ASSERT_NE(w, nullptr);
    // The serial can still be asked about once the window is gone, when the pointer w must no
    // longer be used.
    const uint64_t serial = tb::GetWindowSerial(w);
    EXPECT_EQ(TemplateMenu(), (std::vector<std::string>{"Untitled", "-", "Disk A"}));
    EXPECT_EQ(tb::GetControlValue(leTemplateNameMenu), 1);
    EXPECT_EQ(leWindowWidth, kLEMinimumWidth);
    EXPECT_EQ(leWindowHeight, kLEMinimumHeight);

    // Puts a catalog in front, so that the menu command has something to bring the editor forward
    // from.
    OpenTestCatalog("behind.qvc");
    ASSERT_NE(theFrontWindow, w);
    tb::ChooseMenuItem(kLabelsMenuID, 1, 0);
    RunLoopUntilIdle();
    EXPECT_EQ(tb::FrontWindow(), w);
    EXPECT_EQ(leWindow, w);
    // The catalog and one editor: the command did not open a second.
    EXPECT_EQ(ListedWindows().size(), 2u);

    ChooseTemplate(3);
    EXPECT_EQ(EditedName(), "Disk A");
    EXPECT_EQ(ItemCount(), 2u);
    // With a named template in the editor the popup loses its first two entries, and "Disk A"
    // moves from item 3 to item 1.
    EXPECT_EQ(TemplateMenu(), std::vector<std::string>{"Disk A"});
    EXPECT_EQ(leSelectedName, 1);
    EXPECT_EQ(leTemplateHasBeenSaved, 1);

    // The order is top, left, bottom, right, so the content becomes 710 - 110 = 600 wide and 490 -
    // 90 = 400 high.
    tb::SetWindowBounds(w, tb::kWindowContentRgn, tb::Rect{90, 110, 490, 710});
    RunLoopUntilIdle();
    EXPECT_EQ(leWindowWidth, 600);
    EXPECT_EQ(leWindowHeight, 400);
    const tb::Rect before = Content(w);
    CloseAnyWindow(w);
    RunLoopUntilIdle();
    EXPECT_EQ(tb::WindowFromSerial(serial), nullptr);
    EXPECT_EQ(leWindow, nullptr);
    // Closing empties the item list, so the two items found after reopening must have been read
    // from the file again.
    EXPECT_EQ(ItemCount(), 0u);

    w = Open();
    ASSERT_NE(w, nullptr);
    const tb::Rect after = Content(w);
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);
    EXPECT_EQ(after.right - after.left, 600);
    EXPECT_EQ(after.bottom - after.top, 400);
    EXPECT_EQ(EditedName(), "Disk A");
    EXPECT_EQ(ItemCount(), 2u);
    EXPECT_TRUE(alerts.empty());
}

TEST_F(LabelEditorWindow, TheScrollRangesCentreTheTemplateAndReadAsEvenValues) {
    ASSERT_NE(Open(), nullptr);
    leCurrentDim.templateWidth = 6;
    // The width was set directly, and the scroll ranges follow only when the controls are laid out
    // again.
    LEMoveAllControls();
    // The same sum as for the height below: 6 inches are 432 points, and 298 is 100 more than the
    // 198 points of 2.75 inches, so the width counts as 532. 532 / 2 - 219 / 2 = 266 - 109 = 157,
    // made even 156.
    EXPECT_EQ(tb::GetControlMinimum(sg_lewcViewHScrollBar), -156);
    EXPECT_EQ(tb::GetControlMaximum(sg_lewcViewHScrollBar), 156);
    EXPECT_EQ(tb::GetControlViewSize(sg_lewcViewHScrollBar), 219);
    // The default height, 2.75 inches: (298 / 2 - 229 / 2) = 35, made even.
    EXPECT_EQ(tb::GetControlMaximum(sg_lewcViewVScrollBar), 34);
    // Odd values go to the even one nearer zero on both sides, so -9 reads as -8 and -1 as 0.
    // Rounding down would give -10 and -2.
    for (auto [set, read] : {std::pair{9, 8}, {-9, -8}, {8, 8}, {1, 0}, {-1, 0}}) {
        LEWCSetViewVScrollBarCurrentValue(set);
        EXPECT_EQ(LEWCGetViewVScrollBarCurrentValue(), read) << set;
    }
    // A template smaller than the view does not scroll.
    leCurrentDim.templateWidth = 1;
    // One inch with the same 100 points added is 172, less than the view's 219, so both ends of
    // the range must be held at 0.
    LEMoveAllControls();
    EXPECT_EQ(tb::GetControlMaximum(sg_lewcViewHScrollBar), 0);
    EXPECT_EQ(tb::GetControlMinimum(sg_lewcViewHScrollBar), 0);
}

TEST_F(LabelEditorWindow, CommandSOnAnUntitledTemplateSavesAsWithColonsMadeDashes) {
    WindowRef w = Open();
    ASSERT_NE(w, nullptr);
    MakeUntitledChange();
    {
        // The steps are played in order once the dialog opens: type into item 4, then press item
        // 1. done() counting 2 shows that the dialog came and took both.
        DialogRun run({Text(4, "a:b"), Click(1)});
        tb::SimulateKey(w, uint32_t{'s'}, tb::cmdKey);
        RunLoopUntilIdle();
        EXPECT_EQ(run.done(), 2u);
    }
    EXPECT_EQ(EditedName(), "a-b");
    EXPECT_EQ(TemplateMenu(), std::vector<std::string>{"a-b"});
    EXPECT_EQ(leTemplateHasBeenSaved, 1);
    EXPECT_EQ(FolderEntries(folders->templates()), std::vector<std::string>{"a-b"});
    // The template now has a file to delete, but no changes to save or to revert.
    EXPECT_TRUE(Enabled(leDeleteTemplateBtn));
    EXPECT_FALSE(Enabled(leSaveTemplateBtn));
    EXPECT_FALSE(Enabled(leRevertTemplateBtn));
    EXPECT_TRUE(alerts.empty());
}

TEST_F(LabelEditorWindow, TheOldFormatIsOfferedOnlyBelowItsSizeLimits) {
    struct Case {
        float width, bottom, middle, top;
        bool centimetres, allowed;
    };
    // The limit is 3.2 inches, or 3.2 * 2.54 = 8.128 cm, and it holds for the width and for the
    // three heights together. The first case meets it exactly both ways, as 8.0 + 0.1 + 0.028 =
    // 8.128. The last is narrow enough, but its heights add up to 3.3.
    for (const Case& k : {Case{8.128f, 8.0f, 0.1f, 0.028f, true, true}, Case{8.2f, 1, 1, 1, true, false},
                          Case{3.2f, 3.0f, 0.1f, 0.1f, false, true}, Case{3.3f, 1, 1, 1, false, false},
                          Case{3.0f, 3.0f, 0.2f, 0.1f, false, false}}) {
        LabelTemplateDimensions dim{k.width, k.bottom, k.middle, k.top, uint16_t(k.centimetres ? kLTDCentimetres : 0)};
        EXPECT_EQ(LEVersion1Allowed(dim), k.allowed) << k.width << (k.centimetres ? " cm" : " in");
    }
    ASSERT_NE(Open(), nullptr);
    MakeUntitledChange();
    leCurrentDim = LabelTemplateDimensions{8.2f, 2, 1, 1, kLTDCentimetres};
    // Left as if the template had been saved in the old format before, so the save has to clear it
    // for a size that format cannot hold.
    leLabelSavedAsVersion1 = 1;
    {
        // Item 6 is the old-format choice. It must be both dimmed (255) and off, although the flag
        // above asks for it.
        DialogRun run({Expect([](tb::DialogRef d) {
                           EXPECT_EQ(tb::GetDialogItemHilite(d, 6), 255);
                           EXPECT_EQ(tb::GetDialogItemValue(d, 6), 0);
                       }),
                       Text(4, "Wide"), Click(1)});
        EXPECT_TRUE(LEDoSaveAs());
    }
    EXPECT_EQ(leLabelSavedAsVersion1, 0);
    EXPECT_FALSE(StoredAsVersion1("Wide"));
}

TEST_F(LabelEditorWindow, AnOldFormatFileHoldsTheBoundsMovedWhileTheItemsKeepTheirs) {
    ASSERT_NE(Open(), nullptr);
    AddItem(MakeItem(kLabelRectangle, {-10, -20, 12, 24}));
    // 3 inches wide and 2 + 0.5 + 0.5 = 3 high, inside the old format's limit, so item 6 can be
    // clicked.
    leCurrentDim = LabelTemplateDimensions{3.0f, 2.0f, 0.5f, 0.5f, 0};
    {
        DialogRun run({Click(6), Text(4, "Old"), Click(1)});
        ASSERT_TRUE(LEDoSave());
    }
    EXPECT_EQ(leLabelSavedAsVersion1, 1);
    // The save must move the bounds in what it writes and not in the list, or the items would jump
    // in the open editor.
    const tb::Rect kept = LItem(leItemListStart).itemBounds;
    EXPECT_EQ(kept.top, -10);
    EXPECT_EQ(kept.right, 24);
    const std::vector<uint8_t> bytes = ReadFileBytes(folders->templates() + "/Old");
    ASSERT_EQ(bytes.size(), kLabelTemplateHeaderSize + kLabelItemRecordSize);
    // The item record's bounds (top, left, bottom, right) follow its kind.
    const uint8_t* record = bytes.data() + kLabelTemplateHeaderSize;
    // The kind takes the first two bytes, and the four bounds follow as big-endian 16-bit numbers.
    // All move by the same 118, so the size stays: top -10 is stored as 108 and bottom 12 as 130.
    EXPECT_EQ(int16_t(tb::GetBE16(record + 2)), -10 + 118);
    EXPECT_EQ(int16_t(tb::GetBE16(record + 4)), -20 + 118);
    EXPECT_EQ(int16_t(tb::GetBE16(record + 6)), 12 + 118);
    EXPECT_EQ(int16_t(tb::GetBE16(record + 8)), 24 + 118);
    EXPECT_TRUE(StoredAsVersion1("Old"));
}

TEST_F(LabelEditorWindow, RevertRereadsTheFileAndDeleteLeavesAnUntitledDefaultTemplate) {
    OpenNamedAndChange("Disk B");
    ASSERT_EQ(ItemCount(), 2u);
    EXPECT_TRUE(Enabled(leRevertTemplateBtn));
    // Answers for one alert are used in turn: the first press gets 2 (Cancel), the second gets 1
    // and goes ahead.
    Answer({{87, {2, 1}}});
    Press(leRevertTemplateBtn);  // Cancel
    EXPECT_EQ(ItemCount(), 2u);
    Press(leRevertTemplateBtn);
    // The oval was never saved, so only the text item in the file comes back.
    EXPECT_EQ(ItemCount(), 1u);
    EXPECT_EQ(leTemplateHasBeenSaved, 1);
    EXPECT_EQ(EditedName(), "Disk B");

    // Moves the dimensions away from the defaults, so that the 2.75 and 2.125 expected after the
    // deletion can only come from a reset.
    leCurrentDim = LabelTemplateDimensions{4, 4, 0, 0, 0};
    Answer({{66, {2, 1}}});
    Press(leDeleteTemplateBtn);  // Cancel
    EXPECT_EQ(FolderEntries(folders->templates()), std::vector<std::string>{"Disk B"});
    Press(leDeleteTemplateBtn);
    EXPECT_TRUE(FolderEntries(folders->templates()).empty());
    EXPECT_EQ(EditedName(), "");
    EXPECT_EQ(ItemCount(), 0u);
    EXPECT_FLOAT_EQ(leCurrentDim.templateWidth, 2.75f);
    EXPECT_FLOAT_EQ(leCurrentDim.bottomHeight, 2.125f);
    EXPECT_EQ(TemplateMenu(), (std::vector<std::string>{"Untitled", "-"}));
    EXPECT_FALSE(Enabled(leDeleteTemplateBtn));
    // One entry for each press, cancelled ones included, in the order shown.
    const std::vector<ShownAlert> expected{{87, "Disk B"}, {87, "Disk B"}, {66, "the label template"},
                                           {66, "the label template"}};
    EXPECT_EQ(alerts, expected);
}

TEST_F(LabelEditorWindow, NewAndTheUntitledItemAskOnlyWhenTheyWouldDropChanges) {
    ASSERT_NE(Open(), nullptr);
    MakeUntitledChange();
    ChooseTemplate(1);  // the untitled template itself: nothing happens
    EXPECT_EQ(ItemCount(), 1u);
    EXPECT_TRUE(alerts.empty());
    Answer({{67, {2, 3}}});
    Press(leNewTemplateBtn);  // Cancel
    EXPECT_EQ(ItemCount(), 1u);
    // Cancel must keep the unsaved state as well as the item, or the next press would drop the
    // change without asking.
    EXPECT_EQ(leTemplateHasBeenSaved, 0);
    Press(leNewTemplateBtn);  // Don't Save
    EXPECT_EQ(ItemCount(), 0u);
    EXPECT_EQ(leTemplateHasBeenSaved, 1);
    const std::vector<ShownAlert> expected{{67, "Untitled"}, {67, "Untitled"}};
    EXPECT_EQ(alerts, expected);
}

TEST_F(LabelEditorWindow, SavingAnUntitledTemplateBeforeChoosingAnotherOpensTheOneChosen) {
    // Three items here against one in the untitled template, so the item count tells which of them
    // is open.
    PutTemplate("Chosen", {MakeItem(kLabelText, {0, 0, 20, 60}, "A"), MakeItem(kLabelLine, {0, 0, 9, 9}),
                           MakeItem(kLabelOval, {0, 0, 9, 9})});
    ASSERT_NE(Open(), nullptr);
    MakeUntitledChange();
    // Cancel for the first choice, Save for the second. Save on an untitled template leads on to
    // the Save As dialog.
    Answer({{67, {2, 1}}});
    ChooseTemplate(3);  // Cancel: the popup goes back to the untitled item
    EXPECT_EQ(tb::GetControlValue(leTemplateNameMenu), 1);
    EXPECT_EQ(ItemCount(), 1u);
    {
        // Saving names the template and rebuilds the popup before the choice is read.
        DialogRun run({Text(4, "First"), Click(1)});
        // Before saving, item 3 is "Chosen". Afterwards the popup holds only "Chosen" and "First",
        // so there is no item 3, and the editor must still open the template that was picked.
        ChooseTemplate(3);
        EXPECT_EQ(run.done(), 2u);
    }
    EXPECT_EQ(EditedName(), "Chosen");
    EXPECT_EQ(ItemCount(), 3u);
    EXPECT_EQ(TemplateMenu(), (std::vector<std::string>{"Chosen", "First"}));
    EXPECT_EQ(tb::GetControlValue(leTemplateNameMenu), 1);
    EXPECT_EQ(FolderEntries(folders->templates()), (std::vector<std::string>{"Chosen", "First"}));
}

TEST_F(LabelEditorWindow, TheControlsWorkOnlyWhileTheEditorIsActive) {
    WindowRef w = Open();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(Enabled(leNewTemplateBtn));
    EXPECT_TRUE(Enabled(leTemplateNameMenu));
    EXPECT_TRUE(Enabled(sg_lewcViewHScrollBar));
    OpenTestCatalog("front.qvc");
    RunLoopUntilIdle();
    ASSERT_FALSE(tb::IsWindowActive(w));
    EXPECT_FALSE(Enabled(leNewTemplateBtn));
    EXPECT_FALSE(Enabled(leSaveAsTemplateBtn));
    EXPECT_FALSE(Enabled(leTemplateNameMenu));
    EXPECT_FALSE(Enabled(sg_lewcViewHScrollBar));
    // The window is already open, so this brings it to the front, and becoming active turns its
    // controls on again.
    LELabelEditor();
    RunLoopUntilIdle();
    EXPECT_TRUE(Enabled(leNewTemplateBtn));
    EXPECT_TRUE(Enabled(sg_lewcViewVScrollBar));
}

TEST_F(LabelEditorWindow, AFailedWriteShowsItsOwnErrorAndKeepsTheChanges) {
    OpenNamedAndChange("Kept");
    // Made read-only after the template was written and opened, so it is the save that fails.
    ReadOnlyFolder readOnly(folders->templates());
    if (!readOnly.mounted()) GTEST_SKIP() << "a read-only bind mount needs root";
    Answer({{9, {1}}});
    Press(leSaveTemplateBtn);
    // The alert carries the error number as its text, here the one for a write-protected disk.
    EXPECT_EQ(alerts, (std::vector<ShownAlert>{{9, std::to_string(tb::wPrErr)}}));
    // Still unsaved, so the user can try again or use another name.
    EXPECT_EQ(leTemplateHasBeenSaved, 0);
    EXPECT_EQ(EditedName(), "Kept");
    EXPECT_EQ(ItemCount(), 2u);
}

TEST_F(LabelEditorWindow, ADamagedFileShowsItsErrorAndLeavesAnUntitledTemplate) {
    PutTemplate("Whole", {MakeItem(kLabelText, {0, 0, 20, 60}, "First"), MakeItem(kLabelRectangle, {0, 0, 5, 5})});
    std::vector<uint8_t> bytes = ReadFileBytes(folders->templates() + "/Whole");
    // Takes the end off the second record and leaves the first one whole. The count of 0 below
    // shows that the readable item is not kept either.
    bytes.resize(bytes.size() - 10);  // the second record cut short
    folders->Put(folders->templates(), "Cut", bytes, kLabelTemplateFileType);
    ASSERT_NE(Open(), nullptr);
    // The names are sorted, so "Cut" comes first and is item 3.
    ASSERT_EQ(TemplateMenu(), (std::vector<std::string>{"Untitled", "-", "Cut", "Whole"}));
    Answer({{8, {1}}});
    ChooseTemplate(3);
    EXPECT_EQ(alerts, (std::vector<ShownAlert>{{8, std::to_string(tb::eofErr)}}));
    EXPECT_EQ(EditedName(), "");
    EXPECT_EQ(ItemCount(), 0u);
    EXPECT_EQ(tb::GetControlValue(leTemplateNameMenu), 1);
    EXPECT_EQ(leTemplateHasBeenSaved, 1);
}

// Every way the editor stays open during a quit keeps the application
// running with the template and its changes.
TEST_F(LabelEditorWindow, AQuitThatTheEditorRefusesIsCalledOff) {
    struct Case {
        const char* what;
        int16_t answer;  // to the unsaved-changes alert
        bool untitled;   // else a named template in a read-only folder
    };
    // The three ways of refusing: Cancel on the alert, Save followed by a cancelled Save As, and
    // Save on a named template whose write fails.
    for (const Case& k : {Case{"Cancel", 2, true}, Case{"Save As cancelled", 1, true}, Case{"a failing Save", 1, false}}) {
        SCOPED_TRACE(k.what);
        std::unique_ptr<ReadOnlyFolder> readOnly;
        if (k.untitled) {
            ASSERT_NE(Open(), nullptr);
            MakeUntitledChange();
        } else {
            OpenNamedAndChange("Locked");
            // Only now, because the template file had to be written to this folder first.
            readOnly = std::make_unique<ReadOnlyFolder>(folders->templates());
            if (!readOnly->mounted()) {
                // The next round opens an editor of its own, so this one must be closed before the
                // round is skipped.
                CloseAllWindowsForTests();
                continue;  // a read-only bind mount needs root
            }
        }
        // The first alert is checked below and has to be one from this round.
        alerts.clear();
        // Alert 9 reports a failed write, so its answer is used only in the last case.
        Answer({{67, {k.answer}}, {9, {1}}});
        const size_t items = ItemCount();
        {
            // Only the cancelled Save As brings this dialog up, so the number of steps played is
            // not checked here.
            DialogRun run({Click(2)});  // the Save As dialog, when it comes
            DoQuit();
            RunLoopUntilIdle();
        }
        // Both must be down again. If either stayed set, the refusal would not have called the
        // quit off.
        EXPECT_FALSE(gQuit);
        EXPECT_FALSE(gQuitEvent);
        ASSERT_NE(leWindow, nullptr);
        EXPECT_TRUE(tb::IsValidWindowPtr(leWindow));
        EXPECT_EQ(ItemCount(), items);
        EXPECT_EQ(leTemplateHasBeenSaved, 0);
        EXPECT_EQ(alerts.front().number, 67);
        CloseAllWindowsForTests();
        readOnly.reset();
    }
}

TEST_F(LabelEditorWindow, TheMenusFollowTheEditorInFront) {
    ASSERT_NE(Open(), nullptr);
    // The tests look at the menus without opening them, so the adjustment is called by hand before
    // each group of checks.
    MAdjustMenus();
    tb::MenuRef file = tb::GetMenuHandle(kFileMenuID);
    for (uint16_t i : {1, 2, 5, 6, 7, 9, 11, 12, 14}) EXPECT_FALSE(tb::IsMenuItemEnabled(file, i)) << i;
    EXPECT_TRUE(tb::IsMenuItemEnabled(file, 4));
    // Item 0 stands for the menu as a whole.
    EXPECT_FALSE(tb::IsMenuItemEnabled(tb::GetMenuHandle(kLabelsMenuID), 0));
    tb::MenuRef edit = tb::GetMenuHandle(kEditMenuID);
    // Item 10 needs both an item in the template and the arrow tool: it is off for the empty
    // template, on once a rectangle exists, and off again under a drawing tool.
    EXPECT_FALSE(tb::IsMenuItemEnabled(edit, 10));
    AddItem(MakeItem(kLabelRectangle, {0, 0, 5, 5}));
    MAdjustMenus();
    EXPECT_TRUE(tb::IsMenuItemEnabled(edit, 10));
    leCurrentState.itemKind = kLabelRectangle;  // a drawing tool
    MAdjustMenus();
    EXPECT_FALSE(tb::IsMenuItemEnabled(edit, 10));
    leCurrentState.itemKind = kLabelArrow;
    // Close (Ctrl+W) asks about the change and closes on Don't Save.
    Answer({{67, {3}}});
    tb::SimulateKey(leWindow, uint32_t{'w'}, tb::cmdKey);
    RunLoopUntilIdle();
    EXPECT_EQ(leWindow, nullptr);
    EXPECT_EQ(alerts, (std::vector<ShownAlert>{{67, "Untitled"}}));
    // Another window's menus come back whole.
    OpenTestCatalog("after.qvc");
    MAdjustMenus();
    // The editor turned this whole menu off, so it must be turned on again for the catalog.
    EXPECT_TRUE(tb::IsMenuItemEnabled(tb::GetMenuHandle(kLabelsMenuID), 0));
    EXPECT_TRUE(tb::IsMenuItemEnabled(file, 1));
}

}  // namespace
