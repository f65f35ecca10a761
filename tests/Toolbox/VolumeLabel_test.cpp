// Volume labels set through the disk service, against a stand-in service on
// a private bus given to the program as its system bus.
#include "Toolbox/VolumeLabel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/ListedVolumes.h"
#include "tests/support/SessionBus.h"
#include "tests/support/TempDir.h"

namespace {

class VolumeLabel : public qvtest::PrivateSessionBus {
protected:
    void SetUp() override {
        PrivateSessionBus::SetUp();
        // A skip in the base set-up does not leave this function by itself. Without the return,
        // the code below would use a bus address that may not exist.
        if (IsSkipped()) return;
        const char* old = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
        hadSystem_ = old != nullptr;
        if (old) savedSystem_ = old;
        // The session address is read after the base set-up, which provides the private bus, so
        // requests meant for the system bus arrive there.
        setenv("DBUS_SYSTEM_BUS_ADDRESS", std::getenv("DBUS_SESSION_BUS_ADDRESS"), 1);
    }
    void TearDown() override {
        tb::StopDiskServiceRecorderForTests();
        if (hadSystem_) setenv("DBUS_SYSTEM_BUS_ADDRESS", savedSystem_.c_str(), 1);
        else unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
        PrivateSessionBus::TearDown();
    }

private:
    std::string savedSystem_;
    bool hadSystem_ = false;
};

TEST_F(VolumeLabel, TheServiceRenamesTheFileSystemOfTheBlockDevice) {
    struct Case {
        const char* what;
        bool serve, refuse;
        const char* device;
        tb::OSErr expected;
        std::vector<std::string> requests;
    };
    // A refused request still reaches the service and is recorded, while a device the service does
    // not know ends the call before a label is sent.
    const Case cases[] = {
        {"served", true, false, "/dev/qvtest0", tb::noErr, {"BACKUP"}},
        {"refused", true, true, "/dev/qvtest0", tb::permErr, {"BACKUP"}},
        {"another device", true, false, "/dev/qvtest1", tb::wrgVolTypErr, {}},
        {"no service", false, false, "/dev/qvtest0", tb::nsDrvErr, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tb::StopDiskServiceRecorderForTests();
        if (c.serve) {
            ASSERT_TRUE(tb::StartDiskServiceRecorderForTests("/dev/qvtest0", c.refuse));
        }
        EXPECT_EQ(tb::SetBlockDeviceLabel(c.device, "BACKUP"), c.expected);
        EXPECT_EQ(tb::DiskServiceLabelRequestsForTests(), c.requests);
    }
}

TEST_F(VolumeLabel, AFolderStandingAsAVolumeHasNoLabel) {
    // The service is running so that a request sent by mistake would show up in its record.
    ASSERT_TRUE(tb::StartDiskServiceRecorderForTests("/dev/qvtest0"));
    qvtest::TempDir dir;
    qvtest::ListedVolumes volumes;
    const tb::FSVolumeRefNum volume = volumes.Add(dir.path());
    EXPECT_EQ(tb::FSSetVolumeLabel(volume, "BACKUP"), tb::wrgVolTypErr);
    EXPECT_TRUE(tb::DiskServiceLabelRequestsForTests().empty()) << "the service was never asked";
}

}  // namespace
