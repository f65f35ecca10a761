// The rename box, New Folder and the colour labels, driven in a live catalog
// window of a scanned real folder with posted clicks, keys, pointer motion
// and timer ticks.
#include "Sources/ItemManipulation/renameItems.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <iterator>
#include <memory>

#include "Sources/Interface/keyboard.h"
#include "Sources/Interface/selection.h"
#include "Sources/Palvek/menus.h"
#include "Toolbox/Clipboard.h"
#include "tests/support/ArchiveWriter.h"
#include "tests/support/ClickWindow.h"
#include "tests/support/ClipboardLock.h"
#include "tests/support/MountedFolder.h"
#include "tests/support/ScanHarness.h"
#include "tests/support/ScannedTree.h"

using namespace qvtest;

namespace {

// X11 keysym values, the form in which SimulateKey takes a key.
enum : uint32_t { kKeyReturn = 0xff0d, kKeyEscape = 0xff1b, kKeyTab = 0xff09 };

// Drives the rename box through a real window. OpenScanned must come first, since it sets the disk
// that the path lookups use. The box can then be opened in two ways: ClickSelectedName only arms
// the delayed open, which a test completes by calling the timer itself, while OpenBox presses
// Return and gets the box at once. Key and Menu then act on whatever is open.
class RenameBox : public ClickWindowTest {
protected:
    void SetUp() override {
        ClickWindowTest::SetUp();
        // The pending open fires only when a test ticks it.
        RISetPendingDelayForTests(3600);
    }
    void TearDown() override {
        // A pending open is dropped before the base class takes the windows down, and the normal
        // delay is put back so that the long one does not leak into later tests.
        RICancelPendingEditBox();
        RISetPendingDelayForTests(kRenameBoxDelaySeconds);
        ClickWindowTest::TearDown();
    }

    // A new catalog window holding the scanned tree; with `inside`, showing the
    // disk's contents as its level.
    WindowRef OpenScanned(bool inside = true) {
        // The window opens on an empty catalog and the scan fills it afterwards, so both panes are
        // marked for rebuilding and the list is set up again; otherwise the rows would not show
        // the new entries. The counter gives each document its own file name when one test opens
        // several.
        CatalogBuilder empty;
        WindowRef w = OpenBuiltCatalog(empty, dir / ("scanned " + std::to_string(++documents) + ".qvc"));
        CatalogWindowInfo* c = Catalog(w);
        disk = scanned->ScanInto(c);
        c->rebuildPane1 = c->rebuildPane2 = 1;
        SetUpList(c, w, true, true);
        RunLoopUntilIdle();
        // Goes into the disk as a user would, by selecting it and pressing Command-Down. A
        // non-null levelStack shows that the window now has a level below the list of disks.
        if (inside) {
            SelectOnly(w, DataPtr{disk, kRootOffset});
            DoCmdDownArrow(c, w);
            RunLoopUntilIdle();
            EXPECT_NE(c->levelStack, nullptr);
        }
        return w;
    }
    // The upper-pane row (from 0) showing the entry; -1 when none does.
    static int RowOf(WindowRef w, const DataPtr& spec) {
        // Walks the linked list of visible rows and counts as it goes, so the result is a position
        // in the current display and goes stale when the list is rebuilt.
        int row = 0;
        for (OffscreenEntry* e = Catalog(w)->pane1RowsHead; e; e = e->next, ++row)
            if (DataEqual(e->spec, spec)) return row;
        return -1;
    }
    // Looks the path up on the disk of the latest OpenScanned call, so an entry must be fetched
    // again after another window is opened.
    DataPtr Entry(WindowRef w, const std::string& path) { return scanned->Item(Catalog(w), disk, path); }
    void SelectOnly(WindowRef w, const DataPtr& spec) {
        CatalogWindowInfo* c = Catalog(w);
        ClearSelectionList(c, w, false);
        FileDirInfo r = ScannedTree::Record(c, spec);
        AddASelection(c, w, spec, r, 0, false, 0, true);
        RunLoopUntilIdle();
    }
    // Selects the entry, then clicks its name: the pending open is armed.
    void ClickSelectedName(WindowRef w, const DataPtr& spec) {
        // The entry is selected first because only a click on an already selected name arms the
        // box. The point is kept so that a test can move the pointer by a known distance from it.
        // A failed ASSERT here leaves only this helper, not the calling test.
        SelectOnly(w, spec);
        const int row = RowOf(w, spec);
        ASSERT_GE(row, 0);
        namePoint = NamePoint(w, row);
        Click(w, namePoint);
    }
    // Opens the box on the entry as Return does.
    void OpenBox(WindowRef w, const DataPtr& spec) {
        SelectOnly(w, spec);
        tb::SimulateKey(w, kKeyReturn);
        RunLoopUntilIdle();
        ASSERT_NE(riEditBoxControl, nullptr);
    }
    // A window showing the files apple.txt and pear.txt.
    WindowRef ApplesAndPears() {
        scanned->tree.File("apple.txt", 1);
        scanned->tree.File("pear.txt", 1);
        return OpenScanned();
    }
    // Selected text is the X primary selection, which any other program's
    // selection takes away (the field's selection then goes): a test selects
    // and acts on the selection with no pass of the loop between (`idle` false).
    static void Key(WindowRef w, uint32_t keyval, uint16_t modifiers = 0, bool idle = true) {
        tb::SimulateKey(w, keyval, modifiers);
        if (idle) RunLoopUntilIdle();
    }
    static void Menu(int16_t menu, uint16_t item, bool idle = true) {
        // The menus are adjusted first, as before a real choice, so the command meets the state
        // that fits the current selection and box. The command packs the menu ID into the high 16
        // bits and the item into the low 16: menu 2, item 10 would be 0x0002000A.
        MAdjustMenus();
        HandleMenuCommand((int32_t(menu) << 16) | item, false, false, false);
        if (idle) RunLoopUntilIdle();
    }

    // Held by pointer so that a test looping over cases can swap in a fresh folder for each one.
    std::unique_ptr<ScannedTree> scanned = std::make_unique<ScannedTree>();
    VolumeHandle disk = nullptr;
    tb::Point namePoint{};
    int documents = 0;
};

// The limit applies to each axis by itself, not to the straight-line distance: (-4, 2) is about
// 4.5 pixels away and still opens the box, while 5 along either axis does not.
TEST_F(RenameBox, OpensAfterTheWaitOnlyWhenThePointerStayedWithinFourPixels) {
    struct Case {
        int16_t dh, dv;
        bool opens;
    };
    for (const Case& c : {Case{-4, 2, true}, Case{0, -5, false}, Case{5, 0, false}, Case{0, 0, true}}) {
        SCOPED_TRACE(testing::Message() << c.dh << "," << c.dv);
        scanned = std::make_unique<ScannedTree>();
        scanned->tree.File("apple.txt", 1);
        WindowRef w = OpenScanned();
        ClickSelectedName(w, Entry(w, "apple.txt"));
        ASSERT_TRUE(RIIsEditBoxPending());
        EXPECT_EQ(riEditBoxControl, nullptr) << "the box waits for the timer";
        tb::SimulateMouseMoved(w, tb::Point{int16_t(namePoint.v + c.dv), int16_t(namePoint.h + c.dh)});
        // Called by hand in place of the real timer, which the fixture has set an hour ahead. It
        // ends the wait whether or not the box opens.
        RIEditBoxPendingTimer();
        EXPECT_FALSE(RIIsEditBoxPending());
        EXPECT_EQ(riEditBoxControl != nullptr, c.opens);
        if (c.opens) {
            EXPECT_EQ(tb::GetEditTextUTF8(riEditBoxControl), "apple.txt");
        }
        // The box may still be open here; closing its window must end it too, before the next
        // round replaces the folder.
        CloseAllWindowsForTests();
        EXPECT_FALSE(RIIsEditBoxActive(nullptr, nullptr));
    }
}

TEST_F(RenameBox, AClickOnANameNotYetSelectedOrADoubleClickArmsNothing) {
    scanned->tree.File("Box/in.txt", 1);
    WindowRef w = OpenScanned();
    ClearSelectionList(Catalog(w), w, true);
    const int row = RowOf(w, Entry(w, "Box"));
    // Stamped 600 ticks in the past, ten seconds at 60 ticks a second, so that the next click does
    // not pair with this one as a double click.
    Click(w, NamePoint(w, row), 0, tb::TickCount() - 600);
    EXPECT_FALSE(RIIsEditBoxPending()) << "the first click only selects";
    Click(w, NamePoint(w, row));
    EXPECT_TRUE(RIIsEditBoxPending()) << "a click on the selected name";
    Click(w, NamePoint(w, row));  // with the one before, a double click: the folder opens instead
    EXPECT_FALSE(RIIsEditBoxPending());
    // Firing the timer with nothing pending must do nothing, in case a tick arrives after the wait
    // was called off.
    RIEditBoxPendingTimer();
    EXPECT_EQ(riEditBoxControl, nullptr);
}

// The outcomes fall into three groups. A name already taken shows alert 56 and leaves the box open
// for another try; a name the file system cannot take shows alert 91 and closes it; an empty name,
// or the entry's own name in other case, closes it silently without a rename. The sibling check
// ignores case, so "banana.TXT" clashes with "Banana.txt" even on a disk that would allow both.
TEST_F(RenameBox, ReturnAppliesTheTypedNameAndEachOtherWayOutKeepsIt) {
    struct Case {
        const char* name;
        std::string typed;
        std::vector<int16_t> alerts;
        bool boxStays;
        std::vector<std::string> onDisk;  // sorted
        const char* shown;                // the entry's name afterwards
    };
    const std::string longName(300, 'n');
    // Sorted by byte value, which puts the capital "B" before the small letters.
    const std::vector<std::string> untouched{"Banana.txt", "apple.txt", "ghost.txt"};
    const Case cases[] = {
        {"a sibling's name in other case", "banana.TXT", {56}, true, untouched, "apple.txt"},
        {"a name on disk the catalog never saw", "ghost.txt", {56}, true, untouched, "apple.txt"},
        {"a slash", "a/b", {}, false, {"Banana.txt", "a:b", "ghost.txt"}, "a/b"},
        {"dot dot", "..", {91}, false, untouched, "apple.txt"},
        {"300 bytes", longName, {91}, false, untouched, "apple.txt"},
        {"empty", "", {}, false, untouched, "apple.txt"},
        {"its own name in other case", "APPLE.TXT", {}, false, untouched, "apple.txt"},
        {"a new name", "cherry.txt", {}, false, {"Banana.txt", "cherry.txt", "ghost.txt"}, "cherry.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scanned = std::make_unique<ScannedTree>();
        scanned->tree.File("apple.txt", 4);
        scanned->tree.File("Banana.txt", 2);
        WindowRef w = OpenScanned();
        scanned->tree.File("ghost.txt", 3);  // made after the scan
        const DataPtr apple = Entry(w, "apple.txt");
        OpenBox(w, apple);
        tb::SetEditTextUTF8(riEditBoxControl, c.typed);
        AlertScript alerts({{56, {1}}, {91, {1}}, {24, {1}}});
        Key(w, kKeyReturn);
        EXPECT_EQ(alerts.shown(), c.alerts);
        EXPECT_EQ(riEditBoxControl != nullptr, c.boxStays);
        EXPECT_EQ(FolderEntries(scanned->tree.root()), c.onDisk);
        EXPECT_EQ(GetItemNameUTF8(Catalog(w), apple, ScannedTree::Record(Catalog(w), apple)), c.shown);
        struct stat st;
        EXPECT_EQ(stat(scanned->tree.Path("ghost.txt").c_str(), &st), 0);
        // The three files have sizes 4, 2 and 3, so a rename of "apple.txt" over this one would
        // show up as size 4.
        EXPECT_EQ(st.st_size, 3) << "the file the catalog never saw is untouched";
        // A savedState of 0 marks the catalog as changed. It must be 0 exactly when the name
        // changed: "cherry.txt" sets it, while "APPLE.TXT" and the refused names leave it alone.
        EXPECT_EQ(Catalog(w)->savedState == 0, std::string(c.shown) != "apple.txt");
        if (c.boxStays) {
            Key(w, kKeyEscape);
            EXPECT_EQ(riEditBoxControl, nullptr);
        }
        CloseAllWindowsForTests();
    }
}

TEST_F(RenameBox, EscTabAClickOrACommandAbandonTheBox) {
    WindowRef w = ApplesAndPears();
    const DataPtr apple = Entry(w, "apple.txt");
    // Each way out runs against a box whose text was already changed, so a way that applied the
    // name instead of dropping it would leave "changed.txt" in the folder.
    const std::function<void()> ways[] = {
        [&] { Key(w, kKeyEscape); },
        [&] { Key(w, kKeyTab); },
        [&] { Click(w, BlankPoint(w, RowOf(w, Entry(w, "pear.txt")))); },
        [&] { Menu(kViewMenuID, 3); },
    };
    for (size_t i = 0; i < std::size(ways); ++i) {
        SCOPED_TRACE(i);
        OpenBox(w, apple);
        tb::SetEditTextUTF8(riEditBoxControl, "changed.txt");
        ways[i]();
        EXPECT_EQ(riEditBoxControl, nullptr);
        EXPECT_EQ(FolderEntries(scanned->tree.root()), (std::vector<std::string>{"apple.txt", "pear.txt"}));
    }
}

TEST_F(RenameBox, KeysTypeIntoTheBoxAndSelectAllStaysInIt) {
    WindowRef w = ApplesAndPears();
    const DataPtr apple = Entry(w, "apple.txt");
    OpenBox(w, apple);
    // Command-A selects the whole name, so the "x" that follows replaces it instead of being added
    // to it. No loop pass runs between the two keys, or the selection could be lost.
    Key(w, 'a', tb::cmdKey, false);
    Key(w, 'x');
    EXPECT_EQ(tb::GetEditTextUTF8(riEditBoxControl), "x");
    Menu(kEditMenuID, 10, false);  // Select All: the box's text, not every entry
    // One selected entry means the command did not reach the list, where it would have selected
    // "pear.txt" as well.
    EXPECT_EQ(Catalog(w)->selectionEntries, 1u);
    int start = -1, end = -1;
    tb::GetEditTextSelection(riEditBoxControl, start, end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 1);
    Key(w, 'y');
    Key(w, kKeyReturn);
    EXPECT_EQ(riEditBoxControl, nullptr);
    EXPECT_EQ(FolderEntries(scanned->tree.root()), (std::vector<std::string>{"pear.txt", "y"}));
    EXPECT_EQ(Catalog(w)->selectionEntries, 1u);
    ASSERT_NE(Catalog(w)->selectionHead, nullptr);
    // The entry keeps its place in the catalog through the rename, so the DataPtr taken beforehand
    // still names the selected item.
    EXPECT_TRUE(DataEqual(Catalog(w)->selectionHead->spec, apple));
}

TEST_F(RenameBox, TheEditCommandsActOnTheBoxsTextWithOneLevelOfUndo) {
    // The clipboard is shared with other programs, so the lock is held for the whole test; a copy
    // made elsewhere between Cut and Paste would change the result.
    ClipboardLock clipboard;
    scanned->tree.File("apple.txt", 1);
    WindowRef w = OpenScanned();
    OpenBox(w, Entry(w, "apple.txt"));
    Menu(kEditMenuID, 10, false);
    Menu(kEditMenuID, 6);  // Clear
    EXPECT_EQ(tb::GetEditTextUTF8(riEditBoxControl), "");
    EXPECT_EQ(FolderEntries(scanned->tree.root()), std::vector<std::string>{"apple.txt"}) << "nothing trashed";
    EXPECT_EQ(Catalog(w)->selectionEntries, 1u);
    Menu(kEditMenuID, 1);  // Undo
    EXPECT_EQ(tb::GetEditTextUTF8(riEditBoxControl), "apple.txt");
    // With a single level, Undo swaps the current text with the saved one, so a second Undo acts
    // as a redo. The third, below, brings "apple.txt" back for Cut to work on.
    Menu(kEditMenuID, 1);  // Undo again: the text it undid
    EXPECT_EQ(tb::GetEditTextUTF8(riEditBoxControl), "");
    Menu(kEditMenuID, 1);
    Menu(kEditMenuID, 10, false);
    Menu(kEditMenuID, 3);  // Cut
    EXPECT_EQ(tb::GetEditTextUTF8(riEditBoxControl), "");
    Menu(kEditMenuID, 5);  // Paste
    Menu(kEditMenuID, 5);
    EXPECT_EQ(tb::GetEditTextUTF8(riEditBoxControl), "apple.txtapple.txt");
    EXPECT_NE(riEditBoxControl, nullptr);
    EXPECT_EQ(FolderEntries(scanned->tree.root()), std::vector<std::string>{"apple.txt"});
}

TEST_F(RenameBox, ABoxWhoseEntryStopsBeingTheOneSelectedIsAbandoned) {
    WindowRef w = ApplesAndPears();
    const DataPtr apple = Entry(w, "apple.txt");
    OpenBox(w, apple);
    tb::SetEditTextUTF8(riEditBoxControl, "changed.txt");
    // The selection changes under the box, as a drop or a scan changes it.
    FileDirInfo pear = ScannedTree::Record(Catalog(w), Entry(w, "pear.txt"));
    // Adds "pear.txt" beside "apple.txt" without a click or key, so nothing tells the box
    // directly. It has to notice during the loop pass that its entry is no longer the only one
    // selected.
    AddASelection(Catalog(w), w, Entry(w, "pear.txt"), pear, 1, true, 0, true);
    RunLoopUntilIdle();
    EXPECT_FALSE(RIIsEditBoxActive(Catalog(w), w));
    EXPECT_EQ(riEditBoxControl, nullptr);
    // A Return that comes too late must not apply the text typed into the abandoned box.
    Key(w, kKeyReturn);
    EXPECT_EQ(FolderEntries(scanned->tree.root()), (std::vector<std::string>{"apple.txt", "pear.txt"}));
}

TEST_F(RenameBox, ADiskRenamedToItsRealNameLosesItsUserName) {
    scanned->tree.File("apple.txt", 1);
    WindowRef w = OpenScanned(false);
    CatalogWindowInfo* c = Catalog(w);
    const DataPtr root{disk, kRootOffset};
    tb::Str255 real;
    FileDirInfo record = ScannedTree::Record(c, root);
    GetRealVolumeName(c, root, record, real);
    const std::string realName(reinterpret_cast<char*>(real + 1), real[0]);
    struct Case {
        std::string typed;
        std::string userName;  // afterwards
    };
    // Each case that should clear the user name follows one that set it, so an empty result proves
    // the name was removed. An empty text counts here, unlike for a file, where it changes
    // nothing: it takes the disk back to its real name.
    for (const Case& k : {Case{"Shelf 3", "Shelf 3"}, Case{realName, ""}, Case{"Shelf 4", "Shelf 4"}, Case{"", ""}}) {
        SCOPED_TRACE(k.typed);
        OpenBox(w, root);
        tb::SetEditTextUTF8(riEditBoxControl, k.typed);
        Key(w, kKeyReturn);
        EXPECT_EQ(riEditBoxControl, nullptr);
        tb::Str255 user;
        record = ScannedTree::Record(c, root);
        GetUserVolumeName(c, root, record, user);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(user + 1), user[0]), k.userName);
    }
    EXPECT_EQ(FolderEntries(scanned->tree.root()), std::vector<std::string>{"apple.txt"}) << "the disk is not renamed";
}

// "untitled folder" is taken, so the new one gets the number 1. The test then checks that disk,
// catalog and box agree: the folder exists, its record is an empty container, the parent counts
// one more child, and the box is open on that same entry, ready for a name.
TEST_F(RenameBox, NewFolderTakesTheFirstFreeNumberAndOpensItsBox) {
    scanned->tree.Folder("untitled folder");
    scanned->tree.File("zz", 1);
    WindowRef w = OpenScanned();
    CatalogWindowInfo* c = Catalog(w);
    const uint32_t children = ScannedTree::Record(c, DataPtr{disk, kRootOffset}).childCount;
    Menu(kItemsMenuID, 1);
    EXPECT_EQ(FolderEntries(scanned->tree.root()),
              (std::vector<std::string>{"untitled folder", "untitled folder 1", "zz"}));
    const uint32_t made = ItemAtPath(c, disk, "untitled folder 1");
    // Offset 0 means that the path was not found.
    ASSERT_NE(made, 0u);
    const FileDirInfo record = ScannedTree::Record(c, DataPtr{disk, made});
    EXPECT_EQ(record.flags & kFDContainer, kFDContainer);
    EXPECT_EQ(uint32_t{record.childCount}, 0u);
    EXPECT_EQ(uint32_t{ScannedTree::Record(c, DataPtr{disk, kRootOffset}).childCount}, children + 1);
    ASSERT_NE(riEditBoxControl, nullptr);
    EXPECT_TRUE(DataEqual(riEntrySpec, DataPtr{disk, made}));
    EXPECT_EQ(tb::GetEditTextUTF8(riEditBoxControl), "untitled folder 1");
    EXPECT_EQ(c->selectionEntries, 1u);
    EXPECT_EQ(c->savedState, 0);
    tb::SetEditTextUTF8(riEditBoxControl, "Letters");
    Key(w, kKeyReturn);
    EXPECT_EQ(FolderEntries(scanned->tree.root()), (std::vector<std::string>{"Letters", "untitled folder", "zz"}));
}

TEST_F(RenameBox, NewFolderDoesNothingWhileAllDisksShow) {
    scanned->tree.File("zz", 1);
    WindowRef w = OpenScanned(false);
    // Even with the disk selected nothing is made: New Folder works in the level being shown, and
    // the list of all disks is not a folder.
    SelectOnly(w, DataPtr{disk, kRootOffset});
    Menu(kItemsMenuID, 1);
    EXPECT_EQ(FolderEntries(scanned->tree.root()), std::vector<std::string>{"zz"});
    EXPECT_EQ(riEditBoxControl, nullptr);
}

TEST_F(RenameBox, NewFolderInsideAnArchiveIsRefusedWithAnAlert) {
    ArchiveEntrySpec inner;
    inner.name = "inner.txt";
    inner.dataLength = inner.storedData = 10;
    scanned->tree.FileWithBytes("a.sit", StuffIt5Image({inner}).bytes);
    WindowRef w = OpenScanned();
    CatalogWindowInfo* c = Catalog(w);
    const DataPtr archive = Entry(w, "a.sit");
    SelectOnly(w, archive);
    DoCmdDownArrow(c, w);
    RunLoopUntilIdle();
    ASSERT_NE(c->levelStack, nullptr);
    // Makes sure the window really shows the inside of the archive; otherwise the command would
    // act on the disk folder and the refusal would not be tested.
    ASSERT_TRUE(DataEqual(c->levelStack->spec, archive));
    const uint32_t children = ScannedTree::Record(c, archive).childCount;
    AlertScript alerts(42, {1});
    Menu(kItemsMenuID, 1);
    EXPECT_EQ(alerts.shown(), std::vector<int16_t>{42});
    // The child count shows that no record was added to the catalog for the folder that was
    // refused.
    EXPECT_EQ(uint32_t{ScannedTree::Record(c, archive).childCount}, children);
    EXPECT_EQ(FolderEntries(scanned->tree.root()), std::vector<std::string>{"a.sit"});
    EXPECT_EQ(riEditBoxControl, nullptr);
}

TEST_F(RenameBox, LabelsReachTheRealItemsAndTheRows) {
    scanned->tree.File("a.txt", 1);
    scanned->tree.File("b.txt", 1);
    if (!XattrsSupported(scanned->tree.root())) GTEST_SKIP() << "no user xattrs here";
    ASSERT_TRUE(scanned->tree.SetFinderInfo("a.txt", {FourCC("TEXT"), FourCC("ttxt"), 0x0100}));
    WindowRef w = OpenScanned();
    CatalogWindowInfo* c = Catalog(w);
    const DataPtr a = Entry(w, "a.txt"), b = Entry(w, "b.txt");
    SelectOnly(w, a);
    FileDirInfo rb = ScannedTree::Record(c, b);
    AddASelection(c, w, b, rb, RowOf(w, b), true, 0, true);
    // Colour index 5 is stored in the Finder flags as 5 << 1 = 0x0A. Added to the 0x0100 of
    // "a.txt" that gives 0x010A; "b.txt" had no Finder info, so it gets 0x000A alone. The catalog
    // record holds the same number in its own flags, starting at bit 7.
    Menu(kFinderLabelMenuID, 5);  // the fifth item: colour index 5
    uint16_t flags = 0;
    EXPECT_TRUE(FinderFlagsOf(scanned->tree.Path("a.txt"), flags));
    EXPECT_EQ(flags, 0x010A);
    EXPECT_TRUE(FinderFlagsOf(scanned->tree.Path("b.txt"), flags));
    EXPECT_EQ(flags, 0x000A);
    EXPECT_EQ((ScannedTree::Record(c, a).flags & kFDLabelMask) >> 7, 5);
    EXPECT_EQ((Row(w, RowOf(w, b))->record.flags & kFDLabelMask) >> 7, 5) << "the row shows the label at once";
    EXPECT_EQ(c->savedState, 0);

    // The label an entry already has is not written again: a change made
    // behind the catalog's back stays.
    ASSERT_TRUE(scanned->tree.SetFinderInfo("a.txt", {FourCC("TEXT"), FourCC("ttxt"), 0x0104}));
    Menu(kFinderLabelMenuID, 5);
    EXPECT_TRUE(FinderFlagsOf(scanned->tree.Path("a.txt"), flags));
    EXPECT_EQ(flags, 0x0104);

    // None differs from the 5 in the catalog, so this time both files are written. Only the label
    // bits go: 0x0104 becomes 0x0100.
    Menu(kFinderLabelMenuID, 1);  // None
    EXPECT_TRUE(FinderFlagsOf(scanned->tree.Path("a.txt"), flags));
    EXPECT_EQ(flags, 0x0100);
    EXPECT_TRUE(FinderFlagsOf(scanned->tree.Path("b.txt"), flags));
    EXPECT_EQ(flags, 0x0000);
    EXPECT_EQ(ScannedTree::Record(c, b).flags & kFDLabelMask, 0);
}

}  // namespace
