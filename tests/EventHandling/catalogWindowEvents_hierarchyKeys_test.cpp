// Opening and closing folders from the keyboard in a real catalog window:
// the arrow keys reach the open and close commands (Alt: the whole subtree).
#include <gtest/gtest.h>

#include "Sources/EventHandling/catalogWindowEvents.h"
#include "Sources/Interface/selection.h"
#include "tests/support/AppFixture.h"
#include "tests/support/CatalogBuilder.h"
#include "Toolbox/Menus.h"
#include "Toolbox/Windows.h"

using namespace qvtest;

namespace {

class HierarchyKeysInWindow : public AppWindowsTest {
protected:
    // One disk: A{a1, a2}, B{b1}, P{Q{R{r}}, S{T{t}}}, x; all closed when read.
    WindowRef Open() {
        CatalogBuilder b;
        b.AddDisk(Disk("Disk", 1,
                       {Folder("A", {File("a1", 1), File("a2", 1)}), Folder("B", {File("b1", 1)}),
                        Folder("P", {Folder("Q", {Folder("R", {File("r", 1)})}), Folder("S", {Folder("T", {File("t", 1)})})}),
                        File("x", 1)}));
        return OpenBuiltCatalog(b, dir / "folders.qvc");
    }
    static void Key(WindowRef w, uint8_t code, uint16_t modifiers = 0) { PressKey(w, code, modifiers); }
    // Looks the item up by its path below the disk and fetches its record anew at each call, so
    // the result shows the state after the last key.
    uint16_t Flags(WindowRef w, const std::string& path) {
        CatalogWindowInfo* c = Catalog(w);
        FileDirInfo r;
        GetFileData(FindItem(c, c->volumeListHead, path), r, 0);
        return r.flags;
    }
    // A null entry gives false, because e is tested before it is used. The line is compared as
    // well as the item, so an entry left with an old line number fails once rows above it open or
    // close.
    bool EntryOn(const SelectionEntry* e, WindowRef w, const std::string& path, int32_t line) {
        CatalogWindowInfo* c = Catalog(w);
        return e && DataEqual(e->spec, FindItem(c, c->volumeListHead, path)) && e->line == line;
    }
};

TEST_F(HierarchyKeysInWindow, CtrlRightOpensTheSelectedFoldersAndCtrlLeftClosesThem) {
    WindowRef w = Open();
    CatalogWindowInfo* c = Catalog(w);
    Key(w, tb::kDownArrowCharCode);  // the disk
    Key(w, tb::kRightArrowCharCode, tb::cmdKey);
    ASSERT_EQ(c->lineCount, 5u);  // Disk, A, B, P, x
    Key(w, tb::kDownArrowCharCode);
    Key(w, tb::kDownArrowCharCode, tb::shiftKey);  // A and B
    ASSERT_EQ(c->selectedItems, 2u);

    Key(w, tb::kRightArrowCharCode, tb::cmdKey);
    EXPECT_EQ(c->lineCount, 8u);
    EXPECT_TRUE(EntryOn(c->selectionHead, w, "A", 1));
    ASSERT_TRUE(c->selectionHead);
    EXPECT_TRUE(EntryOn(c->selectionHead->next, w, "B", 4));
    EXPECT_TRUE(Flags(w, "B/b1") & kFDListed);

    Key(w, tb::kLeftArrowCharCode, tb::cmdKey);
    EXPECT_EQ(c->lineCount, 5u);
    EXPECT_TRUE(EntryOn(c->selectionHead->next, w, "B", 2));
    EXPECT_FALSE(Flags(w, "A") & kFDExpanded);
    EXPECT_FALSE(Flags(w, "B/b1") & kFDListed);
}

TEST_F(HierarchyKeysInWindow, CtrlAltRightLeavesWhatIsBelowAnAlreadyOpenSubfolder) {
    WindowRef w = Open();
    CatalogWindowInfo* c = Catalog(w);
    Key(w, tb::kDownArrowCharCode);
    Key(w, tb::kRightArrowCharCode, tb::cmdKey);
    for (int i = 0; i < 3; ++i) Key(w, tb::kDownArrowCharCode);  // P
    Key(w, tb::kRightArrowCharCode, tb::cmdKey);
    Key(w, tb::kDownArrowCharCode);  // Q
    Key(w, tb::kRightArrowCharCode, tb::cmdKey);
    ASSERT_TRUE(Flags(w, "P/Q") & kFDExpanded);
    // Eight lines are listed by now: Disk, A, B, P, Q, R, S, x. The next key adds only T and t,
    // since R stays closed.
    Key(w, tb::kUpArrowCharCode);  // P again

    Key(w, tb::kRightArrowCharCode, tb::cmdKey | tb::optionKey);
    EXPECT_TRUE(Flags(w, "P/S") & kFDExpanded);
    EXPECT_TRUE(Flags(w, "P/S/T") & kFDExpanded);
    EXPECT_FALSE(Flags(w, "P/Q/R") & kFDExpanded) << "Q was open already: not descended into";
    EXPECT_EQ(c->lineCount, 10u);  // Disk, A, B, P, Q, R, S, T, t, x

    Key(w, tb::kLeftArrowCharCode, tb::cmdKey | tb::optionKey);
    EXPECT_EQ(c->lineCount, 5u);
    // Closing with Alt reaches Q too, although Q had been opened on its own before.
    for (const char* path : {"P", "P/Q", "P/S", "P/S/T"}) EXPECT_FALSE(Flags(w, path) & kFDExpanded) << path;
    EXPECT_TRUE(EntryOn(c->selectionHead, w, "P", 3));
}

TEST_F(HierarchyKeysInWindow, AltWithATitlesLetterOpensItsMenuAndAltArrowsKeepTheirMeaning) {
    // SimulateKey is given these codes for the arrows, not the character codes that the other
    // tests pass to PressKey.
    enum : uint32_t { kDown = 0xff54, kLeft = 0xff51, kRight = 0xff53 };
    WindowRef w = Open();
    CatalogWindowInfo* c = Catalog(w);
    struct Case {
        uint32_t letter;
        int16_t menu;
    };
    const Case cases[] = {{'f', 401}, {'e', 402}, {'i', 403}, {'s', 404}, {'d', 405}, {'v', 406}, {'l', 407}};
    for (const Case& m : cases) {
        SCOPED_TRACE(char(m.letter));
        tb::SimulateKey(w, m.letter, tb::optionKey);
        RunLoopUntilIdle();
        EXPECT_EQ(tb::OpenBarMenu(), m.menu);
        // The menu is closed before the next letter, so each round starts with none open, which
        // OpenBarMenu reports as 0.
        tb::CloseBarMenus();
        RunLoopUntilIdle();
        EXPECT_EQ(tb::OpenBarMenu(), 0);
    }
    EXPECT_EQ(c->selectionHead, nullptr) << "no letter went to type-to-select";

    // Alt with the arrows still opens and closes whole subtrees.
    tb::SimulateKey(w, kDown);
    tb::SimulateKey(w, kRight, tb::cmdKey | tb::optionKey);
    RunLoopUntilIdle();
    EXPECT_TRUE(Flags(w, "P/S/T") & kFDExpanded);
    EXPECT_EQ(tb::OpenBarMenu(), 0);
    tb::SimulateKey(w, kLeft, tb::cmdKey | tb::optionKey);
    RunLoopUntilIdle();
    EXPECT_FALSE(Flags(w, "P/S/T") & kFDExpanded);
    EXPECT_EQ(c->lineCount, 1u);
}

}  // namespace
