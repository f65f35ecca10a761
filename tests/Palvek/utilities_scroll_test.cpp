// Tests of the long scroll bar over a real scroll bar control: the 16-bit
// mapping and its scaling, clamping, reading the thumb back, and the
// horizontal range of a catalog window.
#include "Sources/Palvek/utilities_scroll.h"

#include <gtest/gtest.h>

#include "Sources/Drawing/display.h"
#include "Sources/Windows/windows.h"
#include "Toolbox/Windows.h"

namespace {

class LongScrollBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        const tb::Rect r{100, 100, 400, 600};
        ASSERT_EQ(tb::CreateNewWindow(tb::kDocumentWindowClass, tb::kWindowStandardDocumentAttributes, r, &window),
                  tb::noErr);
        const tb::Rect bar{0, 485, 285, 500};
        ASSERT_EQ(UNewLongScrollBar(&sb, window, &bar, 1, 1, 1, nullptr), tb::noErr);
    }
    void TearDown() override {
        UDisposeLongScrollBar(&sb);
        tb::DisposeWindow(window);
    }
    tb::ControlRef control() { return UGetLongScrollBarControlH(&sb); }
    tb::WindowRef window = nullptr;
    LongScrollBar sb;
};

}  // namespace

TEST_F(LongScrollBarTest, LargeRangesAreScaledOntoTheControl) {
    ASSERT_NE(control(), nullptr);
    EXPECT_EQ(UGetLongScrollBarOfControl(control()), &sb);
    USetLongScrollBarMinimum(&sb, 0);
    USetLongScrollBarMaximum(&sb, 1'000'000);
    EXPECT_EQ(tb::GetControlMaximum(control()), 30000);
    USetLongScrollBarValue(&sb, 500'000);
    EXPECT_EQ(tb::GetControlValue(control()), 15000);
    USetLongScrollBarView(&sb, 40);
    EXPECT_EQ(tb::GetControlViewSize(control()), 1);
    EXPECT_EQ(UGetLongScrollBarValue(&sb), 500'000);
    // The thumb moved to the end reads back as the true maximum.
    tb::SetControlValue(control(), 30000);
    UUpdateVirtualLongScrollBar(&sb);
    EXPECT_EQ(UGetLongScrollBarValue(&sb), 1'000'000);
    tb::SetControlValue(control(), 7);
    UUpdateVirtualLongScrollBar(&sb);
    EXPECT_EQ(UGetLongScrollBarValue(&sb), 233);  // 7 x 1,000,000 / 30,000, truncated

    // Negative ranges scale by the larger magnitude.
    USetLongScrollBarMinimum(&sb, -60'000);
    USetLongScrollBarMaximum(&sb, 20'000);
    USetLongScrollBarValue(&sb, -30'000);
    EXPECT_EQ(tb::GetControlMinimum(control()), -30000);
    EXPECT_EQ(tb::GetControlMaximum(control()), 10000);
    EXPECT_EQ(tb::GetControlValue(control()), -15000);
}

TEST_F(LongScrollBarTest, SmallRangesAreTheControlsOwn) {
    USetLongScrollBarMinimum(&sb, 1);
    USetLongScrollBarMaximum(&sb, 30'000);
    USetLongScrollBarValue(&sb, 29'999);
    EXPECT_EQ(tb::GetControlMaximum(control()), 30000);
    EXPECT_EQ(tb::GetControlValue(control()), 29999);
    tb::SetControlValue(control(), 12);
    UUpdateVirtualLongScrollBar(&sb);
    EXPECT_EQ(UGetLongScrollBarValue(&sb), 12);
    USetLongScrollBarMaximum(&sb, 30'001);  // one more and it is scaled
    EXPECT_EQ(tb::GetControlMaximum(control()), 30000);
    EXPECT_EQ(tb::GetControlValue(control()), 11);  // 12 x 30,000 / 30,001
}

TEST_F(LongScrollBarTest, ValuesStayInTheRange) {
    USetLongScrollBarMinimum(&sb, 1);
    USetLongScrollBarMaximum(&sb, 100);
    USetLongScrollBarValue(&sb, 500);
    EXPECT_EQ(UGetLongScrollBarValue(&sb), 100);
    USetLongScrollBarValue(&sb, -5);
    EXPECT_EQ(UGetLongScrollBarValue(&sb), 1);
    USetLongScrollBarValue(&sb, 50);
    USetLongScrollBarMaximum(&sb, -10);  // below the minimum: the minimum follows
    EXPECT_EQ(UGetLongScrollBarMinimum(&sb), -10);
    EXPECT_EQ(UGetLongScrollBarValue(&sb), -10);

    // A missing record reads as zeros and ignores changes.
    EXPECT_EQ(UGetLongScrollBarValue(nullptr), 0);
    EXPECT_EQ(UGetLongScrollBarView(nullptr), 0);
    EXPECT_EQ(UGetLongScrollBarControlH(nullptr), nullptr);
    USetLongScrollBarValue(nullptr, 3);
    UUpdateLongScrollBar(nullptr);
    UUpdateVirtualLongScrollBar(nullptr);
}

TEST_F(LongScrollBarTest, HorizontalRangeFromTheColumns) {
    CatalogWindowInfo info;
    info.hScrollBar.minimum = info.hScrollBar.value = 0;
    info.windowBounds = {0, 0, 300, 500};  // 500 wide
    // Two columns: 5..245 and 255..305.
    info.columns[0] = {1, 0, 0, 1, 0, 240, {}};
    info.columns[1] = {1, 0, 0, 2, 1, 50, {}};
    for (int s = 2; s < kColumnCount; ++s) info.columns[s].inUse = 0;
    LayOutColumnFrames(info.columns);
    ResetHorizontalScroll(&info, nullptr);
    EXPECT_EQ(UGetLongScrollBarMaximum(&info.hScrollBar), 1);  // narrower than the window
    EXPECT_EQ(UGetLongScrollBarView(&info.hScrollBar), 484);
    info.columns[1].width = 600;  // 255..855
    LayOutColumnFrames(info.columns);
    ResetHorizontalScroll(&info, nullptr);
    EXPECT_EQ(UGetLongScrollBarMaximum(&info.hScrollBar), 855 + 6 + 16 - 500);
}
