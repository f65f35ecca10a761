/*
 * Plays mouse gestures against a live search report (clicks, double clicks, marquee drags, header
 * clicks) as well as Select All, and checks the selection, its totals and the sort state. Presses
 * and releases are posted as events; a drag is moved on by calling RTrackMouse for the position
 * and then RHandleMStillDown for a timer tick, so no real time has to pass. Press state lives in
 * globals such as rMouseStillDown and rMUpTime, which the tests check or reset between gestures.
 */
#include "Sources/Reports/reportSelection.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "Sources/Interface/selection.h"
#include "Sources/Palvek/menus.h"
#include "Sources/Palvek/palvek.h"
#include "Sources/Palvek/utilities_draw.h"
#include "Sources/Reports/reportDrawing.h"
#include "Sources/Reports/reportLayout.h"
#include "Sources/Reports/reportWindowControls.h"
#include "Sources/Reports/reportWindowEvents.h"
#include "Toolbox/Clock.h"
#include "Toolbox/Events.h"
#include "Toolbox/Windows.h"
#include "tests/support/ReportWindow.h"

using namespace qvtest;

namespace {

class ReportMouse : public ReportWindowTest {
protected:
    // 40 files "f1000" ..., sorted by name; every fifth one hidden.
    WindowRef OpenForty(const std::string& name = "report.qvc") {
        std::vector<ItemSpec> files;
        for (int i = 0; i < 40; ++i) {
            // Sizes rise with the names, 10 for f1000 to 49 for f1039, so sorting by size gives
            // the same row order as sorting by name.
            ItemSpec f = File("f" + std::to_string(1000 + i), uint64_t(10 + i));
            if (i % 5 == 0) f.flags = kFDHidden;
            files.push_back(f);
        }
        catalog = OpenDisks({Disk("D", 1, files)}, name);
        return OpenSearchReport(catalog, AllItems(Catalog(catalog)));
    }
    static void Press(WindowRef w, tb::Point p, uint16_t modifiers = 0, uint32_t when = 0) {
        PostMouse(w, tb::mouseDown, p, modifiers, when);
    }
    static void Release(WindowRef w, tb::Point p, uint16_t modifiers = 0, uint32_t when = 0) {
        PostMouse(w, tb::mouseUp, p, modifiers, when);
    }
    static void Click(WindowRef w, tb::Point p, uint16_t modifiers = 0, uint32_t when = 0) {
        Press(w, p, modifiers, when);
        Release(w, p, modifiers, when);
    }
    static std::set<int32_t> Selected(WindowRef w) {
        std::set<int32_t> s;
        for (int32_t i = RFirstSelection(Report(w)); i >= 0; i = RNextSelection(Report(w), i)) s.insert(i);
        return s;
    }
    static std::set<int32_t> Range(int32_t a, int32_t b) {
        std::set<int32_t> s;
        for (int32_t i = a; i <= b; ++i) s.insert(i);
        return s;
    }
    static tb::Point HeaderPoint(WindowRef w, int16_t key) {
        int16_t left, right;
        // 640 is the content width and 70 a height inside the header line; Point takes the
        // vertical coordinate first.
        RColumnSpan(Report(w), 640, key, left, right);
        return tb::Point{70, int16_t((left + right) / 2)};
    }
    WindowRef catalog = nullptr;
};

TEST_F(ReportMouse, APressHitsTheIconAndTheTextsButNotTheBlankPartOfARow) {
    WindowRef w = OpenForty();
    ASSERT_NE(w, nullptr);
    ReportWindowInfo* r = Report(w);
    struct Case {
        const char* what;
        uint8_t secondSet;
        tb::Point point;
        bool hit;
    };
    int16_t sizeLeft, sizeRight, kindLeft, kindRight, pathLeft, pathRight;
    RColumnSpan(r, 640, kRKeySize, sizeLeft, sizeRight);
    RColumnSpan(r, 640, kRKeyKind, kindLeft, kindRight);
    // RColumnSpan answers for the set on display, and the path belongs to the second set, so the
    // flag is switched for this one measurement and put back.
    r->showSecondSet = 1;
    RColumnSpan(r, 640, kRKeyPath, pathLeft, pathRight);
    r->showSecondSet = 0;
    // Row 0 starts at 80 and rows are 18 high, so 125 is the middle of row 2, which runs from 116
    // up to 134.
    const int16_t v = 80 + 2 * 18 + 9;  // row 2
    const Case cases[] = {
        {"name", 0, NamePoint(w, 2), true},
        {"icon", 0, {v, 16}, true},
        {"kind text", 0, {v, int16_t(kindLeft + 10)}, true},
        {"blank right part", 0, BlankPoint(w, 2), false},
        {"left of the icon", 0, {v, 3}, false},
        {"path text", 1, {v, int16_t(pathLeft + 10)}, true},
        {"where the size is in the first set", 1, {v, int16_t(sizeLeft + 8)}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        r->showSecondSet = c.secondSet;
        RClearAllSelections(r, w, 0x7FFFFFFF, -1);
        // Row 30 is selected beforehand to tell the outcomes apart: a hit replaces it with row 2,
        // a miss clears it.
        RSetRowSelected(r, 30, true);
        Click(w, c.point, 0, tb::TickCount() + 1000);  // never part of a double click
        EXPECT_FALSE(rMouseStillDown);
        if (c.hit) EXPECT_EQ(Selected(w), std::set<int32_t>{2});
        else EXPECT_TRUE(Selected(w).empty());
        EXPECT_TRUE(TotalsAreExact(w));
        rMUpTime = 0;
    }
}

TEST_F(ReportMouse, ShiftAndCtrlClicksKeepExactTotals) {
    WindowRef w = OpenForty();
    ASSERT_NE(w, nullptr);
    struct Step {
        int row;
        uint16_t modifiers;
        std::set<int32_t> expected;
    };
    // The steps build on one another in this order. Row 12 and then row 5 with Shift grow one
    // block; cmdKey toggles a row, taking 7 out and adding 15.
    const Step steps[] = {
        {10, 0, {10}},
        {12, tb::shiftKey, Range(10, 12)},  // below the first: from the first
        {5, tb::shiftKey, Range(5, 12)},    // above it: to the last
        {7, tb::cmdKey, {5, 6, 8, 9, 10, 11, 12}},
        {15, tb::cmdKey, {5, 6, 8, 9, 10, 11, 12, 15}},
        {3, 0, {3}},
    };
    uint32_t when = tb::TickCount() + 1000;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.row);
        Click(w, NamePoint(w, s.row), s.modifiers, when += 100);
        EXPECT_EQ(Selected(w), s.expected);
        EXPECT_TRUE(TotalsAreExact(w));
    }
    // Rows 5, 10 and 15 are hidden and were selected before the last step, so the zero shows that
    // replacing the selection takes them out of the count.
    EXPECT_EQ(Report(w)->selectedHidden, 0);
    Click(w, NamePoint(w, 0), tb::cmdKey, when += 100);  // f1000 is hidden
    EXPECT_EQ(Report(w)->selectedHidden, 1);
    EXPECT_TRUE(TotalsAreExact(w));
}

TEST_F(ReportMouse, ADoubleClickShowsTheRowInItsCatalogOnlyWhenCloseAndPlain) {
    struct Case {
        int dh;
        uint16_t firstModifiers;
        bool reveals;
    };
    const Case cases[] = {{2, 0, true}, {4, 0, false}, {2, tb::shiftKey, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dh);
        WindowRef w = OpenForty("double" + std::to_string(c.dh) + std::to_string(c.firstModifiers) + ".qvc");
        ASSERT_NE(w, nullptr);
        rMUpTime = 0;
        const tb::Point p = NamePoint(w, 4);
        const uint32_t when = tb::TickCount();
        Click(w, p, c.firstModifiers, when);
        // Two ticks after the first click, the second one makes a pair at 2 pixels' distance but
        // not at 4.
        Click(w, tb::Point{p.v, int16_t(p.h + c.dh)}, 0, when + 2);
        const bool revealed = tb::FrontWindow() == catalog && Catalog(catalog)->selectionHead;
        EXPECT_EQ(revealed, c.reveals);
        if (revealed) {
            EXPECT_EQ(ItemName(Catalog(catalog), Catalog(catalog)->selectionHead->spec), "f1004");
        }
        CloseAllWindowsForTests();
    }
}

TEST_F(ReportMouse, AMarqueeBelowTheWindowScrollsARowPerTickAndSelectsTheRowsReached) {
    WindowRef w = OpenForty();
    ASSERT_NE(w, nullptr);
    ReportWindowInfo* r = Report(w);
    Press(w, BlankPoint(w, 2));
    EXPECT_TRUE(rMouseStillDown);
    EXPECT_TRUE(RWEMouseStillDownTimerArmed());
    RTrackMouse(tb::Point{500, 300});  // below the content
    for (int tick = 0; tick < 3; ++tick) RHandleMStillDown();
    // Three ticks move the value from 1 to 4, so the top row is 3. With 18 visible rows the last
    // whole one is 3 + 17 = 20, and the band covers rows 2 to 20.
    EXPECT_EQ(RWCGetVScrollBarCurrentValue(r), 4);
    // From the row pressed, now above the view, to the last whole row.
    EXPECT_EQ(Selected(w), Range(2, RAbsRef(r, r->visibleRows - 1)));
    EXPECT_TRUE(TotalsAreExact(w));
    Release(w, tb::Point{500, 300});
    EXPECT_FALSE(rMouseStillDown);
    EXPECT_FALSE(RWEMouseStillDownTimerArmed());
    EXPECT_TRUE(UEmptyQDRect(&rSelectionRect));
}

TEST_F(ReportMouse, ACtrlMarqueeAddsToASelectionOutsideItsBand) {
    WindowRef w = OpenForty();
    ASSERT_NE(w, nullptr);
    Click(w, NamePoint(w, 0), 0, tb::TickCount() + 1000);
    // A plain press on a blank part would clear row 0; with cmdKey it stays, and the band's rows
    // are added for as long as the band covers them.
    Press(w, BlankPoint(w, 5), tb::cmdKey);
    const tb::Point to = NamePoint(w, 7);
    RTrackMouse(to);
    RHandleMStillDown();
    EXPECT_EQ(Selected(w), (std::set<int32_t>{0, 5, 6, 7}));
    // Back up to row 6: row 7 leaves the band's selection again.
    RTrackMouse(NamePoint(w, 6));
    RHandleMStillDown();
    EXPECT_EQ(Selected(w), (std::set<int32_t>{0, 5, 6}));
    EXPECT_TRUE(TotalsAreExact(w));
    Release(w, to, tb::cmdKey);
}

TEST_F(ReportMouse, AWindowComingForwardDuringAMarqueeIsLeftAlone) {
    WindowRef w = OpenForty();
    ASSERT_NE(w, nullptr);
    Press(w, BlankPoint(w, 1));
    ASSERT_TRUE(rMouseStillDown);
    // A window of another kind comes to the front during the press.
    ASSERT_TRUE(OpenNewUntitledWindow());
    RunLoopUntilIdle();
    WindowRef front = tb::FrontWindow();
    ASSERT_NE(front, w);
    std::vector<uint8_t> before(sizeof(ReportWindowInfo));
    // Code that took the front window for the report would write into this record, so its bytes
    // are kept for comparison. The copy reads the size of a ReportWindowInfo and needs the record
    // to be at least that large.
    std::memcpy(before.data(), GetWindowRecord(front), before.size());
    RTrackMouse(NamePoint(w, 3));
    RHandleMStillDown();
    EXPECT_EQ(std::memcmp(before.data(), GetWindowRecord(front), before.size()), 0);
    // The drag still acts on the report it began in, although another window is in front.
    EXPECT_EQ(Selected(w), Range(1, 3));
    // The report closing ends the press and its timer.
    CloseAnyWindow(w);
    RunLoopUntilIdle();
    EXPECT_FALSE(rMouseStillDown);
    EXPECT_FALSE(RWEMouseStillDownTimerArmed());
    RHandleMStillDown();  // a late tick finds nothing to do
}

TEST_F(ReportMouse, HeadersSortAndTheSwitchBoxFlipsTheColumnSet) {
    WindowRef w = OpenForty();
    ASSERT_NE(w, nullptr);
    ReportWindowInfo* r = Report(w);
    ASSERT_EQ(r->reportSortKey, kRKeyName);
    // A click on the current sort column reverses the direction; a click on another column changes
    // the key and keeps the direction.
    Click(w, HeaderPoint(w, kRKeyName));
    EXPECT_EQ(r->reportSortReverse, 1);
    EXPECT_EQ(RowNames(w).front(), "f1039");
    Click(w, HeaderPoint(w, kRKeySize));
    EXPECT_EQ(r->reportSortKey, kRKeySize);
    EXPECT_EQ(r->reportSortReverse, 1);  // in the current direction
    EXPECT_EQ(RowNames(w).front(), "f1039");
    // Releasing over a different header cancels: neither Kind nor Modified becomes the key, and
    // the pressed header returns to -1.
    Press(w, HeaderPoint(w, kRKeyKind));
    EXPECT_EQ(g_rPressedHeader, kRKeyKind);
    Release(w, HeaderPoint(w, kRKeyModified));
    EXPECT_EQ(r->reportSortKey, kRKeySize);
    EXPECT_EQ(g_rPressedHeader, -1);

    const tb::Point box{71, int16_t(640 - 8)};
    Click(w, box);
    EXPECT_EQ(r->showSecondSet, 1);
    EXPECT_EQ(defaultReportShowSecond, 1);
    EXPECT_EQ(defaultReportSortType, kRKeySize);
    // The first report is put away before the next opens, so the column set, key and direction
    // found in the new one come from the stored defaults.
    HideSearchResultWindow();
    WindowRef next = OpenSearchReport(catalog, AllItems(Catalog(catalog)));
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(Report(next)->showSecondSet, 1);
    EXPECT_EQ(Report(next)->reportSortKey, kRKeySize);
    EXPECT_EQ(Report(next)->reportSortReverse, 1);
}

TEST_F(ReportMouse, SelectAllReadsEveryRowOnceAndKeepsTheTotals) {
    WindowRef w = OpenForty();
    ASSERT_NE(w, nullptr);
    ChooseMenu(kEditMenuID, 10);
    EXPECT_EQ(Report(w)->selectedCount, 40);
    // Rows 0, 5 and so on up to 35 are hidden: 40 / 5 = 8.
    EXPECT_EQ(Report(w)->selectedHidden, 8);
    EXPECT_TRUE(TotalsAreExact(w));
    EXPECT_EQ(RLastSelection(Report(w)), 39);
    EXPECT_EQ(RPrevSelection(Report(w), 39), 38);
    RClearAllSelections(Report(w), w, 0x7FFFFFFF, -1);
    // An index of -1 stands for no row; the loop in Selected ends on it.
    EXPECT_EQ(RFirstSelection(Report(w)), -1);
    EXPECT_EQ(RLastSelection(Report(w)), -1);
}

}  // namespace
