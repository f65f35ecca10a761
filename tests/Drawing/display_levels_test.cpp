/*
 * Folders are opened and entered in real catalogs, and the tests compare what that leaves behind:
 * the line count, the stack of levels, the items of hierarchyMenu, the selection and the scroll
 * position of both panes. Open and Close work on the records alone, so the fixtures mark the
 * window dirty and run the event loop before a test goes in or out of a level. Going down puts the
 * folder and the containers around it on c->levelStack, innermost first, and the menu lists the
 * same levels in that order with All Disks last. Mouse and key tests reach the same state through
 * the event loop.
 */
#include "Sources/Drawing/display_levels.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "Sources/Drawing/display.h"
#include "Sources/Drawing/drawData.h"
#include "Sources/Drawing/windowComponents_status.h"
#include "Sources/EventHandling/catalogWindowEvents.h"
#include "Sources/Interface/clicking.h"
#include "Sources/Interface/keyboard.h"
#include "Sources/Interface/selection.h"
#include "Sources/MoreInterface/utilization_hierarchy.h"
#include "Sources/Palvek/filing.h"
#include "Sources/Palvek/palvek.h"
#include "Toolbox/Navigation.h"
#include "Toolbox/Events.h"
#include "Toolbox/Menus.h"
#include "Toolbox/Windows.h"
#include "tests/support/AppFixture.h"
#include "tests/support/CatalogBuilder.h"
#include "tests/support/DocumentFiles.h"
#include "tests/support/ListLines.h"

using namespace qvtest;

namespace {


DataPtr FirstChild(CatalogWindowInfo* c, const DataPtr& p) { return DataPtr{p.volume, ReadRecord(c, p).firstChild}; }

// The flag is stored before OpenHierarchy runs, and the record is stored again afterwards so that
// the catalog holds r as the call left it. No window is passed, so nothing is redrawn here.
void Open(CatalogWindowInfo* c, const DataPtr& p) {
    FileDirInfo r = ReadRecord(c, p);
    r.flags |= kFDExpanded;
    PutFileData(p, r, c->scratchRefNum);
    OpenHierarchy(c, p, r);
    PutFileData(p, r, c->scratchRefNum);
}

// The record is read again after CloseHierarchy, so that clearing the flag does not write back a
// copy older than the call.
void Close(CatalogWindowInfo* c, const DataPtr& p) {
    FileDirInfo r = ReadRecord(c, p);
    CloseHierarchy(c, nullptr, p, r);
    r = ReadRecord(c, p);
    r.flags &= uint16_t(~kFDExpanded);
    PutFileData(p, r, c->scratchRefNum);
}

// An offset tells items apart only within one volume: the root of every disk is at kRootOffset.
// Both fields have to match.
bool Same(const DataPtr& a, const DataPtr& b) { return a.volume == b.volume && a.offset == b.offset; }

// iconType starts as "no icon", so an item for which the call reports nothing counts as having
// none.
bool HasIcon(uint16_t item) {
    uint8_t iconType = tb::kMenuNoIcon;
    tb::GetMenuItemIconHandle(hierarchyMenu, item, &iconType, nullptr);
    return iconType == tb::kMenuIconRefType;
}

// The built catalog saved at `path` and opened in a window, which is in front.
WindowRef OpenAsDocument(CatalogBuilder& b, const std::string& path) {
    // The catalog goes through a file, so the window has a catalog of its own and outlives the
    // builder. Pointers to items must be taken from that window's catalog afterwards.
    EXPECT_EQ(WriteDocument(b.info(), path, false), tb::noErr);
    tb::FSRef ref;
    tb::FSPathMakeRef(path, ref);
    OpenFileRef(ref, true, false);
    return theFrontWindow;
}

// F holds five files, two of them hidden, so opening it adds three lines normally and five with
// kViewShowHidden. Closing has to take off as many as opening added.
TEST(OpenFolders, HiddenChildrenAreLinesOnlyWhenHiddenItemsShow) {
    CatalogBuilder b;
    ItemSpec hidden1 = File("h1", 1), hidden2 = File("h2", 1);
    hidden1.flags = hidden2.flags = kFDHidden;
    ItemSpec hiddenFolder = Folder("hf", {File("inside", 1)});
    hiddenFolder.flags = kFDHidden;
    VolumeHandle v = b.AddDisk(Disk("D", 1, {Folder("F", {File("a", 1), hidden1, File("b", 1), hidden2, File("c", 1)}),
                                             hiddenFolder}));
    CatalogWindowInfo* c = b.info();
    const DataPtr root{v, kRootOffset};
    Open(c, root);
    const DataPtr folder = FirstChild(c, root);
    // Opening the disk has already counted lines. From zero, the count below is that of F's
    // children alone.
    c->lineCount = 0;
    Open(c, folder);
    EXPECT_EQ(c->lineCount, 3u);
    Close(c, folder);
    EXPECT_EQ(c->lineCount, 0u);
    c->viewFlags |= kViewShowHidden;
    Open(c, folder);
    EXPECT_EQ(c->lineCount, 5u);

    // A hidden folder's children are no lines, hidden or not, unless hidden items show.
    c->viewFlags &= ~kViewShowHidden;
    // The hidden folder was added right after F, so it is F's next sibling.
    DataPtr hf{v, ReadRecord(c, folder).nextSibling};
    FileDirInfo r = ReadRecord(c, hf);
    // Only the flag is set, without OpenHierarchy, so lineCount is not touched.
    // SetRootEntriesToVisible has to find the open but hidden folder by itself.
    r.flags |= kFDExpanded;
    PutFileData(hf, r, c->scratchRefNum);
    // F is still open from above. This count, without hidden items, is the base: showing them must
    // add exactly four lines.
    const uint32_t shown = SetRootEntriesToVisible(c);
    c->viewFlags |= kViewShowHidden;
    EXPECT_EQ(SetRootEntriesToVisible(c), shown + 1 + 2 + 1);  // h1, h2; the hidden folder and its child
}

class Levels : public AppWindowsTest {
protected:
    // A document with Alpha / A / B / C (C holding two files), opened, Alpha
    // and A open so that B is line 2.
    WindowRef OpenDeep() {
        // The builder ends with this method, so c, root, a and bFolder are all read from the
        // catalog of the opened window.
        CatalogBuilder b;
        b.AddDisk(Disk("Alpha", 1, {Folder("A", {Folder("B", {Folder("C", {File("x", 1), File("y", 1)})})})}));
        b.AddDisk(Disk("Beta", 2, {File("z", 1)}));
        WindowRef w = OpenAsDocument(b, dir / "deep.qvc");
        c = Catalog(w);
        root = {c->volumeListHead, kRootOffset};
        Open(c, root);
        a = FirstChild(c, root);
        Open(c, a);
        bFolder = FirstChild(c, a);
        // Open changed the records behind the window's back; one pass of the loop brings the drawn
        // rows up to date before a test acts on them.
        CMarkWindowContentAsDirty(c);
        RunLoopUntilIdle();
        return w;
    }
    CatalogWindowInfo* c = nullptr;
    DataPtr root, a, bFolder;
};

TEST_F(Levels, GoingDownPushesEveryFolderOnThePathAndGoingUpSelectsTheFolderLeft) {
    WindowRef w = OpenDeep();
    // At All Disks the menu holds that one item. Each level adds one, so three levels make the
    // four items expected below.
    ASSERT_EQ(tb::CountMenuItems(hierarchyMenu), 1);
    GoDownInHierarchy(c, w, bFolder, 2);
    ASSERT_TRUE(c->levelStack);
    EXPECT_TRUE(Same(c->levelStack->spec, bFolder));
    ASSERT_TRUE(c->levelStack->outer);
    EXPECT_TRUE(Same(c->levelStack->outer->spec, a));
    ASSERT_TRUE(c->levelStack->outer->outer);
    EXPECT_TRUE(Same(c->levelStack->outer->outer->spec, root));
    EXPECT_EQ(c->levelStack->outer->outer->outer, nullptr);
    EXPECT_EQ(c->levelStack->line, 0);         // B is the first line inside A
    EXPECT_EQ(c->levelStack->outer->line, 0);  // A the first inside Alpha
    // Alpha is the first line at All Disks. Each level keeps the folder's line within its own
    // container, not the 2 that was passed for B.
    EXPECT_EQ(c->levelStack->outer->outer->line, 0);
    EXPECT_EQ(tb::CountMenuItems(hierarchyMenu), 4);
    tb::Str255 text;
    tb::GetMenuItemText(hierarchyMenu, 1, text);
    // A Str255 starts with its length byte, so the text begins at text + 1 and is text[0] bytes
    // long.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), "B");
    EXPECT_NE(tb::GetItemMark(hierarchyMenu, 1), 0);
    for (uint16_t item = 1; item <= 3; ++item) {  // each level's item shows its container's icon
        EXPECT_TRUE(HasIcon(item)) << "item " << item;
    }
    // Inside a level only its contents are lines. C is closed, so its two files do not count.
    EXPECT_EQ(c->lineCount, 1u);  // C
    RunLoopUntilIdle();

    GoUpInHierarchy(c, w);
    EXPECT_TRUE(Same(c->levelStack->spec, a));
    ASSERT_TRUE(c->selectionHead);
    EXPECT_TRUE(Same(c->selectionHead->spec, bFolder));
    EXPECT_EQ(ReadRecord(c, bFolder).flags & kFDExpanded, 0);  // left closed
    // A's only line is B, now closed. Were B left open, C would be counted too and the result
    // would be 2.
    EXPECT_EQ(c->lineCount, 1u);
    EXPECT_EQ(tb::CountMenuItems(hierarchyMenu), 3);
}

// The name is made of UTF-8 bytes outside ASCII. A title or menu item that cut it short or changed
// its encoding would no longer match.
TEST_F(Levels, ALevelIsNamedWholeInTheTitleAndTheMenu) {
    const std::string photo = "\xE5\x86\x99\xE7\x9C\x9F";
    CatalogBuilder b;
    b.AddDisk(Disk("Alpha", 1, {NamedUTF8(Folder("", {File("x", 1)}), photo)}));
    WindowRef w = OpenAsDocument(b, dir / "photos.qvc");
    c = Catalog(w);
    root = {c->volumeListHead, kRootOffset};
    Open(c, root);
    const DataPtr folder = FirstChild(c, root);
    CMarkWindowContentAsDirty(c);
    RunLoopUntilIdle();
    GoDownInHierarchy(c, w, folder, 1);
    ASSERT_TRUE(c->levelStack);
    SetUpWindowTitle(c, w);  // as the commands that change the level do
    const std::string title = TitleOf(w);
    EXPECT_NE(title.find(photo), std::string::npos) << title;
    EXPECT_EQ(tb::GetMenuItemTextUTF8(hierarchyMenu, 1), photo);
}

TEST_F(Levels, ADoubleClickOnAFolderGoesDownIntoIt) {
    WindowRef w = OpenDeep();
    tb::Rect text;  // B's name, on the third line
    DDGetNameQDRectsForRow(c, w, ReadRecord(c, bFolder), 3, 0, nullptr, nullptr, &text, nullptr);
    // A Point takes the vertical coordinate first. Three pixels in from the left edge, at half
    // height, is on the name itself.
    const tb::Point p{int16_t((text.top + text.bottom) / 2), int16_t(text.left + 3)};
    // The loop runs after each event, so every press and release is handled before the next one
    // arrives.
    for (int click = 0; click < 2; ++click) {
        for (uint16_t what : {tb::mouseDown, tb::mouseUp}) {
            tb::EventRecord e;
            e.what = what;
            e.where = p;
            e.window = w;
            if (what == tb::mouseDown) e.modifiers = tb::btnState;  // as a real press carries it
            tb::SimulateUserEvent(e);
            RunLoopUntilIdle();
        }
    }
    ASSERT_TRUE(c->levelStack);
    EXPECT_TRUE(Same(c->levelStack->spec, bFolder));
}

// Item 1 is the level already shown and must change nothing. Item 4 is All Disks, which drops all
// three levels at once.
TEST_F(Levels, TheLastMenuItemGoesUpToAllDisks) {
    WindowRef w = OpenDeep();
    GoDownInHierarchy(c, w, bFolder, 2);
    HandleHierarchyMenuItem(c, w, 1);  // the current level: nothing
    EXPECT_TRUE(Same(c->levelStack->spec, bFolder));
    HandleHierarchyMenuItem(c, w, 4);
    EXPECT_EQ(c->levelStack, nullptr);
    EXPECT_EQ(tb::CountMenuItems(hierarchyMenu), 1);
    ASSERT_TRUE(c->selectionHead);
    // After leaving several levels the selection is the outermost container left, Alpha, and not
    // B, since B is no line at All Disks.
    EXPECT_TRUE(Same(c->selectionHead->spec, root));
    // Every container gone into is left closed: Alpha and Beta.
    EXPECT_EQ(c->lineCount, 2u);
}

// One hierarchyMenu serves all windows, so SetupPopupMenu must build it from the catalog it is
// given: one item for the new window, four for the one inside B.
TEST_F(Levels, ActivationRebuildsTheMenuFromThatWindowsLevels) {
    WindowRef deep = OpenDeep();
    GoDownInHierarchy(c, deep, bFolder, 2);
    ASSERT_TRUE(OpenNewUntitledWindow());
    RunLoopUntilIdle();
    SetupPopupMenu(Catalog(theFrontWindow));
    EXPECT_EQ(tb::CountMenuItems(hierarchyMenu), 1);
    SetupPopupMenu(c);
    EXPECT_EQ(tb::CountMenuItems(hierarchyMenu), 4);
    for (uint16_t item = 1; item <= 4; ++item) {  // the levels' and All Disks' icons
        EXPECT_TRUE(HasIcon(item)) << "item " << item;
    }
    EXPECT_NE(tb::GetItemMark(hierarchyMenu, 1), 0);
    // The mark belongs to the current level only, so All Disks has none while B is shown.
    EXPECT_EQ(tb::GetItemMark(hierarchyMenu, 4), 0);
    DisplayAllDisks(c, deep);
    EXPECT_EQ(c->levelStack, nullptr);
    EXPECT_EQ(tb::CountMenuItems(hierarchyMenu), 1);
}

// Going up from a folder far down the list of Alpha, in a window split in
// two panes of about a dozen lines each: the folder left is selected and
// shown in both panes, however the window went up.
class LeavingALevel : public AppWindowsTest {
protected:
    // zz's line at All Disks (Alpha, f00 to f79, then zz) and inside Alpha.
    static constexpr int32_t kFolderLine = 81, kLineInAlpha = 80;
    // zz is the last of 81 items, far below the first page, so selecting it without scrolling
    // would leave it out of view.
    WindowRef OpenSplit() {
        CatalogBuilder b;
        std::vector<ItemSpec> items;
        for (int i = 0; i < 80; ++i) {
            // Two digits suffice for 0 to 79: three characters and the terminating zero fit in the
            // eight bytes.
            char name[8];
            std::snprintf(name, sizeof name, "f%02d", i);
            items.push_back(File(name, 1));
        }
        items.push_back(Folder("zz", {File("inside", 1)}));
        b.AddDisk(Disk("Alpha", 1, items));
        b.AddDisk(Disk("Beta", 2, {File("z", 1)}));
        WindowRef w = OpenAsDocument(b, dir / "long.qvc");
        c = Catalog(w);
        RunLoopUntilIdle();
        tb::Rect r;
        tb::GetWindowBounds(w, tb::kWindowContentRgn, r);
        // The height is reckoned from listTop, which is known only once the window is open. The
        // split below gives the upper pane 200 pixels of the list.
        r.bottom = int16_t(r.top + c->listTop + 420 + 15);
        tb::SetWindowBounds(w, tb::kWindowContentRgn, r);
        RunLoopUntilIdle();
        root = {c->volumeListHead, kRootOffset};
        Open(c, root);
        // The sibling chain starts at f00 and ends where nextSibling is 0. zz was added last, so
        // the walk stops on it.
        folder = FirstChild(c, root);
        while (ReadRecord(c, folder).nextSibling != 0) folder.offset = ReadRecord(c, folder).nextSibling;
        c->splitY = int16_t(c->listTop + 200);
        // Both row caches were made for the unsplit window. They are marked for rebuilding and the
        // scroll bars reset before the drawing that fills them.
        c->rebuildPane1 = c->rebuildPane2 = 1;
        ResetScrollbars(c, w);
        CMarkWindowContentAsDirty(c);
        CDrawWindow(w);
        RunLoopUntilIdle();
        return w;
    }
    // Whether `line` is on a full row of the pane.
    static bool Shows(int32_t top, int16_t page, int32_t line) { return top <= line && line <= top + page - 2; }
    CatalogWindowInfo* c = nullptr;
    DataPtr root, folder;
};

TEST_F(LeavingALevel, TheFolderLeftIsInViewInBothPanes) {
    const struct {
        const char* how;
        void (*goUp)(CatalogWindowInfo*, WindowRef);
    } ways[] = {
        {"the menu item of Alpha", [](CatalogWindowInfo* c, WindowRef w) { HandleHierarchyMenuItem(c, w, 2); }},
        {"Ctrl-Up", [](CatalogWindowInfo* c, WindowRef w) { DoCmdUpArrow(c, w); }},
    };
    WindowRef w = OpenSplit();
    ASSERT_EQ(ItemName(c, folder), "zz");
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        GoDownInHierarchy(c, w, folder, kFolderLine);
        RunLoopUntilIdle();
        ASSERT_EQ(c->pane1TopLine, 0);
        ASSERT_EQ(c->pane2TopLine, 0);
        way.goUp(c, w);
        RunLoopUntilIdle();
        ASSERT_TRUE(c->levelStack);
        EXPECT_TRUE(Same(c->levelStack->spec, root));
        ASSERT_TRUE(c->selectionHead);
        EXPECT_TRUE(Same(c->selectionHead->spec, folder));
        EXPECT_EQ(c->selectionHead->line, kLineInAlpha);
        // Shows leaves out the last row of a page, which may be cut off. Pages of more than four
        // lines make sure a pane has full rows to show.
        ASSERT_GT(c->pane1PageLines, 4);
        ASSERT_GT(c->pane2PageLines, 4);
        EXPECT_TRUE(Shows(c->pane1TopLine, c->pane1PageLines, kLineInAlpha)) << c->pane1TopLine;
        EXPECT_TRUE(Shows(c->pane2TopLine, c->pane2PageLines, kLineInAlpha)) << c->pane2TopLine;
        // The rows follow: the folder is a cached row of each pane.
        for (OffscreenEntry* head : {c->pane1RowsHead, c->pane2RowsHead}) {
            bool cached = false;
            for (OffscreenEntry* row = head; row; row = row->next) cached = cached || Same(row->spec, folder);
            EXPECT_TRUE(cached);
        }
        // Dropping the levels lets the next way start from All Disks again.
        DisplayAllDisks(c, w);
        RunLoopUntilIdle();
    }
}

TEST_F(LeavingALevel, CtrlDownEntersTheOneSelectedFolderOnly) {
    WindowRef w = OpenSplit();
    const DataPtr file = FirstChild(c, root);
    // The line is given relative to the top of the upper pane, so pane1TopLine is taken off.
    AddASelection(c, w, folder, ReadRecord(c, folder), kFolderLine - c->pane1TopLine, true, 0, false);
    AddASelection(c, w, file, ReadRecord(c, file), 1 - c->pane1TopLine, true, 0, false);
    // A folder and a file: no level; the real items are to be opened, and
    // their disk, which is not mounted, is asked for (the user cancels).
    int asked = 0;
    // The hook answers the dialog as soon as it is shown. It holds a reference to the local count,
    // so it is removed right after the command.
    tb::NavSetShownHookForTests([&] {
        ++asked;
        tb::NavTestRespond(false);
    });
    DoCmdDownArrow(c, w);
    tb::NavSetShownHookForTests(nullptr);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(c->levelStack, nullptr);
    // Without the file, the folder is the only selection, and the same command now enters it.
    ClearSelectionList(c, w, false);
    AddASelection(c, w, folder, ReadRecord(c, folder), kFolderLine - c->pane1TopLine, false, 0, false);
    DoCmdDownArrow(c, w);
    RunLoopUntilIdle();
    ASSERT_TRUE(c->levelStack);
    EXPECT_TRUE(Same(c->levelStack->spec, folder));
    EXPECT_EQ(c->lineCount, 1u);  // inside
    EXPECT_EQ(tb::CountMenuItems(hierarchyMenu), 3);  // zz, Alpha, All Disks
    // What was selected outside is not a line inside zz, so entering empties the selection.
    EXPECT_EQ(c->selectionHead, nullptr);
}

TEST_F(LeavingALevel, ThePopupButtonChoosesALevelAndTheUpButtonGoesUpOne) {
    WindowRef w = OpenSplit();
    GoDownInHierarchy(c, w, folder, kFolderLine);
    RunLoopUntilIdle();
    ASSERT_EQ(tb::CountMenuItems(hierarchyMenu), 3);  // zz, Alpha, All Disks
    // The rectangle is worked out anew at each call from the window's present layout, by the
    // function passed in.
    const auto centre = [&](void (*rectOf)(const CatalogWindowInfo*, WindowRef, tb::Rect&)) {
        tb::Rect r;
        rectOf(c, w, r);
        return tb::Point{int16_t((r.top + r.bottom) / 2), int16_t((r.left + r.right) / 2)};
    };
    const auto mouse = [&](uint16_t what, tb::Point p) {
        tb::EventRecord e;
        e.what = what;
        e.where = p;
        e.window = w;
        tb::SimulateUserEvent(e);
        RunLoopUntilIdle();
    };
    // The second item down is Alpha's; Esc ends the menu should the keys not choose.
    for (uint8_t key : {tb::kDownArrowCharCode, tb::kDownArrowCharCode, tb::kReturnCharCode, tb::kEscapeCharCode}) {
        // The keys are queued before the press, so that the menu finds them waiting when it opens.
        // The first Down reaches zz, the second Alpha, and Return chooses it.
        tb::EventRecord k;
        k.what = tb::keyDown;
        k.message = key;
        tb::PostEventRecord(k);
    }
    mouse(tb::mouseDown, centre(WCCalcHierMenuRect));
    mouse(tb::mouseUp, centre(WCCalcHierMenuRect));
    // Keys the menu did not use, such as the Esc after Return, would otherwise reach the window in
    // the next run of the loop.
    tb::FlushEvents(tb::everyEvent);
    ASSERT_TRUE(c->levelStack);
    EXPECT_TRUE(Same(c->levelStack->spec, root));
    ASSERT_TRUE(c->selectionHead);
    EXPECT_TRUE(Same(c->selectionHead->spec, folder));
    EXPECT_TRUE(Shows(c->pane2TopLine, c->pane2PageLines, kLineInAlpha)) << c->pane2TopLine;

    // A release off the up button does nothing; one on it goes up.
    const tb::Point up = centre(WCCalcUpButtonRect);
    mouse(tb::mouseDown, up);
    EXPECT_EQ(clickMode, kClickUpButton);
    // This point is among the rows of the list, so the press is given up and Alpha stays the
    // current level.
    mouse(tb::mouseUp, tb::Point{int16_t(c->listTop + 40), 100});
    ASSERT_TRUE(c->levelStack);
    EXPECT_TRUE(Same(c->levelStack->spec, root));
    mouse(tb::mouseDown, up);
    mouse(tb::mouseUp, up);
    // Alpha was the only level left, so going up one empties the stack and selects Alpha at All
    // Disks.
    EXPECT_EQ(c->levelStack, nullptr);
    ASSERT_TRUE(c->selectionHead);
    EXPECT_TRUE(Same(c->selectionHead->spec, root));
    // At All Disks the up button is not a button.
    mouse(tb::mouseDown, up);
    EXPECT_EQ(clickMode, kClickNone);
    mouse(tb::mouseUp, up);
}

TEST_F(LeavingALevel, WithoutASelectionUpdatingThePanesLeavesThemWhereTheyAre) {
    WindowRef w = OpenSplit();
    c->pane1ScrollBar.value = 11;
    c->pane2ScrollBar.value = 21;
    CMarkWindowContentAsDirty(c);
    CDrawWindow(w);
    RunLoopUntilIdle();
    ASSERT_EQ(c->pane1TopLine, 10);
    ASSERT_EQ(c->pane2TopLine, 20);
    // With nothing selected there is no line to bring into view, so neither pane may move.
    UpdatePanes(c, w);
    RunLoopUntilIdle();
    EXPECT_EQ(c->pane1TopLine, 10);
    EXPECT_EQ(c->pane2TopLine, 20);
    EXPECT_EQ(c->needsSetUpList, 0);  // drawn
}

}  // namespace
