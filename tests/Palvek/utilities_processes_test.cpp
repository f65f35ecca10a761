#include "Sources/Palvek/utilities_processes.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// A session bus of the test's own, found through DBUS_SESSION_BUS_ADDRESS.
class PrivateSessionBus : public ::testing::Test {
protected:
    void SetUp() override {
        const char* old = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        hadAddress_ = old != nullptr;
        if (old) savedAddress_ = old;
        FILE* out = popen("dbus-daemon --session --fork --print-address=1 --print-pid=1 2>/dev/null", "r");
        char address[512] = {0};
        long pid = 0;
        if (out && std::fgets(address, sizeof address, out) && std::fscanf(out, "%ld", &pid) == 1) daemon_ = pid_t(pid);
        if (out) pclose(out);
        if (daemon_ <= 0) GTEST_SKIP() << "no dbus-daemon to run a session bus";
        address_ = address;
        if (!address_.empty() && address_.back() == '\n') address_.pop_back();
        setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
    }
    void TearDown() override {
        tb::ReleaseBusNameForTests();
        if (daemon_ > 0) kill(daemon_, SIGTERM);
        if (hadAddress_) setenv("DBUS_SESSION_BUS_ADDRESS", savedAddress_.c_str(), 1);
        else unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
private:
    pid_t daemon_ = 0;
    std::string address_, savedAddress_;
    bool hadAddress_ = false;
};

TEST_F(PrivateSessionBus, TheFileManagerIsWhoeverOwnsItsNameOnTheSessionBus) {
    tb::ProcessSerialNumber psn;
    tb::ProcessInfoRec info;
    EXPECT_EQ(FindAProcess(tb::FourCC("FNDR"), tb::FourCC("MACS"), &psn, &info), tb::procNotFound);

    ASSERT_TRUE(tb::OwnBusNameForTests("org.freedesktop.FileManager1"));
    tb::Str255 name;
    info.processName = name;
    ASSERT_EQ(FindAProcess(tb::FourCC("FNDR"), tb::FourCC("MACS"), &psn, &info), tb::noErr);
    EXPECT_EQ(psn.lowLongOfPSN, uint32_t(getpid()));
    EXPECT_EQ(info.processType, tb::FourCC("FNDR"));
    EXPECT_EQ(info.busName, "org.freedesktop.FileManager1");
    std::string comm;
    std::getline(std::ifstream("/proc/self/comm"), comm);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), comm);
    // The program itself comes first in the list, under its own signature.
    tb::ProcessSerialNumber self;
    ASSERT_EQ(FindAProcess(tb::FourCC("APPL"), tb::FourCC("qVoR"), &self, nullptr), tb::noErr);
    EXPECT_EQ(self.lowLongOfPSN, uint32_t(getpid()));
    EXPECT_NE(self.highLongOfPSN, psn.highLongOfPSN);

    tb::ReleaseBusNameForTests();
    EXPECT_EQ(FindAProcess(tb::FourCC("FNDR"), tb::FourCC("MACS"), &psn, nullptr), tb::procNotFound);
}

}  // namespace
