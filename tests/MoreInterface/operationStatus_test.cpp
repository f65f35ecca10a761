/*
 * Checks the status box protocol for long operations: a start sets the title and step count, step
 * calls advance a counter, and a progress window opens once the operation has run long enough with
 * steps remaining. The state is global (depth, current step, abort flag, window), so each test
 * starts from and ends with ResetLongOperation, which also closes the window. Time comes from a
 * clock moved by hand, so the one-second delay is exact and needs no waiting. What the window
 * shows is read, and its keys and button are worked, through the toolkit's test hooks.
 */
#include "Sources/MoreInterface/operationStatus.h"

#include <gtest/gtest.h>

#include <string>

#include "Sources/DragAndDrop/dragAndDrop.h"
#include "Toolbox/Dialogs.h"

TEST(LongOperation, ArmingStepsNestingAndReset) {
    ResetLongOperation();
    const unsigned char first[] = "\x05" "Outer", second[] = "\x05" "Inner", none[] = "";
    // The outermost start fixes the title and count; the nested one leaves both alone, so the
    // count stays 10 rather than 99.
    StartStatusBox(first, none, true, false, 10, true);
    StartStatusBox(second, none, false, false, 99, false);  // nested: shares the outer window
    EXPECT_EQ(statWindowTitle[0], 5);
    EXPECT_EQ(statWindowTitle[1], 'O');
    EXPECT_EQ(statStepCount, 10);
    StepLongOperation(kOSDontStepProgressBar | kOSActivateProgressWindow);
    EXPECT_EQ(statCurrentStep, 0);
    // This brings the counter from 0 to 1. StepLongOperationTo then sets it to 7 outright; adding
    // 7 would give 8.
    StepLongOperation(kOSStepProgressBar);
    StepLongOperationTo(7, kOSStepProgressBar);
    EXPECT_EQ(statCurrentStep, 7);
    longOperationAborted = true;
    // One reset ends both nesting levels and clears the abort flag raised by hand above, so the
    // next start is outermost again and takes its own title.
    ResetLongOperation();
    EXPECT_FALSE(statBoxInUse);
    EXPECT_FALSE(longOperationAborted);
    EXPECT_EQ(statCurrentStep, 0);
    EXPECT_EQ(operationDepth, 0);
    StartStatusBox(second, none, false, false, 3, false);
    EXPECT_EQ(statWindowTitle[1], 'I');
    ResetLongOperation();
}

namespace {

// The protocol's clock, moved by hand.
uint32_t sNow = 1000;
uint32_t FakeTicks() { return sNow; }

// Key values of the window system.
constexpr uint32_t kEscapeKey = 0xff1b, kPeriodKey = 0x2e;

// Pascal strings: the first byte is the length, 7 and 11 here, and must change with the text.
const unsigned char kTitle[] = "\x07" "Sorting";
const unsigned char kText[] = "\x0B" "Sorting all";

class ProgressWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ResetLongOperation();
        // The clock returns to 1000 for each test because StepAt counts from that value. TearDown
        // passes nullptr so that FakeTicks does not stay installed for other tests.
        SetStatusTickSourceForTests(FakeTicks);
        sNow = 1000;
    }
    void TearDown() override {
        ResetLongOperation();
        SetStatusTickSourceForTests(nullptr);
    }
    // One activating step at `ticks` after the start.
    void StepAt(uint32_t ticks, uint16_t extra = kOSStepProgressBar) {
        sNow = 1000 + ticks;
        StepLongOperation(extra | kOSActivateProgressWindow);
    }
};

}  // namespace

TEST_F(ProgressWindow, AppearsOnlyAfterASecondAndWhileStepsRemain) {
    StartStatusBox(kTitle, kText, true, false, 500, true);
    // The threshold is 60 ticks: 59 is one short and leaves the box pending, though the step
    // itself is counted.
    StepAt(59);
    EXPECT_FALSE(statusWindow);
    EXPECT_TRUE(statBoxPending);
    EXPECT_EQ(g_daDragActionsDisabled, 0);
    StepAt(60);
    EXPECT_TRUE(statusWindow);
    EXPECT_TRUE(tb::ProgressWindowIsOpen());
    EXPECT_EQ(g_daDragActionsDisabled, 1);  // queued drops wait while it is up
    StepAt(70);
    std::string title;
    int32_t value, maximum;
    bool stopShown;
    tb::ProgressTestState(title, value, maximum, stopShown);
    EXPECT_EQ(title, "Sorting");
    EXPECT_EQ(maximum, 500);
    // Steps were made at 59, 60 and 70 ticks, so the counter is at 3 while the bar still shows 2.
    EXPECT_EQ(value, 2);  // the step stored by the call before
    EXPECT_TRUE(stopShown);
    ResetLongOperation();
    EXPECT_FALSE(tb::ProgressWindowIsOpen());
    EXPECT_EQ(g_daDragActionsDisabled, 0);

    // A count of 0, or an operation that has reached its count, never shows it.
    StartStatusBox(kTitle, kText, true, false, 0, false);
    // This operation started at tick 1070, so tick 1500 is 430 ticks in, far past the threshold;
    // the count of 0 alone keeps the window away.
    StepAt(500);
    EXPECT_FALSE(statusWindow);
    ResetLongOperation();
    EXPECT_EQ(g_daDragActionsDisabled, 0);  // a window never shown let nothing go
}

TEST_F(ProgressWindow, BarValuesScaleLargeCounts) {
    // Counts up to 32767 pass unchanged. Larger ones are scaled to that maximum and truncated:
    // 50000 * 32767 / 100000 = 16383.5 gives 16383.
    struct Case { int32_t step, count, value, maximum; };
    const Case cases[] = {
        {250, 500, 250, 500},
        {0, 100000, 0, 32767},
        {50000, 100000, 16383, 32767},
        {100000, 100000, 32767, 32767},
        {32767, 32767, 32767, 32767},
    };
    for (const Case& c : cases) {
        int32_t value = -1, maximum = -1;
        StatusBarValue(c.step, c.count, value, maximum);
        EXPECT_EQ(value, c.value) << c.step << "/" << c.count;
        EXPECT_EQ(maximum, c.maximum) << c.step << "/" << c.count;
    }
}

TEST_F(ProgressWindow, EscCtrlPeriodAndStopHaltOnlyAnOperationThatCanStop) {
    struct Case { bool abortable; int how; bool stops; };  // how: 0 Esc, 1 Ctrl+period, 2 the button
    const Case cases[] = {{true, 0, true}, {true, 1, true}, {true, 2, true}, {false, 0, false}, {false, 1, false}};
    for (const Case& c : cases) {
        ResetLongOperation();
        StartStatusBox(kTitle, kText, true, false, 1000, c.abortable);
        StepAt(60);
        ASSERT_TRUE(statusWindow);
        tb::DialogServeEvents(1);
        if (c.how == 0) tb::ProgressTestPressKey(kEscapeKey, false);
        if (c.how == 1) tb::ProgressTestPressKey(kPeriodKey, true);
        if (c.how == 2) tb::ProgressTestClickStop();
        // The outcome is read after one more step, so the operation has had a chance to take in
        // the key or click.
        StepAt(80);
        EXPECT_EQ(longOperationAborted, c.stops) << c.how;
        EXPECT_EQ(greyOutStopButton, c.stops) << c.how;
        if (c.abortable) {
            EXPECT_EQ(tb::ProgressStopEnabled(), !c.stops) << c.how;
        }
    }
    // The operation decides to go on: the button is enabled again.
    longOperationAborted = false;
    StepAt(90);
    EXPECT_FALSE(greyOutStopButton);
}

TEST_F(ProgressWindow, OverrunClosesItAndAResetEndsEveryState) {
    StartStatusBox(kTitle, kText, true, false, 3, false);
    StepAt(60);
    ASSERT_TRUE(statusWindow);
    StepAt(70);
    StepAt(80);
    // The calls from 60 to 90 bring the counter to 4 against a count of 3, and the window
    // survives. The next call starts with 4 already stored and closes it.
    StepAt(90);   // one more than the three steps the box was started with
    EXPECT_TRUE(statusWindow);
    StepAt(100);  // the overrun closes the window
    EXPECT_FALSE(statusWindow);
    EXPECT_FALSE(statBoxInUse);
    EXPECT_EQ(g_daDragActionsDisabled, 0);
    // Closing on overrun lets the drag actions go but keeps the nesting depth; the reset brings
    // that to 0.
    EXPECT_EQ(operationDepth, 1);
    ResetLongOperation();
    EXPECT_EQ(operationDepth, 0);
}
