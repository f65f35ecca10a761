// Automatic scans of new volumes and the batch commands' work on each
// inserted disk, with folders standing as volumes and posted volume events.
#include "Sources/Scanning/scanner_batch.h"

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "Sources/DragAndDrop/dragAndDrop.h"
#include "Sources/Palvek/filing_prefs.h"
#include "Sources/Palvek/palvek.h"
#include "Sources/Scanning/scanner.h"
#include "Sources/Scanning/scanner_driver.h"
#include "Sources/Scanning/scanner_progress.h"
#include "Toolbox/Events.h"
#include "Toolbox/VolumeEvents.h"
#include "tests/support/AppHarness.h"
#include "tests/support/ListedVolumes.h"
#include "tests/support/TempDir.h"

namespace {

using namespace qvtest;

size_t DiskCount(CatalogWindowInfo* c) {
    size_t n = 0;
    for (VolumeHandle v = c->volumeListHead; v; v = v->nextVolume) ++n;
    return n;
}

class AutomaticScans : public ::testing::Test {
protected:
    void SetUp() override {
        StartApplicationForTests();
        CloseAllWindowsForTests();
        savedFlags_ = gScanFlags;
        gScanFlags &= ~(kScanAutoNewInFront | kScanAutoKnownInFront | kScanAutoNewInBackground |
                        kScanAutoKnownInBackground);
        SetupVolumeStack();
        ASSERT_TRUE(OpenNewUntitledWindow());
        RunLoopUntilIdle();
    }
    void TearDown() override {
        gScanFlags = savedFlags_;
        g_batchScanning = 0;
        g_batchScannerMode = scannerMode = 0;
        CloseScanProgressWindow();
        CloseAllWindowsForTests();
    }
    std::string NewDiskFolder(const std::string& name) {
        const std::string path = dir_ / name;
        mkdir(path.c_str(), 0755);
        std::ofstream(path + "/file.txt") << "hello";
        return path;
    }
    // A folder appears as a mounted volume and its event is served.
    void Mount(const std::string& folder) {
        volumes_.Add(folder);
        tb::PostVolumeEvent(tb::kEventVolumeMounted);
        RunLoopUntilIdle();
    }
    CatalogWindowInfo* Front() { return Catalog(theFrontWindow); }

    uint32_t savedFlags_ = 0;
    TempDir dir_;
    ListedVolumes volumes_;
};

TEST_F(AutomaticScans, ANewDiskIsScannedIntoTheFrontCatalogWhenTheOptionSaysSo) {
    Mount(NewDiskFolder("Off"));
    EXPECT_EQ(DiskCount(Front()), 0u);  // options off: the disk only becomes known

    gScanFlags |= kScanAutoNewInFront;
    volumes_.Add(NewDiskFolder("One"));
    Mount(NewDiskFolder("Two"));  // two mounted together: one run takes both
    EXPECT_EQ(DiskCount(Front()), 2u);
    EXPECT_EQ(scanProgressWindow, nullptr);  // closed after the run
    EXPECT_EQ(PendingUnmountCount(), 0u);    // only batch disks are ejected
}

TEST_F(AutomaticScans, ADiskMountedWhileADialogIsUpIsNeverScanned) {
    gScanFlags |= kScanAutoNewInFront;
    DADisablePendingDragActions();
    Mount(NewDiskFolder("Held"));
    DAEnablePendingDragActions();
    tb::PostVolumeEvent(tb::kEventVolumeMounted);
    RunLoopUntilIdle();
    EXPECT_EQ(DiskCount(Front()), 0u);  // it became known at the first event
}

TEST_F(AutomaticScans, ABatchScanTakesEachDiskEvenAfterAnUpdateChangedTheScanMode) {
    g_batchScanning = 1;
    g_batchScannerMode = 0;
    scannerMode = 1;  // left behind by an update of the previous disk
    const std::string folder = NewDiskFolder("Batch");
    volumes_.Add(folder);
    RefreshVolumeStack(Front(), theFrontWindow);
    EXPECT_EQ(DiskCount(Front()), 1u);
    ASSERT_EQ(PendingUnmountCount(), 1u);

    // Once the application has been idle for a second the disk is ejected:
    // a folder standing as a volume leaves the list.
    g_batchScanning = 0;
    tb::EventRecord none;
    for (int i = 0; i < 150 && PendingUnmountCount() > 0; ++i) tb::WaitNextEvent(0, none, 1);
    EXPECT_EQ(PendingUnmountCount(), 0u);
    tb::FSVolumeRefNum left;
    tb::FSVolumeInfo info;
    EXPECT_EQ(tb::FSGetVolumeInfoByIndex(1, left, info), tb::nsvErr);  // it was the only volume listed
}

// A real disk: an ext4 image loop-mounted while automatic scans are on is
// scanned from the mount table's own event; ejecting it unmounts it and the
// unmount event follows.
TEST_F(AutomaticScans, ARealMountIsScannedFromItsEventAndEjected) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting an image needs root";
    const std::string image = dir_ / "real.img", point = dir_ / "Real";
    const std::string make = "truncate -s 16M '" + image + "' && mkfs.ext4 -q -L Real '" + image +
                             "' >/dev/null 2>&1 && mkdir '" + point + "'";
    ASSERT_EQ(std::system(make.c_str()), 0);
    unsetenv("QUORVANE_ONLY_LISTED_VOLUMES");
    tb::FSRefreshVolumes();
    tb::StartVolumeMonitor();
    SetupVolumeStack();
    gScanFlags |= kScanAutoNewInFront;
    if (std::system(("mount -o loop '" + image + "' '" + point + "' 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "loop mounts are not allowed here";
    tb::EventRecord none;
    for (int i = 0; i < 300 && DiskCount(Front()) == 0; ++i) tb::WaitNextEvent(0, none, 1);
    EXPECT_GE(DiskCount(Front()), 1u);  // other programs may mount disks meanwhile

    tb::FSVolumeRefNum volume;
    ASSERT_EQ(tb::FSGetVolumeForPath(point, volume), tb::noErr);
    const tb::OSErr err = tb::FSEjectVolumeSync(volume);
    if (err != tb::noErr) umount2(point.c_str(), MNT_DETACH);
    EXPECT_EQ(err, tb::noErr);
    for (int i = 0; i < 60 && VolumeStackHas(volume); ++i) tb::WaitNextEvent(0, none, 1);
    EXPECT_FALSE(VolumeStackHas(volume));  // the unmount event rebuilt the known volumes
}

TEST(EjectAllVolumes, OnlyEjectableFloppySizedVolumesAreEjected) {
    struct Case {
        uint64_t bytes;
        bool ejectable, ejected;
    } cases[] = {
        {307200, true, false},  {307201, true, true},   {1474560, true, true},
        {2047999, true, true},  {2048000, true, false}, {1474560, false, false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsFloppySized(c.ejectable, c.bytes), c.ejected) << c.bytes;
}

}  // namespace
