// The rubber band over a live catalog window: its autoscroll while the
// pointer is held below the pane, its shrinking, and selections that redraw
// only when a visible row changed.
#include "Sources/Interface/selection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Sources/Drawing/display.h"
#include "Sources/Drawing/drawData.h"
#include "Sources/Drawing/sorting.h"
#include "Sources/EventHandling/catalogWindowEvents.h"
#include "Sources/Interface/clicking.h"
#include "Sources/Palvek/filing.h"
#include "Toolbox/Windows.h"
#include "tests/support/AppFixture.h"
#include "tests/support/ListLines.h"

using namespace qvtest;

namespace {

class RubberBand : public AppWindowsTest {
protected:
    // `disks` disks "Disk 00" ... at All Disks: one line each.
    WindowRef OpenDisks(int disks) {
        CatalogBuilder b;
        for (int i = 0; i < disks; ++i) {
            const std::string name = "Disk " + std::string(i < 10 ? "0" : "") + std::to_string(i);
            b.AddDisk(Disk(name, uint32_t(i + 1), {File("z", 3)}));
        }
        return OpenBuiltCatalog(b, dir / "band.qvc");
    }
    static void Mouse(WindowRef w, uint16_t what, tb::Point p, uint16_t modifiers = 0) {
        PostMouse(w, what, p, modifiers);
    }
    // The left of the name text of upper-pane row `row`, and a blank spot of
    // the row left of its right-justified size.
    static tb::Point NamePoint(WindowRef w, int row) {
        tb::Rect text;
        DDGetNameQDRectsForRow(Catalog(w), w, Row(w, row)->record, int16_t(row + 1), 0, nullptr, nullptr, &text,
                               nullptr);
        return {int16_t((text.top + text.bottom) / 2), int16_t(text.left + 3)};
    }
    static tb::Point BlankPoint(WindowRef w, int row) {
        tb::Rect r, size;
        DDGetRowQDRect(Catalog(w), w, int16_t(row + 1), 0, r);
        DDGetColumnQDRectForRow(Catalog(w), w, int16_t(row + 1), kColumnSize + 1, 0, size);
        return {int16_t((r.top + r.bottom) / 2), int16_t(size.left + 2)};
    }
    static OffscreenEntry* Row(WindowRef w, int row) {
        OffscreenEntry* e = Catalog(w)->pane1RowsHead;
        for (int i = 0; i < row && e; ++i) e = e->next;
        EXPECT_NE(e, nullptr) << row;
        return e;
    }
    static std::vector<int32_t> Selected(WindowRef w) {
        std::vector<int32_t> lines;
        for (const SelectionEntry* e = Catalog(w)->selectionHead; e; e = e->next) lines.push_back(e->line);
        return lines;
    }
    static std::vector<int32_t> Range(int32_t first, int32_t last) {
        std::vector<int32_t> lines;
        for (int32_t l = first; l <= last; ++l) lines.push_back(l);
        return lines;
    }
    static bool AnySwept(WindowRef w) {
        for (const SelectionEntry* e = Catalog(w)->selectionHead; e; e = e->next)
            if (e->sweepFlag) return true;
        return false;
    }
};

TEST_F(RubberBand, PointerHeldBelowThePaneScrollsOneLineAStepAndSelectsTheNewRows) {
    WindowRef w = OpenDisks(90);
    CatalogWindowInfo* c = Catalog(w);
    ASSERT_LT(c->pane1PageLines + 10, int32_t(c->lineCount));
    const int32_t top = c->pane1TopLine;
    const int32_t value = c->pane1ScrollBar.value;
    const tb::Point press = BlankPoint(w, 2);
    Mouse(w, tb::mouseDown, press);
    ASSERT_EQ(clickMode, kClickSweep);
    tb::Rect clip;
    SetUpSelectionRectClip(c, w, clip);
    const tb::Point below{int16_t(clip.bottom + 20), NamePoint(w, 0).h};
    DoContentMStillDn(below);
    // The rows from the press down to the pane's last row, in view as the pointer left.
    const std::vector<int32_t> before = Selected(w);
    ASSERT_FALSE(before.empty());
    EXPECT_EQ(before.front(), top + 2);
    EXPECT_EQ(c->pane1TopLine, top + 1);
    for (int step = 0; step < 4; ++step) DoContentMStillDn(below);  // the timer's steps
    EXPECT_EQ(c->pane1TopLine, top + 5);
    EXPECT_EQ(c->pane1ScrollBar.value, value + 5);
    EXPECT_EQ(Selected(w), Range(top + 2, before.back() + 4));
    Mouse(w, tb::mouseUp, below);
    EXPECT_FALSE(AnySwept(w));
    EXPECT_EQ(g_cSelectionQDRect.bottom - g_cSelectionQDRect.top, 0);
    EXPECT_EQ(Selected(w), Range(top + 2, before.back() + 4));
}

TEST_F(RubberBand, AShrinkingBandDropsOnlyTheRowsItAdded) {
    WindowRef w = OpenDisks(12);
    Mouse(w, tb::mouseDown, NamePoint(w, 5));
    Mouse(w, tb::mouseUp, NamePoint(w, 5));
    Mouse(w, tb::mouseDown, NamePoint(w, 1), tb::cmdKey);
    Mouse(w, tb::mouseUp, NamePoint(w, 1), tb::cmdKey);
    ASSERT_EQ(Selected(w), (std::vector<int32_t>{1, 5}));
    // Ctrl on a blank spot sweeps on top of the selection.
    Mouse(w, tb::mouseDown, BlankPoint(w, 3), tb::cmdKey);
    ASSERT_EQ(clickMode, kClickSweep);
    DoContentMStillDn(NamePoint(w, 7));
    EXPECT_EQ(Selected(w), (std::vector<int32_t>{1, 3, 4, 5, 6, 7}));
    DoContentMStillDn(NamePoint(w, 4));
    EXPECT_EQ(Selected(w), (std::vector<int32_t>{1, 3, 4, 5}));  // 5 was selected before the sweep
    // Upwards past the press: the rows below it go, those above come.
    DoContentMStillDn(NamePoint(w, 2));
    EXPECT_EQ(Selected(w), (std::vector<int32_t>{1, 2, 3, 5}));
    Mouse(w, tb::mouseUp, NamePoint(w, 2));
    EXPECT_FALSE(AnySwept(w));
    EXPECT_EQ(Catalog(w)->selectionEntries, 4u);
}

// Whether selecting redrew the window: with drawing at once, a redraw sets
// the list up on the spot and so takes back a pending set-up request.
struct RedrawProbe {
    explicit RedrawProbe(CatalogWindowInfo* c) : c(c), saved(g_wDrawEventDisabled) {
        g_wDrawEventDisabled = true;
        c->needsSetUpList = 1;
    }
    ~RedrawProbe() { g_wDrawEventDisabled = saved; }
    bool Redrawn() const { return c->needsSetUpList == 0; }
    CatalogWindowInfo* c;
    bool saved;
};

bool CachedAsSelected(OffscreenEntry* rows, const DataPtr& spec) {
    for (OffscreenEntry* row = rows; row; row = row->next)
        if (DataEqual(row->spec, spec)) return (row->record.flags & kFDSelected) != 0;
    return false;
}

TEST_F(RubberBand, OnlyARowInViewInEitherPaneRedrawsAndARowOutOfBothTouchesNoCachedRow) {
    WindowRef w = OpenDisks(90);
    CatalogWindowInfo* c = Catalog(w);
    // Split into two panes, the lower one showing the lines from 40 on.
    c->splitY = int16_t(c->listTop + 8 * gLineHeight);
    c->pane2ScrollBar = c->pane1ScrollBar;
    c->pane2ScrollBar.value = 41;
    c->rebuildPane1 = c->rebuildPane2 = 1;
    SetUpList(c, w, true, true);
    ASSERT_EQ(c->pane2TopLine, 40);
    ASSERT_LT(c->pane1TopLine + c->pane1PageLines, 40);
    const int32_t outOfBoth = c->pane2TopLine + c->pane2PageLines + 5;
    ASSERT_LT(outOfBoth, int32_t(c->lineCount));

    struct Case {
        int32_t line;
        bool redrawn;
    };
    const Case cases[] = {{outOfBoth, false}, {c->pane2TopLine + 2, true}, {c->pane1TopLine + 3, true}};
    for (const Case& k : cases) {
        DataPtr spec;
        FileDirInfo record;
        ASSERT_TRUE(GetFirstEntry(c, spec, record));
        for (int32_t l = 0; l < k.line; ++l) ASSERT_TRUE(GetNextEntry(c, spec, true, spec, record));
        RedrawProbe probe(c);
        ASSERT_NE(AddASelection(c, w, spec, record, k.line - c->pane1TopLine, true, 0, true), nullptr) << k.line;
        EXPECT_EQ(probe.Redrawn(), k.redrawn) << k.line;
        if (!k.redrawn) {
            EXPECT_FALSE(CachedAsSelected(c->pane1RowsHead, spec));
            EXPECT_FALSE(CachedAsSelected(c->pane2RowsHead, spec));
        }
    }
    EXPECT_EQ(Selected(w), (std::vector<int32_t>{c->pane1TopLine + 3, c->pane2TopLine + 2, outOfBoth}));
}

}  // namespace
