/*
 * Feeds wheel turns, scroll bar parts and window events to a search report and checks how it
 * scrolls, sizes itself and closes. OpenRows builds a catalog of one disk and opens a report with
 * one row per file; the helpers then send an event and run the loop until idle, since the scroll
 * bar or the window list is read straight afterwards. Scroll values are numbers of the top row,
 * counted from 1.
 */
#include "Sources/Reports/reportWindowEvents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Sources/Palvek/filing_prefs.h"
#include "Sources/Palvek/utilities_scroll.h"
#include "Sources/Reports/reportLayout.h"
#include "Sources/Reports/reportWindowControls.h"
#include "Toolbox/Controls.h"
#include "Toolbox/Events.h"
#include "Toolbox/Windows.h"
#include "tests/support/ReportWindow.h"

using namespace qvtest;

namespace {

class ReportEvents : public ReportWindowTest {
protected:
    // Starting at f1000 gives the names equal length, so sorting them as text keeps the order in
    // which they were made.
    WindowRef OpenRows(int n) {
        std::vector<ItemSpec> files;
        for (int i = 0; i < n; ++i) files.push_back(File("f" + std::to_string(1000 + i), 1));
        WindowRef catalog = OpenDisks({Disk("D", 1, files)});
        return OpenSearchReport(catalog, AllItems(Catalog(catalog)));
    }
    static int32_t Value(WindowRef w) { return RWCGetVScrollBarCurrentValue(Report(w)); }
    static void Wheel(WindowRef w, int16_t v, tb::WheelMotion m) {
        tb::SimulateWheel(w, tb::Point{v, 100}, m);
        RunLoopUntilIdle();
    }
    // A window event sent to the window's handlers, as the window system sends it.
    static tb::Event Send(WindowRef w, uint32_t kind, tb::OSStatus* result = nullptr) {
        tb::Event e;
        e.eventClass = tb::kEventClassWindow;
        e.kind = kind;
        e.window = w;
        // The handler gets the address of e, so what it writes there, such as the minimum size, is
        // still in the event that is returned.
        const tb::OSStatus status = tb::SendEventToEventTarget(&e, tb::GetWindowEventTarget(w));
        if (result) *result = status;
        RunLoopUntilIdle();
        return e;
    }
    static void Press(WindowRef w, tb::ControlPartCode part) {
        tb::TrackControlPart(UGetLongScrollBarControlH(&Report(w)->vScrollBar), part);
        RunLoopUntilIdle();
    }
};

TEST_F(ReportEvents, TheWheelScrollsOneRowPerStepOverTheRowsOnly) {
    WindowRef w = OpenRows(30);
    ASSERT_NE(w, nullptr);
    Wheel(w, 70, tb::kWheelDown);  // the headers
    Wheel(w, 30, tb::kWheelDown);  // the info section
    EXPECT_EQ(Value(w), 1);
    Wheel(w, 100, tb::kWheelDown);
    EXPECT_EQ(Value(w), 2);
    Wheel(w, 100, tb::kWheelUp);
    Wheel(w, 100, tb::kWheelUp);
    EXPECT_EQ(Value(w), 1);
    RWCSetVScrollBarCurrentValue(Report(w), RWCGetVScrollBarMaximumValue(Report(w)));
    Wheel(w, 300, tb::kWheelDown);
    // 30 rows with 18 in view put the last top row at 30 - 18 + 1 = 13, where a further step down
    // changes nothing.
    EXPECT_EQ(Value(w), 13);
}

TEST_F(ReportEvents, ThePagePartsMoveOneRowLessThanTheView) {
    WindowRef w = OpenRows(60);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(Report(w)->visibleRows, 18);
    Press(w, tb::kControlPageDownPart);
    // A page is 18 - 1 = 17 rows: 1 + 17 = 18 here, 19 - 17 = 2 on the way back, and the next page
    // up stops at 1.
    EXPECT_EQ(Value(w), 18);
    Press(w, tb::kControlDownButtonPart);
    EXPECT_EQ(Value(w), 19);
    Press(w, tb::kControlPageUpPart);
    EXPECT_EQ(Value(w), 2);
    Press(w, tb::kControlPageUpPart);
    EXPECT_EQ(Value(w), 1);
}

TEST_F(ReportEvents, APageMovesAtLeastOneRowWhateverTheFont) {
    WindowRef w = OpenRows(10);
    ASSERT_NE(w, nullptr);
    gPrefFlags |= kPrefReportsUseListFont;
    for (uint16_t size : {200, 400}) {  // one row fits, then none
        gFontSize = size;
        RResizeWindow(Report(w), w);
        // With one row or none in view, a page of one row less would be 0 or negative. The least
        // step of 1 gives 3 to 4, then 3 and 2.
        ASSERT_LE(Report(w)->visibleRows, 1) << size;
        RWCSetVScrollBarCurrentValue(Report(w), 3);
        RPageDown(Report(w));
        EXPECT_EQ(Value(w), 4) << size;
        RPageUp(Report(w));
        RPageUp(Report(w));
        EXPECT_EQ(Value(w), 2) << size;
    }
}

TEST_F(ReportEvents, TheWindowAsksForAtLeast640By275) {
    WindowRef w = OpenRows(3);
    ASSERT_NE(w, nullptr);
    tb::OSStatus result = -1;
    const tb::Event e = Send(w, tb::kEventWindowGetMinimumSize, &result);
    EXPECT_EQ(result, tb::noErr);
    ASSERT_TRUE(e.dimensionsSet);
    EXPECT_EQ(e.dimensions.h, 640);
    EXPECT_EQ(e.dimensions.v, 275);
}

TEST_F(ReportEvents, TheCloseBoxClosesTheReport) {
    WindowRef w = OpenRows(3);
    ASSERT_NE(w, nullptr);
    Send(w, tb::kEventWindowClose);
    EXPECT_EQ(gSearchResultWindow, nullptr);
    EXPECT_EQ(ListedWindows().size(), 1u);
}

}  // namespace
