// The splash picture and its text lines, drawn as the splash window and the
// About box draw them.
#include "Sources/Initialization/initialization.h"

#include <gtest/gtest.h>

#include <utility>

#include "Toolbox/Drawing.h"
#include "tests/support/AppHarness.h"
#include "tests/support/BuildOutput.h"

namespace {

bool White(const tb::RGBColor& c) { return c.red == 0xFFFF && c.green == 0xFFFF && c.blue == 0xFFFF; }
// Orange: much more red than blue.
bool Orange(const tb::RGBColor& c) { return c.red > 0xB000 && c.blue < 0x8000 && c.red > c.green; }

TEST(SplashPicture, FillsTheWindowUnderItsTextLines) {
    qvtest::StartApplicationForTests();
    tb::CGContextRef c = tb::CGBitmapContextCreate(420, 260);
    ASSERT_NE(c, nullptr);
    tb::CGContextSetRGBFillColor(c, 1, 1, 1, 1);
    tb::CGContextFillRect(c, tb::CGRectMake(0, 0, 420, 260));
    DrawSplashInContext(c, tb::Rect{0, 0, 260, 420});
    EXPECT_TRUE(tb::CGBitmapContextWritePNG(c, qvtest::BuildOutputPath("splash.png").c_str()));
    // The picture covers the corners, and its disks stand at the left.
    for (auto [x, y] : {std::pair{2, 2}, std::pair{417, 2}, std::pair{2, 257}, std::pair{417, 257}})
        EXPECT_FALSE(White(tb::CGBitmapContextPixel(c, x, y))) << x << "," << y;
    EXPECT_TRUE(Orange(tb::CGBitmapContextPixel(c, 35, 150)));
    // The version line is drawn over it, flush right, in its violet.
    int violet = 0;
    for (int y = 60; y < 82; ++y)
        for (int x = 300; x < 410; ++x) {
            const tb::RGBColor p = tb::CGBitmapContextPixel(c, x, y);
            violet += p.blue > 0xC000 && p.red < 0xA000 && p.green < 0x8000;
        }
    EXPECT_GT(violet, 20);
    tb::CGContextRelease(c);
}

}  // namespace
