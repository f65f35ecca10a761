// A session bus of the test program's own (a dbus-daemon of its own, found
// through DBUS_SESSION_BUS_ADDRESS while a test runs), so that names taken on
// it meet no other program.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace qvtest {

class PrivateSessionBus : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

private:
    std::string savedAddress_;
    bool hadAddress_ = false;
};

}  // namespace qvtest
