// Every test starts with an alert answerer that fails the test: an alert no
// test expected would otherwise open a real window under the virtual display
// and wait for a click that never comes. Tests that expect alerts install
// their own answerer.
#include <gtest/gtest.h>

#include "Sources/Dialogs/dialogs.h"

namespace {

class UnexpectedAlerts : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        SetAlertAnswerer([](const AlertRequest& r) -> int16_t {
            ADD_FAILURE() << "unexpected alert " << r.number;
            return int16_t(r.flags & 0x0F);
        });
    }
    void OnTestEnd(const ::testing::TestInfo&) override { SetAlertAnswerer(nullptr); }
};

const bool sInstalled = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new UnexpectedAlerts);
    return true;
}();

}  // namespace
