// Tests of the byte budget and the blocks taken from it.
#include "Toolbox/Memory.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Pins the budget to what is in use plus `headroom` for one test.
class MemoryBudgetTest : public ::testing::Test {
protected:
    // The budget is set relative to current use, so blocks still held elsewhere do not upset the
    // figures. A negative headroom puts the budget below what is in use.
    void Pin(int64_t headroom) { tb::SetMemoryBudget(tb::MemoryInUse() + headroom); }
    // Puts back a roomy 16 GiB for later tests. The cast comes before the shift because 1 << 34
    // does not fit an int.
    void TearDown() override { tb::SetMemoryBudget(int64_t(1) << 34); }
};

}  // namespace

TEST_F(MemoryBudgetTest, BlocksAreZeroedAndAccountedExactly) {
    Pin(1000);
    tb::Handle h = tb::NewHandleClear(600);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(tb::MemError(), tb::noErr);
    EXPECT_EQ(tb::GetHandleSize(h), 600u);
    for (size_t i = 0; i < 600; ++i) ASSERT_EQ(h->bytes[i], 0);
    EXPECT_EQ(tb::FreeMem(), 400);
    // 400 bytes are left of 1000 after the first block; a request for exactly that many must
    // succeed and bring the free count to 0.
    tb::Handle exact = tb::NewHandleClear(400);
    ASSERT_NE(exact, nullptr);
    EXPECT_EQ(tb::FreeMem(), 0);
    tb::DisposeHandle(exact);
    tb::DisposeHandle(h);
    EXPECT_EQ(tb::FreeMem(), 1000);
}

TEST_F(MemoryBudgetTest, ExhaustedBudgetRefusesWithMemFullErr) {
    Pin(100);
    EXPECT_EQ(tb::NewHandleClear(101), nullptr);
    EXPECT_EQ(tb::MemError(), tb::memFullErr);
    tb::Handle h = tb::NewHandleClear(60);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(tb::MemError(), tb::noErr);
    h->bytes[0] = 7;
    // Growing from 60 to 161 needs 101 more bytes while 40 are free. The refusal must leave the
    // size, the contents and the accounting as they were.
    EXPECT_EQ(tb::SetHandleSize(h, 161), tb::memFullErr);
    EXPECT_EQ(tb::MemError(), tb::memFullErr);
    EXPECT_EQ(tb::GetHandleSize(h), 60u);
    EXPECT_EQ(h->bytes[0], 7);
    EXPECT_EQ(tb::FreeMem(), 40);
    tb::DisposeHandle(h);
}

TEST_F(MemoryBudgetTest, ResizeKeepsContentsAndZeroesGrowth) {
    Pin(1 << 20);
    tb::Handle h = tb::NewHandleClear(16);
    ASSERT_NE(h, nullptr);
    for (int i = 0; i < 16; ++i) h->bytes[i] = uint8_t(i + 1);
    ASSERT_EQ(tb::SetHandleSize(h, 100000), tb::noErr);
    for (int i = 0; i < 16; ++i) ASSERT_EQ(h->bytes[i], i + 1);
    for (int i = 16; i < 100000; ++i) ASSERT_EQ(h->bytes[i], 0);
    EXPECT_EQ(tb::FreeMem(), (1 << 20) - 100000);
    ASSERT_EQ(tb::SetHandleSize(h, 8), tb::noErr);
    EXPECT_EQ(tb::FreeMem(), (1 << 20) - 8);
    // Bytes 8 to 11 held 9 to 12 before the shrink to 8. Growing again must show zeros there, not
    // the old contents.
    ASSERT_EQ(tb::SetHandleSize(h, 12), tb::noErr);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(h->bytes[i], i + 1);
    for (int i = 8; i < 12; ++i) EXPECT_EQ(h->bytes[i], 0);
    // Size 0 is a valid size: the block stays allocated with a non-null pointer and still has to
    // be disposed of.
    ASSERT_EQ(tb::SetHandleSize(h, 0), tb::noErr);
    EXPECT_NE(h->bytes, nullptr);
    tb::DisposeHandle(h);
    EXPECT_EQ(tb::FreeMem(), 1 << 20);
}

TEST_F(MemoryBudgetTest, ShrinkingTheBudgetBelowUseLeavesNothingFree) {
    tb::Handle h = tb::NewHandleClear(64);
    ASSERT_NE(h, nullptr);
    // Use now exceeds the budget by 32, yet FreeMem reports 0, not -32. Disposing of the 64-byte
    // block later leaves 64 - 32 = 32 free.
    Pin(-32);
    EXPECT_EQ(tb::FreeMem(), 0);
    EXPECT_EQ(tb::NewHandleClear(1), nullptr);
    tb::Handle empty = tb::NewHandleClear(0);  // an empty block costs nothing
    EXPECT_NE(empty, nullptr);
    tb::DisposeHandle(empty);
    tb::DisposeHandle(h);
    EXPECT_EQ(tb::FreeMem(), 32);
}

// Disposing of a null handle has no result to check; the test just has to get past it.
TEST_F(MemoryBudgetTest, NullHandleIsRefused) {
    EXPECT_EQ(tb::SetHandleSize(nullptr, 10), tb::nilHandleErr);
    tb::DisposeHandle(nullptr);
    EXPECT_EQ(tb::GetHandleSize(nullptr), 0u);
}

// The checks run in child processes and report through the exit code, so the environment changes
// do not reach the other tests. A request for 5001 bytes is one over the budget of 5000.
TEST(MemoryBudgetDeathTest, EnvironmentSetsTheBudgetAtFirstUse) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process whose budget is not yet known
    EXPECT_EXIT(
        {
            setenv("QUORVANE_MEMORY_BUDGET", "5000", 1);
            bool ok = tb::FreeMem() == 5000 && tb::NewHandleClear(5001) == nullptr;
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(
        {
            unsetenv("QUORVANE_MEMORY_BUDGET");
            std::exit(tb::FreeMem() > 0 ? 0 : 1);  // MemAvailable of the machine
        },
        ::testing::ExitedWithCode(0), "");
}
