// The scan progress window under the virtual display: the bar's scaling and
// throttle, the keys and the button that end a scan or the waiting window,
// and the place the window reopens at.
#include "Sources/Scanning/scanner_progress.h"

#include <gtest/gtest.h>

#include <vector>

#include "Sources/Scanning/scanner.h"
#include "Sources/Scanning/scanner_driver.h"
#include "Toolbox/Clock.h"
#include "Toolbox/Events.h"
#include "Toolbox/Windows.h"
#include "tests/support/AppHarness.h"
#include "tests/support/BuildOutput.h"

namespace {

using namespace qvtest;

class ScanProgressWindow : public ::testing::Test {
protected:
    void SetUp() override {
        StartApplicationForTests();
        tb::FlushEvents(tb::everyEvent);
        diskScanAborted = 0;
        scannerMode = 0;
        OpenScanProgressWindow();
        ASSERT_NE(scanProgressWindow, nullptr);
        ASSERT_NE(scanProgress, nullptr);
    }
    void TearDown() override {
        CloseScanProgressWindow();
        diskScanAborted = 0;
        g_diskIsBeingScanned = 0;
    }
};

TEST_F(ScanProgressWindow, TheBarScalesLargeTotalsAndThrottlesItsUpdates) {
    struct Case {
        uint32_t total, count;
        int16_t value, maximum;
    } cases[] = {
        {32767, 0, 0, 32767},        {32767, 1000, 1000, 32767}, {32767, 32767, 32767, 32767},
        {32768, 0, 0, 32767},        {32768, 1000, 999, 32767},  {32768, 32768, 32767, 32767},
        {100000, 50000, 16383, 32767},
    };
    for (const Case& c : cases) {
        uint32_t total = c.total;
        UpdateScanProgressWindow(c.count, total, true);
        EXPECT_EQ(tb::GetControlValue(scanProgress), c.value) << c.total << " " << c.count;
        EXPECT_EQ(tb::GetControlMaximum(scanProgress), c.maximum) << c.total;
        EXPECT_EQ(total, c.total);
    }
    // Fewer than 7 ticks since the last update: nothing moves unless forced
    // or the count is at the end of its total.
    uint32_t total = 1000;
    // The last update 5 ticks ago; a try that the machine held up for two
    // ticks or more says nothing and is made again.
    for (;;) {
        UpdateScanProgressWindow(100, total, true);
        const uint32_t now = tb::TickCount();
        lastUpdateTime = now - 5;
        UpdateScanProgressWindow(200, total, false);
        if (tb::TickCount() - now < 2) break;
    }
    EXPECT_EQ(tb::GetControlValue(scanProgress), 100);
    UpdateScanProgressWindow(998, total, false);
    EXPECT_EQ(tb::GetControlValue(scanProgress), 998);
    lastUpdateTime = tb::TickCount() - 7;
    UpdateScanProgressWindow(300, total, false);
    EXPECT_EQ(tb::GetControlValue(scanProgress), 300);
}

TEST_F(ScanProgressWindow, ACountPastItsTotalMakesTheBarIndeterminate) {
    uint32_t total = 40;
    UpdateScanProgressWindow(50, total, true);
    EXPECT_EQ(total, 40u);  // ten over is still believed
    UpdateScanProgressWindow(51, total, true);
    EXPECT_EQ(total, 0u);
    EXPECT_FALSE(tb::IsControlIndeterminate(scanProgress));
    UpdateScanProgressWindow(52, total, true);
    EXPECT_TRUE(tb::IsControlIndeterminate(scanProgress));
}

// A key typed into the progress window, as the event check finds it.
bool CheckKey(char ch, bool command) {
    tb::EventRecord key;
    key.what = tb::keyDown;
    key.message = uint8_t(ch);
    key.modifiers = command ? tb::cmdKey : 0;
    key.window = scanProgressWindow;
    tb::FlushEvents(tb::everyEvent);  // the window's own activate and update records
    tb::PostEventRecord(key);
    return ScannerEventCheck();
}

TEST_F(ScanProgressWindow, KeysEndAScanOrTheWaitingWindowAsTheySay) {
    struct Case {
        bool scanning;
        char ch;
        bool command, ends, aborts;
    } cases[] = {
        {true, 27, false, true, true},   {true, 13, false, false, false}, {true, 3, false, false, false},
        {true, '.', true, true, true},   {true, 'w', true, false, false}, {true, 'x', false, false, false},
        {false, 27, false, true, true},  {false, 13, false, true, true},  {false, 3, false, true, true},
        {false, '.', true, true, true},  {false, 'w', true, true, false}, {false, 'W', true, true, false},
    };
    for (const Case& c : cases) {
        g_diskIsBeingScanned = c.scanning;
        diskScanAborted = 0;
        EXPECT_EQ(CheckKey(c.ch, c.command), c.ends) << int(c.ch) << " scanning " << c.scanning;
        EXPECT_EQ(diskScanAborted != 0, c.aborts) << int(c.ch) << " scanning " << c.scanning;
    }
}

TEST_F(ScanProgressWindow, StopEndsTheScanAndAMovedWindowReopensThere) {
    tb::TrackControlPart(doneButton, tb::kControlButtonPart);
    EXPECT_TRUE(ScannerEventCheck());
    EXPECT_NE(diskScanAborted, 0);

    tb::Event moved;
    moved.eventClass = tb::kEventClassWindow;
    moved.kind = tb::kEventWindowBoundsChanged;
    moved.window = scanProgressWindow;
    moved.bounds = tb::Rect{150, 210, 250, 510};
    tb::SendEventToEventTarget(&moved, tb::GetWindowEventTarget(scanProgressWindow));
    CloseScanProgressWindow();
    EXPECT_EQ(scanProgressWindow, nullptr);
    OpenScanProgressWindow();
    tb::Rect bounds;
    tb::GetWindowBounds(scanProgressWindow, tb::kWindowContentRgn, bounds);
    EXPECT_EQ(bounds.top, 150);
    EXPECT_EQ(bounds.left, 210);
}

}  // namespace

// The batch window's prompt wraps over all the room it has beside the
// icon, above the buttons, and is not cut after two lines.
TEST(BatchScanWindow, ThePromptWrapsInTheRoomItHas) {
    qvtest::StartApplicationForTests();
    g_diskIsBeingScanned = 0;
    scannerMode = 0;
    CreateBatchScanWindow("progress bar string scan title", true);
    ASSERT_NE(scanProgressWindow, nullptr);
    std::vector<uint32_t> pixels;
    int width = 0;
    ASSERT_TRUE(tb::RenderWindowContentToPNG(scanProgressWindow, qvtest::BuildOutputPath("batch_scan_window.png"), &pixels, &width));
    DisposeBatchScanWindow();
    ASSERT_GT(width, 288);
    EXPECT_EQ(width, kScanWindowWidth);
    EXPECT_EQ(int(pixels.size()) / width, kScanWindowHeight);  // no empty half under the buttons
    // Bands of rows with dark text pixels right of the icon, above the buttons.
    const auto dark = [](uint32_t p) { return ((p >> 16) & 0xFF) < 0x70 && ((p >> 8) & 0xFF) < 0x70 && (p & 0xFF) < 0x70; };
    int bands = 0, lastRow = -2, bottom = 0;
    for (int y = 0; y < 66 && size_t((y + 1) * width) <= pixels.size(); ++y) {
        bool inked = false;
        for (int x = 55; x < 288 && !inked; ++x) inked = dark(pixels[size_t(y * width + x)]);
        if (!inked) continue;
        if (y != lastRow + 1) ++bands;
        lastRow = bottom = y;
    }
    EXPECT_GE(bands, 3) << "the prompt is cut";
    EXPECT_LT(bottom, 66);  // nothing under the buttons' top
}

