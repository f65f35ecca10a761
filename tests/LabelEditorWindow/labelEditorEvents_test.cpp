#include "Sources/LabelEditorWindow/labelEditorEvents.h"

#include <gtest/gtest.h>

#include "Sources/LabelEditorWindow/labelEditorDraw.h"
#include "Sources/LabelEditorWindow/labelEditorWindow.h"
#include "Toolbox/Controls.h"
#include "Toolbox/Dialogs.h"
#include "Toolbox/Events.h"
#include "Toolbox/Windows.h"
#include "tests/support/LabelEditor.h"

using namespace qvtest;

namespace {

// Drawings other test programs' windows on the shared display may cause.
constexpr uint32_t kForeignExposures = 3;

class LabelEditorEvents : public LabelEditorTest {
protected:
    // The editor with a 6-inch square template: both bars have room to move.
    WindowRef OpenLarge() {
        WindowRef w = Open();
        if (!w) return nullptr;
        leCurrentDim = LabelTemplateDimensions{6, 4, 1, 1, 0};
        LEMoveAllControls();
        RunLoopUntilIdle();
        return w;
    }
    static int16_t H() { return tb::GetControlValue(sg_lewcViewHScrollBar); }
    static int16_t V() { return tb::GetControlValue(sg_lewcViewVScrollBar); }
    static void Wheel(WindowRef w, tb::Point at, tb::WheelMotion m) {
        tb::SimulateWheel(w, at, m);
        RunLoopUntilIdle();
    }
    static void Bar(tb::ControlRef bar, tb::ControlPartCode part) {
        tb::TrackControlPart(bar, part);
        RunLoopUntilIdle();
    }
    static tb::Event Send(WindowRef w, tb::OSType eventClass, uint32_t kind, tb::Point local = {}) {
        tb::Event e;
        e.eventClass = eventClass;
        e.kind = kind;
        e.window = w;
        e.where = local;
        tb::LocalToGlobal(w, e.where);
        tb::SendEventToEventTarget(&e, tb::GetWindowEventTarget(w));
        RunLoopUntilIdle();
        return e;
    }
};

TEST_F(LabelEditorEvents, AWheelNotchScrollsFivePointsAnywhereInTheContent) {
    WindowRef w = OpenLarge();
    ASSERT_NE(w, nullptr);
    const tb::Point drawing{150, 150}, palette{50, 15}, buttons{200, 400};
    Wheel(w, drawing, tb::kWheelDown);
    EXPECT_EQ(V(), 5);
    Wheel(w, palette, tb::kWheelDown);
    EXPECT_EQ(V(), 10);
    Wheel(w, buttons, tb::kWheelUp);
    EXPECT_EQ(V(), 5);
    Wheel(w, drawing, tb::kWheelRight);
    EXPECT_EQ(H(), 5);
    EXPECT_EQ(V(), 5);
    Wheel(w, drawing, tb::kWheelLeft);
    Wheel(w, drawing, tb::kWheelLeft);
    EXPECT_EQ(H(), -5);
}

TEST_F(LabelEditorEvents, ArrowsStepFifteenPointsAndThePageAreaAView) {
    ASSERT_NE(OpenLarge(), nullptr);
    const int16_t view = tb::GetControlViewSize(sg_lewcViewVScrollBar);
    ASSERT_EQ(view, leDrawingAreaRect.bottom - leDrawingAreaRect.top);
    const int16_t minimum = tb::GetControlMinimum(sg_lewcViewVScrollBar);
    const int16_t maximum = tb::GetControlMaximum(sg_lewcViewVScrollBar);
    ASSERT_GT(maximum - minimum, view + 15);
    LEWCSetViewVScrollBarCurrentValue(minimum);
    Bar(sg_lewcViewVScrollBar, tb::kControlDownButtonPart);
    EXPECT_EQ(V(), minimum + 15);
    Bar(sg_lewcViewVScrollBar, tb::kControlPageDownPart);
    EXPECT_EQ(V(), minimum + 15 + view);
    Bar(sg_lewcViewVScrollBar, tb::kControlPageDownPart);
    EXPECT_EQ(V(), maximum);  // the bar keeps to its range
    LEWCSetViewVScrollBarCurrentValue(1);
    Bar(sg_lewcViewVScrollBar, tb::kControlDownButtonPart);
    EXPECT_EQ(V(), 16);
    EXPECT_EQ(LEWCGetViewVScrollBarCurrentValue(), 16);
    Bar(sg_lewcViewVScrollBar, tb::kControlUpButtonPart);
    Bar(sg_lewcViewVScrollBar, tb::kControlUpButtonPart);
    EXPECT_EQ(V(), -14);
    Bar(sg_lewcViewHScrollBar, tb::kControlUpButtonPart);
    EXPECT_EQ(H(), -15);
    Bar(sg_lewcViewHScrollBar, tb::kControlPageUpPart);
    EXPECT_EQ(H(), tb::GetControlMinimum(sg_lewcViewHScrollBar));
}

// A step draws the window and then it rests: nothing draws it again and
// again (setting the ranges while drawing must not ask for another draw,
// which drew the window several times in every pass of the loop). A busy
// machine may split one draw in two, so a late part of it is allowed.
TEST_F(LabelEditorEvents, AScrollStepDrawsTheWindowAndThenItRests) {
    ASSERT_NE(OpenLarge(), nullptr);
    // Drawing the window system still owes the new window (a busy machine
    // delivers its exposures late) comes before the count.
    RunLoopUntilIdle();
    RunLoopUntilIdle();
    const tb::Point before = LETemplateToWindowOffset();
    const uint32_t draws = leWindowDrawCount;
    Bar(sg_lewcViewHScrollBar, tb::kControlDownButtonPart);
    EXPECT_GE(leWindowDrawCount - draws, 1u);
    const tb::Point after = LETemplateToWindowOffset();
    EXPECT_EQ(after.h, before.h - 14);
    EXPECT_EQ(after.v, before.v);
    // At rest it stops drawing. A redraw loop draws on every pass of the loop
    // (hundreds here); the test programs share one display, so another's
    // window may still expose a few.
    const uint32_t settled = leWindowDrawCount;
    for (int pass = 0; pass < 3; ++pass) RunLoopUntilIdle();
    EXPECT_LE(leWindowDrawCount - settled, kForeignExposures);
    // A step at the end of the range changes nothing and draws nothing.
    LEWCSetViewHScrollBarCurrentValue(tb::GetControlMaximum(sg_lewcViewHScrollBar));
    RunLoopUntilIdle();
    RunLoopUntilIdle();
    const uint32_t atEnd = leWindowDrawCount;
    const tb::Point endOffset = LETemplateToWindowOffset();
    Bar(sg_lewcViewHScrollBar, tb::kControlDownButtonPart);
    RunLoopUntilIdle();
    EXPECT_EQ(LETemplateToWindowOffset().h, endOffset.h);
    EXPECT_LE(leWindowDrawCount - atEnd, kForeignExposures);
}

TEST_F(LabelEditorEvents, TheWindowKeepsAtLeastItsSmallestSize) {
    WindowRef w = Open();
    ASSERT_NE(w, nullptr);
    const tb::Event e = Send(w, tb::kEventClassWindow, tb::kEventWindowGetMinimumSize);
    ASSERT_TRUE(e.dimensionsSet);
    EXPECT_EQ(e.dimensions.h, 465);
    EXPECT_EQ(e.dimensions.v, 310);
    tb::Rect content;
    tb::GetWindowBounds(w, tb::kWindowContentRgn, content);
    tb::SetWindowBounds(w, tb::kWindowContentRgn,
                        tb::Rect{content.top, content.left, int16_t(content.top + 200), int16_t(content.left + 300)});
    RunLoopUntilIdle();
    tb::Rect port;
    tb::GetWindowPortBounds(w, port);
    EXPECT_GE(port.right - port.left, 465);
    EXPECT_GE(port.bottom - port.top, 310);
}

TEST_F(LabelEditorEvents, TheCrossShowsOverTheDrawingAreaWhileADrawingToolIsChosen) {
    WindowRef w = Open();
    ASSERT_NE(w, nullptr);
    struct Case {
        int16_t tool;
        tb::Point where;
        tb::CursorKind cursor;
    };
    const tb::Rect& d = leDrawingAreaRect;
    for (const Case& k : {Case{kLabelRectangle, {int16_t(d.top + 20), int16_t(d.left + 20)}, tb::kCrossCursor},
                          Case{kLabelRectangle, {d.top, int16_t(d.left + 20)}, tb::kArrowCursor},  // the top edge line
                          Case{kLabelRectangle, {d.bottom, d.right}, tb::kCrossCursor},
                          Case{kLabelRectangle, {20, 10}, tb::kArrowCursor},  // the tool palette
                          Case{kLabelArrow, {int16_t(d.top + 20), int16_t(d.left + 20)}, tb::kArrowCursor}}) {
        leCurrentState.itemKind = k.tool;
        Send(w, tb::kEventClassMouse, tb::kEventMouseMoved, k.where);
        EXPECT_EQ(tb::ApplicationCursor(), k.cursor) << k.tool << " at " << k.where.h << "," << k.where.v;
    }
    leCurrentState.itemKind = kLabelArrow;
    tb::SetApplicationCursor(tb::kArrowCursor);
}

TEST_F(LabelEditorEvents, APressInTheContentArmsTheStillDownTimerUntilTheRelease) {
    WindowRef w = Open();
    ASSERT_NE(w, nullptr);
    const tb::Point inside{int16_t(leDrawingAreaRect.top + 30), int16_t(leDrawingAreaRect.left + 30)};
    ASSERT_FALSE(LEWEMouseStillDownTimerArmed());
    PostMouse(w, tb::mouseDown, inside);
    EXPECT_TRUE(LEWEMouseStillDownTimerArmed());
    PostMouse(w, tb::mouseUp, inside);
    EXPECT_FALSE(LEWEMouseStillDownTimerArmed());
    // Closing the window during a press takes the timer with it.
    PostMouse(w, tb::mouseDown, tb::Point{20, 10});
    EXPECT_TRUE(LEWEMouseStillDownTimerArmed());
    CloseAnyWindow(w);
    RunLoopUntilIdle();
    EXPECT_EQ(leWindow, nullptr);
    EXPECT_FALSE(LEWEMouseStillDownTimerArmed());
}

TEST_F(LabelEditorEvents, TheCloseBoxAsksAboutChanges) {
    WindowRef w = Open();
    ASSERT_NE(w, nullptr);
    AddItem(MakeItem(kLabelRectangle, {0, 0, 5, 5}));
    Answer({{67, {2, 3}}});
    Send(w, tb::kEventClassWindow, tb::kEventWindowClose);
    EXPECT_EQ(leWindow, w);
    Send(w, tb::kEventClassWindow, tb::kEventWindowClose);
    EXPECT_EQ(leWindow, nullptr);
    EXPECT_EQ(alerts.size(), 2u);
}

}  // namespace
