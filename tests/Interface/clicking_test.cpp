#include "Sources/Interface/clicking.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Sources/Drawing/display.h"
#include "Sources/Drawing/drawData.h"
#include "Sources/EventHandling/catalogWindowEvents.h"
#include "Sources/Interface/keyboard.h"
#include "Sources/Interface/selection.h"
#include "Sources/Palvek/filing.h"
#include "Toolbox/Windows.h"
#include "tests/support/AppFixture.h"
#include "tests/support/DocumentFiles.h"

using namespace qvtest;

namespace {

class CatalogClicks : public AppWindowsTest {
protected:
    // Disks "Disk 0" ... at All Disks, each holding a folder and a file.
    WindowRef OpenDisks(int disks) {
        CatalogBuilder b;
        for (int i = 0; i < disks; ++i)
            b.AddDisk(Disk("Disk " + std::to_string(i), uint32_t(i + 1),
                           {Folder("Docs", {File("x", 1), File("y", 2)}), File("z", 3)}));
        return OpenBuiltCatalog(b, dir / "clicks.qvc");
    }

    static void Mouse(WindowRef w, uint16_t what, tb::Point p, uint16_t modifiers = 0) {
        PostMouse(w, what, p, modifiers);
    }
    static void Click(WindowRef w, tb::Point p, uint16_t modifiers = 0) {
        Mouse(w, tb::mouseDown, p, modifiers);
        Mouse(w, tb::mouseUp, p, modifiers);
    }
    static void Key(WindowRef w, uint8_t code, uint16_t modifiers = 0) { PressKey(w, code, modifiers); }

    // The middle of the name text, the triangle and a blank spot of upper-pane row `row` (0-based).
    static tb::Point NamePoint(WindowRef w, int row) { return Part(w, row, 0); }
    static tb::Point TrianglePoint(WindowRef w, int row) { return Part(w, row, 1); }
    static tb::Point BlankPoint(WindowRef w, int row) {
        tb::Rect r;
        DDGetRowQDRect(Catalog(w), w, int16_t(row + 1), 0, r);
        tb::Rect size;
        DDGetColumnQDRectForRow(Catalog(w), w, int16_t(row + 1), kColumnSize + 1, 0, size);
        return {int16_t((r.top + r.bottom) / 2), int16_t(size.left + 2)};  // the size text is right-justified
    }
    static tb::Point Part(WindowRef w, int row, int which) {
        CatalogWindowInfo* c = Catalog(w);
        OffscreenEntry* e = c->pane1RowsHead;
        for (int i = 0; i < row && e; ++i) e = e->next;
        EXPECT_NE(e, nullptr);
        tb::Rect triangle, text;
        DDGetNameQDRectsForRow(c, w, e->record, int16_t(row + 1), 0, &triangle, nullptr, &text, nullptr);
        const tb::Rect& r = which == 0 ? text : triangle;
        return {int16_t((r.top + r.bottom) / 2), int16_t(which == 0 ? r.left + 3 : (r.left + r.right) / 2)};
    }

    static std::vector<int32_t> Selected(WindowRef w) {
        std::vector<int32_t> lines;
        for (const SelectionEntry* e = Catalog(w)->selectionHead; e; e = e->next) lines.push_back(e->line);
        return lines;
    }
};

TEST_F(CatalogClicks, ClicksSelectPlainlyWithCtrlAndWithShiftAndABlankPressClears) {
    WindowRef w = OpenDisks(6);
    Click(w, NamePoint(w, 1));
    EXPECT_EQ(Selected(w), (std::vector<int32_t>{1}));
    EXPECT_EQ(Catalog(w)->selectedItems, 0u);  // disks are not counted as items
    Click(w, NamePoint(w, 4), tb::cmdKey);
    EXPECT_EQ(Selected(w), (std::vector<int32_t>{1, 4}));
    Click(w, NamePoint(w, 1), tb::cmdKey);  // Ctrl on a selected row takes it out
    EXPECT_EQ(Selected(w), (std::vector<int32_t>{4}));
    Click(w, NamePoint(w, 1), tb::shiftKey);  // above the selection: the span fills
    EXPECT_EQ(Selected(w), (std::vector<int32_t>{1, 2, 3, 4}));
    EXPECT_EQ(Catalog(w)->selectionEntries, 4u);
    Click(w, NamePoint(w, 2));  // a plain press on a selected row keeps the selection
    EXPECT_EQ(Selected(w), (std::vector<int32_t>{1, 2, 3, 4}));
    Click(w, BlankPoint(w, 2), tb::cmdKey);  // Ctrl on blank keeps it
    EXPECT_EQ(Selected(w).size(), 4u);
    Click(w, BlankPoint(w, 2));  // a blank press starts a rubber band on a cleared selection
    EXPECT_TRUE(Selected(w).empty());
    EXPECT_EQ(Catalog(w)->selectionEntries, 0u);
    EXPECT_EQ(clickMode, 0);
}

TEST_F(CatalogClicks, TriangleOpensAndClosesAndAltOpensTheSubtree) {
    WindowRef w = OpenDisks(3);
    CatalogWindowInfo* c = Catalog(w);
    ASSERT_EQ(c->lineCount, 3u);
    Click(w, NamePoint(w, 2));
    Click(w, TrianglePoint(w, 0));
    EXPECT_EQ(c->lineCount, 5u);  // Docs and z
    EXPECT_EQ(Selected(w), (std::vector<int32_t>{4}));  // the selection moved down with its row
    Click(w, TrianglePoint(w, 0));
    EXPECT_EQ(c->lineCount, 3u);
    EXPECT_EQ(Selected(w), (std::vector<int32_t>{2}));
    Click(w, TrianglePoint(w, 0), tb::optionKey);
    EXPECT_EQ(c->lineCount, 7u);  // Docs opened too
    // A release away from the triangle changes nothing.
    Mouse(w, tb::mouseDown, TrianglePoint(w, 0));
    Mouse(w, tb::mouseUp, NamePoint(w, 3));
    EXPECT_EQ(c->lineCount, 7u);
}

TEST_F(CatalogClicks, ArrowsMoveAndExtendTheSelectionAndStopAtTheEnds) {
    WindowRef w = OpenDisks(4);
    Key(w, tb::kDownArrowCharCode);
    EXPECT_EQ(Selected(w), (std::vector<int32_t>{0}));
    Key(w, tb::kUpArrowCharCode);  // at the first line nothing changes
    EXPECT_EQ(Selected(w), (std::vector<int32_t>{0}));
    Key(w, tb::kDownArrowCharCode, tb::shiftKey);
    Key(w, tb::kDownArrowCharCode, tb::shiftKey);
    EXPECT_EQ(Selected(w), (std::vector<int32_t>{0, 1, 2}));
    Key(w, tb::kDownArrowCharCode);
    EXPECT_EQ(Selected(w), (std::vector<int32_t>{3}));
    Key(w, tb::kDownArrowCharCode);
    EXPECT_EQ(Selected(w), (std::vector<int32_t>{3}));
    ClearSelectionList(Catalog(w), w, true);
    Key(w, tb::kUpArrowCharCode);  // nothing selected: the last line
    EXPECT_EQ(Selected(w), (std::vector<int32_t>{3}));
}

TEST_F(CatalogClicks, TabWalksNamesAndTypingSelectsTheFirstMatch) {
    WindowRef w = OpenDisks(12);  // Disk 0, Disk 1, Disk 10, Disk 11, Disk 2 ...
    Key(w, tb::kTabCharCode);     // nothing selected: the first name
    ASSERT_EQ(Selected(w).size(), 1u);
    const int32_t first = Selected(w)[0];
    Key(w, tb::kTabCharCode);
    ASSERT_EQ(Selected(w).size(), 1u);
    EXPECT_NE(Selected(w)[0], first);
    Key(w, tb::kTabCharCode, tb::shiftKey);
    EXPECT_EQ(Selected(w), (std::vector<int32_t>{first}));
    // "disk 2" typed quickly selects the line named so.
    const uint32_t t = 100000;
    for (const char ch : std::string("disk 2")) SelectString(Catalog(w), w, uint8_t(ch), t);
    ASSERT_EQ(Selected(w).size(), 1u);
    const int32_t disk2 = Selected(w)[0];
    FileDirInfo r;
    GetFileData(Catalog(w)->selectionHead->spec, r, Catalog(w)->scratchRefNum);
    tb::Str255 name;
    GetItemName(Catalog(w), Catalog(w)->selectionHead->spec, r, name);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), "Disk 2");
    // A key 90 ticks later starts a new text: "d" matches the first line.
    SelectString(Catalog(w), w, 'd', t + 90);
    EXPECT_EQ(Selected(w), (std::vector<int32_t>{0}));
    EXPECT_NE(disk2, 0);
}

TEST_F(CatalogClicks, HeaderClickSortsAndAgainReversesAndAStillResizeKeepsTheWidth) {
    WindowRef w = OpenDisks(3);
    CatalogWindowInfo* c = Catalog(w);
    const int16_t slot = c->columnSlotOfKind[kColumnModified];
    ASSERT_GE(slot, 0);
    auto headerPoint = [&](int16_t s, int dh) {
        const tb::Rect& f = c->columns[s].frame;
        return tb::Point{int16_t(c->headerTop + (f.top + f.bottom) / 2), int16_t(f.left + dh)};
    };
    Click(w, headerPoint(slot, 5));
    EXPECT_EQ(c->fileSortMethod, 7);
    EXPECT_EQ(c->volumeSortMethod, 5);
    EXPECT_EQ(c->savedState, 0);
    const uint8_t descending = c->fileSortDescending;
    Click(w, headerPoint(slot, 5));
    EXPECT_EQ(c->fileSortDescending, !descending);
    EXPECT_EQ(c->volumeSortDescending, !descending);
    // Ctrl sorts files only; Alt on Type changes nothing.
    const int16_t size = c->columnSlotOfKind[kColumnSize];
    Click(w, headerPoint(size, 5), tb::cmdKey);
    EXPECT_EQ(c->fileSortMethod, 2);
    EXPECT_EQ(c->volumeSortMethod, 5);

    const uint16_t width = c->columns[0].width;
    const int16_t gap = int16_t(c->columns[0].frame.right - c->columns[0].frame.left + 4);
    c->savedState = 1;
    Click(w, headerPoint(0, gap));
    EXPECT_EQ(c->columns[0].width, width);
    EXPECT_EQ(c->savedState, 1);
    // A drag of the gap 30 pixels to the right widens the column by 30.
    Mouse(w, tb::mouseDown, headerPoint(0, gap));
    DoContentMStillDn(headerPoint(0, gap + 30));
    Mouse(w, tb::mouseUp, headerPoint(0, gap + 30));
    EXPECT_EQ(c->columns[0].width, width + 30);
    EXPECT_EQ(c->columns[1].frame.left, c->columns[0].frame.right + 10);
    EXPECT_EQ(c->savedState, 0);
}

}  // namespace
