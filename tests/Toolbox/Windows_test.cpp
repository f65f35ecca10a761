// Windows under the virtual display: our own order and activation, titles,
// the standard handler's treatment of clicks, keys and the close box, the
// draw handler's context, and controls placed in the content.
#include "Toolbox/Windows.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "Toolbox/Controls.h"
#include "tests/support/TempDir.h"

namespace {

using namespace tb;

struct Log {
    std::vector<std::pair<WindowRef, bool>> activations;
    int draws = 0;
    bool drewWithContext = false;
};
Log gLog;

// Returning eventNotHandledErr for other events passes them on, so the standard handler still
// treats clicks and keys in these windows.
OSStatus LogWindowEvents(EventHandlerCallRef, EventRef e, void*) {
    if (e->kind == kEventWindowActivated || e->kind == kEventWindowDeactivated) {
        gLog.activations.emplace_back(e->window, e->kind == kEventWindowActivated);
        return noErr;
    }
    if (e->kind == kEventWindowDrawContent) {
        ++gLog.draws;
        gLog.drewWithContext = e->context != nullptr;
        return noErr;
    }
    return eventNotHandledErr;
}

WindowRef NewTestWindow(int16_t left, bool withHandlers = true) {
    WindowRef w = nullptr;
    // A Rect is given as top, left, bottom, right, so the content is 500 wide and 200 high.
    Rect r{100, left, 300, int16_t(left + 500)};
    // A failure is recorded here but null may still be returned, so callers that use the window at
    // once check it themselves.
    EXPECT_EQ(CreateNewWindow(kDocumentWindowClass, kWindowStandardDocumentAttributes | kWindowMenuBarAttribute, r, &w),
              noErr);
    if (w && withHandlers) {
        const EventTypeSpec types[] = {{kEventClassWindow, kEventWindowActivated},
                                       {kEventClassWindow, kEventWindowDeactivated},
                                       {kEventClassWindow, kEventWindowDrawContent}};
        InstallEventHandler(GetWindowEventTarget(w), LogWindowEvents, 3, types, nullptr, nullptr);
    }
    return w;
}

// The window system is flushed first, so that events this brings into the queue are discarded as
// well.
void Drain() {
    FlushWindowSystem();
    FlushEvents(everyEvent);
}

TEST(Windows, OrderAndActivationAreOurOwn) {
    // The log is shared by the tests, so each test that reads it starts with an empty one.
    gLog = Log{};
    WindowRef a = NewTestWindow(10), b = NewTestWindow(400);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(FrontWindow(), nullptr);  // made invisible
    ShowWindow(a);
    ShowWindow(b);
    EXPECT_EQ(FrontWindow(), b);  // the newer is in front
    EXPECT_TRUE(IsWindowActive(b));
    EXPECT_FALSE(IsWindowActive(a));
    SelectWindow(a);
    EXPECT_EQ(FrontWindow(), a);
    EXPECT_EQ(GetNextWindowInOrder(nullptr), a);
    EXPECT_EQ(GetNextWindowInOrder(a), b);
    // Showing a activates it; showing b deactivates a and then activates b; selecting a does the
    // reverse. The window that loses its place is always told before the one that gains it.
    const std::vector<std::pair<WindowRef, bool>> expected = {{a, true}, {a, false}, {b, true}, {b, false}, {a, true}};
    EXPECT_EQ(gLog.activations, expected);
    // Disposing of the front window activates the next.
    const uint64_t serialA = GetWindowSerial(a);
    DisposeWindow(a);
    EXPECT_EQ(WindowFromSerial(serialA), nullptr);
    EXPECT_EQ(FrontWindow(), b);
    EXPECT_TRUE(IsWindowActive(b));
    HideWindow(b);
    // A hidden window is passed over, so with the last visible one gone there is no front window,
    // though b still exists.
    EXPECT_EQ(FrontWindow(), nullptr);
    DisposeWindow(b);
    Drain();
}

// A closed window's serial finds nothing, even when a newer window took its
// address; every window keeps a serial of its own.
TEST(Windows, SerialsOutliveTheirWindows) {
    // 0 stands for no window in both directions, so a serial of 0 can be stored to mean none.
    EXPECT_EQ(GetWindowSerial(nullptr), 0u);
    EXPECT_EQ(WindowFromSerial(0), nullptr);
    WindowRef first = NewTestWindow(10, false);
    const uint64_t firstSerial = GetWindowSerial(first);
    EXPECT_NE(firstSerial, 0u);
    EXPECT_EQ(WindowFromSerial(firstSerial), first);
    DisposeWindow(first);
    std::vector<WindowRef> later;
    std::vector<uint64_t> serials;
    // Several windows are made so that one may get the freed address; the old serial must find
    // nothing even then.
    for (int i = 0; i < 4; ++i) {
        later.push_back(NewTestWindow(int16_t(10 + 40 * i), false));
        serials.push_back(GetWindowSerial(later.back()));
    }
    EXPECT_EQ(WindowFromSerial(firstSerial), nullptr);
    for (size_t i = 0; i < later.size(); ++i) {
        // Serials only grow: the first new one is compared with the disposed window's, the others
        // with the one before.
        EXPECT_GT(serials[i], i ? serials[i - 1] : firstSerial);
        EXPECT_EQ(WindowFromSerial(serials[i]), later[i]);
    }
    for (WindowRef w : later) DisposeWindow(w);
    for (uint64_t s : serials) EXPECT_EQ(WindowFromSerial(s), nullptr);
    Drain();
}

TEST(Windows, KindsRefConsAndPlainTitles) {
    WindowRef w = NewTestWindow(10, false);
    EXPECT_EQ(GetWindowKind(w), kApplicationWindowKind);
    SetWindowKind(w, kDialogWindowKind);
    EXPECT_EQ(GetWindowKind(w), kDialogWindowKind);
    int record = 5;
    SetWRefCon(w, &record);
    EXPECT_EQ(GetWRefCon(w), &record);
    // The length byte 0x0D is 13: seven characters up to <i>, the umlaut, and five more. It stands
    // in a literal of its own because the following a is a hex digit and would join the escape.
    const unsigned char title[] = "\x0D" "a_b <i>\x8A" "x</i>";  // Mac Roman a-umlaut, markup-like text
    SetWTitle(w, title);
    unsigned char back[256];
    GetWTitle(w, back);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(back + 1), back[0]),
              std::string(reinterpret_cast<const char*>(title + 1), title[0]));
    SetWindowModified(w, true);
    EXPECT_TRUE(IsWindowModified(w));
    DisposeWindow(w);
    EXPECT_EQ(GetWRefCon(w), nullptr);  // a disposed window answers nothing
}

TEST(Windows, UntakenInputReachesTheQueue) {
    Drain();
    WindowRef back = NewTestWindow(10, false), front = NewTestWindow(400, false);
    ShowWindow(back);
    ShowWindow(front);
    Drain();
    EventRecord click;
    click.what = mouseDown;
    click.window = back;
    click.where = Point{20, 20};
    SimulateUserEvent(click);  // a click in a back window only brings it forward
    EXPECT_EQ(FrontWindow(), back);
    EventRecord e;
    // The click that brought the window forward is used up, so the program does not also act on it
    // as a click in the content.
    EXPECT_FALSE(EventAvail(mDownMask, e));
    SimulateUserEvent(click);  // now in front: the loop gets the click
    ASSERT_TRUE(WaitNextEvent(mDownMask, e, 0));
    WindowRef found = nullptr;
    EXPECT_EQ(FindWindow(e, &found), inContent);
    EXPECT_EQ(found, back);

    EventRecord key;
    // The key names no window; it goes to the one in front, which is now back.
    key.what = keyDown;
    key.message = 'k';
    key.modifiers = cmdKey;
    SimulateUserEvent(key);
    ASSERT_TRUE(WaitNextEvent(keyDownMask, e, 0));
    // The character is in the low byte of the message, so the rest is masked off.
    EXPECT_EQ(e.message & 0xFF, uintptr_t('k'));
    EXPECT_EQ(e.window, back);

    EventRecord close;
    close.what = mouseDown;
    // Despite its name, this window is now behind the other. Its close box works without bringing
    // it forward first.
    close.window = front;
    close.windowPart = inGoAway;
    SimulateUserEvent(close);  // the close box of a window without a close handler
    ASSERT_TRUE(WaitNextEvent(mDownMask, e, 0));
    EXPECT_EQ(FindWindow(e, &found), inGoAway);
    EXPECT_EQ(found, front);
    // Records of a disposed window leave the queue with it.
    SimulateUserEvent(close);
    DisposeWindow(front);
    EXPECT_FALSE(EventAvail(mDownMask, e));
    DisposeWindow(back);
    Drain();
}

// Counts since the program started and is not reset, so the expected counts below rely on no
// earlier control action.
int gActions = 0;
ControlPartCode gLastPart = 0;
void CountAction(ControlRef, ControlPartCode part) {
    ++gActions;
    gLastPart = part;
}

TEST(Windows, ContentIsDrawnThroughTheDrawHandlerWithItsControls) {
    gLog = Log{};
    WindowRef w = NewTestWindow(10);
    ControlRef bar = nullptr;
    // The bar is a strip 16 wide along the right edge of the content. It starts at 5, and 10 is
    // its upper limit, as the value set below shows.
    ASSERT_EQ(CreateScrollBarControl(w, Rect{0, 484, 185, 500}, 5, 1, 10, 3, CountAction, &bar), noErr);
    EXPECT_EQ(GetControlValue(bar), 5);
    SetControlValue(bar, 50);
    EXPECT_EQ(GetControlValue(bar), 10);  // clamped to the range
    TrackControlPart(bar, kControlPageDownPart);
    // Setting the value above did not call the action; only tracking a part does.
    EXPECT_EQ(gActions, 1);
    EXPECT_EQ(gLastPart, kControlPageDownPart);
    HiliteControl(bar, kControlInactivePart);
    TrackControlPart(bar, kControlUpButtonPart);  // an inactive control takes no clicks
    EXPECT_EQ(gActions, 1);
    HiliteControl(bar, 0);

    ShowWindow(w);
    Drain();
    Rect port;
    GetWindowPortBounds(w, port);
    EXPECT_EQ(port.right, 500);
    // 300 - 100 gives 200: the menu bar takes nothing from the height asked for.
    EXPECT_EQ(port.bottom, 200);
    qvtest::TempDir dir;
    ASSERT_TRUE(RenderWindowContentToPNG(w, dir / "w.png"));
    // Showing the window may already have drawn it, so at least one draw is expected, not exactly
    // one.
    EXPECT_GE(gLog.draws, 1);
    EXPECT_TRUE(gLog.drewWithContext);
    std::ifstream png(dir / "w.png", std::ios::binary);
    char magic[4] = {};
    png.read(magic, 4);
    // A PNG file starts with a byte outside ASCII followed by these three letters, so the
    // comparison skips the first byte.
    EXPECT_EQ(std::string(magic + 1, 3), "PNG");
    DisposeWindow(w);  // its controls go with it
    // Asking a control that went with its window gives 0.
    EXPECT_EQ(GetControlValue(bar), 0);
    Drain();
}

TEST(Windows, AFixedSizeWindowKeepsItsContentSizeUnderTheMenuBarAndItsThemeBackground) {
    WindowRef w = nullptr;
    // Narrower than the whole menu bar: the bar is cut, the content keeps its width.
    ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, kWindowCloseBoxAttribute | kWindowMenuBarAttribute,
                              Rect{80, 40, 430, 340}, &w),
              noErr);
    SetThemeWindowBackground(w, kThemeBrushModelessDialogBackgroundActive);
    ShowWindow(w);
    Drain();
    Rect port;
    GetWindowPortBounds(w, port);
    // 340 - 40 gives the width and 430 - 80 the height of 350.
    EXPECT_EQ(port.right, 300);
    EXPECT_EQ(port.bottom, 350);
    qvtest::TempDir dir;
    std::vector<uint32_t> pixels;
    int width = 0;
    ASSERT_TRUE(RenderWindowContentToPNG(w, dir / "fixed.png", &pixels, &width));
    ASSERT_EQ(width, 300);
    const RGBColor brush = GetThemeBrushAsColor(kThemeBrushModelessDialogBackgroundActive);
    // Colour components have 16 bits and the pixels 8, so the high byte is kept: 0xEEEE becomes
    // 0xEE. The top byte 0xFF means fully opaque.
    const uint32_t expected = 0xFF000000u | uint32_t(brush.red >> 8) << 16 | uint32_t(brush.green >> 8) << 8 |
                              uint32_t(brush.blue >> 8);
    // Row 175, column 150 is the middle of the 300 by 350 content, away from the edges; the index
    // is 175 * 300 + 150 = 52650.
    EXPECT_EQ(pixels[size_t(175) * 300 + 150], expected);
    DisposeWindow(w);
    Drain();
}

}  // namespace
