#include "Sources/MoreInterface/operationStatus.h"

#include <gtest/gtest.h>

TEST(LongOperation, ArmingStepsNestingAndReset) {
    ResetLongOperation();
    const unsigned char first[] = "\x05" "Outer", second[] = "\x05" "Inner", none[] = "";
    StartStatusBox(first, none, true, false, 10, true);
    StartStatusBox(second, none, false, false, 99, false);  // nested: shares the outer window
    EXPECT_EQ(statWindowTitle[0], 5);
    EXPECT_EQ(statWindowTitle[1], 'O');
    EXPECT_EQ(statStepCount, 10);
    StepLongOperation(kOSDontStepProgressBar | kOSActivateProgressWindow);
    EXPECT_EQ(statCurrentStep, 0);
    StepLongOperation(kOSStepProgressBar);
    StepLongOperationTo(7, kOSStepProgressBar);
    EXPECT_EQ(statCurrentStep, 7);
    longOperationAborted = true;
    ResetLongOperation();
    EXPECT_FALSE(statBoxInUse);
    EXPECT_FALSE(longOperationAborted);
    EXPECT_EQ(statCurrentStep, 0);
    EXPECT_EQ(operationDepth, 0);
    StartStatusBox(second, none, false, false, 3, false);
    EXPECT_EQ(statWindowTitle[1], 'I');
    ResetLongOperation();
}
