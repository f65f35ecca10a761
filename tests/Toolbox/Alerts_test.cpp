// Tests of the standard alert's key rules and of alerts without a display.
#include "Toolbox/Alerts.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(Alerts, KeysChooseButtons) {
    struct Case { uint32_t ch; bool escape, ctrl; const char* keys; size_t count; int16_t cancel, expected; };
    const Case cases[] = {
        {'s', false, true, "R.S", 3, 2, 3},
        {'S', false, true, "R.S", 3, 2, 3},
        {'r', false, true, "R.S", 3, 2, 1},
        {'.', false, true, "R.S", 3, 2, 2},
        {'s', false, false, "R.S", 3, 2, 0},   // without Ctrl a letter is no choice
        {'s', false, true, "R.S", 2, 2, 0},    // no key past the buttons shown
        {'~', false, true, "~O", 2, 0, 0},     // a tilde is no key
        {'o', false, true, "~O", 2, 0, 2},
        {0, true, false, "~.", 2, 2, 2},       // Escape: the cancel button
        {0, true, false, "~", 1, 0, 0},        // no cancel button, no choice
        {0xE9, false, true, "\xE9", 1, 0, 0},  // only ASCII letters are keys
        {0, false, true, "R", 1, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tb::AlertButtonForKey(c.ch, c.escape, c.ctrl, c.keys, c.count, c.cancel), c.expected)
            << c.keys << " " << c.ch;
}

TEST(AlertsDeathTest, WithoutDisplayTheAlertIsPrintedAndTheDefaultTaken) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process that has not opened a display
    EXPECT_EXIT(
        {
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            int16_t r = tb::RunStandardAlert(tb::kAlertStopType, "Disk full", "Error -34", {"OK", "Stop"}, 2, 0);
            std::exit(r);
        },
        ::testing::ExitedWithCode(2), "Disk full(.|\n)*Error -34(.|\n)*Stop");
}
