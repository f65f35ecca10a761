// Tests of the standard alert's key rules, of alerts on the screen answered
// by the user's keys, and of alerts without a display.
#include "Toolbox/Alerts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "Toolbox/Windows.h"

namespace {

enum : uint32_t { kKeyReturn = 0xff0d, kKeyEscape = 0xff1b };

tb::WindowRef NewFrontWindow() {
    tb::WindowRef w = nullptr;
    EXPECT_EQ(tb::CreateNewWindow(tb::kDocumentWindowClass, tb::kWindowCloseBoxAttribute, tb::Rect{60, 60, 260, 360}, &w),
              tb::noErr);
    tb::ShowWindow(w);
    tb::SelectWindow(w);
    return w;
}

}  // namespace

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

// A save question stands over the front window, or alone once the window it
// was asked over has closed; either way it is on the screen and only the
// user's key answers it.
TEST(Alerts, AQuestionIsShownOverTheFrontWindowOrAloneAndTheUsersKeyAnswersIt) {
    if (!tb::OpenDisplay()) GTEST_SKIP() << "no display";
    enum Close { kNever, kBefore, kWhileUp };
    struct Case {
        const char* what;
        Close close;
        uint32_t key;
        bool ctrl;
        int16_t expected;
    };
    const Case cases[] = {
        {"Escape over the front window", kNever, kKeyEscape, false, 2},
        {"Escape once the window closed", kBefore, kKeyEscape, false, 2},
        {"Ctrl+D once the window closed", kBefore, 'd', true, 3},
        {"Return once the window closed", kBefore, kKeyReturn, false, 1},
        {"Ctrl+D after the window closed under it", kWhileUp, 'd', true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tb::WindowRef front = NewFrontWindow();
        if (c.close == kBefore) tb::DisposeWindow(front);
        const tb::WindowRef expectedParent = c.close == kBefore ? nullptr : front;
        bool shown = false;
        tb::WindowRef parent = nullptr;
        std::string text;
        tb::AlertSetShownHookForTests([&] {
            parent = tb::AlertTestParent();
            if (c.close == kWhileUp) tb::DisposeWindow(front);
            shown = tb::AlertTestIsShown();
            text = tb::AlertTestText();
            tb::AlertTestPressKey(c.key, c.ctrl);
        });
        const int16_t answer = tb::RunStandardAlert(tb::kAlertCautionType, "Save the changes?", "", {"Save", "Cancel", "Don't Save"}, 1,
                                                    2, "S.D");
        tb::AlertSetShownHookForTests(nullptr);
        EXPECT_TRUE(shown);
        EXPECT_EQ(text, "Save the changes?");
        EXPECT_EQ(parent, expectedParent);
        EXPECT_EQ(answer, c.expected);
        if (c.close == kNever) tb::DisposeWindow(front);
    }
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

TEST(AlertsDeathTest, WithoutDisplayAQuestionAnswersItsCancelButton) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            int16_t r = tb::RunStandardAlert(tb::kAlertCautionType, "Save the changes?", "",
                                             {"Save", "Cancel", "Don't Save"}, 1, 2);
            std::exit(r);
        },
        ::testing::ExitedWithCode(2), "Save the changes\\?(.|\n)*Cancel");
}
