/*
 * Checks process lookup by type and creator on a private session bus. The test claims the file
 * manager's bus name, looks the owner up and releases the name again, so the lookup fails before
 * and after.
 */
#include "Sources/Palvek/utilities_processes.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "tests/support/SessionBus.h"

namespace {

using qvtest::PrivateSessionBus;

TEST_F(PrivateSessionBus, TheFileManagerIsWhoeverOwnsItsNameOnTheSessionBus) {
    tb::ProcessSerialNumber psn;
    tb::ProcessInfoRec info;
    EXPECT_EQ(FindAProcess(tb::FourCC("FNDR"), tb::FourCC("MACS"), &psn, &info), tb::procNotFound);

    // The test process becomes the owner, so the entry found must carry its own pid.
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
    // One pid now stands behind two entries, and the high long tells them apart.
    EXPECT_NE(self.highLongOfPSN, psn.highLongOfPSN);

    tb::ReleaseBusNameForTests();
    EXPECT_EQ(FindAProcess(tb::FourCC("FNDR"), tb::FourCC("MACS"), &psn, nullptr), tb::procNotFound);
}

}  // namespace
