// Automatic scans of new volumes and the batch commands' work on each
// inserted disk, with folders standing as volumes and posted volume events.
#include "Sources/Scanning/scanner_batch.h"

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>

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
#include "tests/support/MountTableLock.h"
#include "tests/support/ScanHarness.h"
#include "tests/support/ScannerSleeps.h"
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

// While a disk is walked the scanner's event check never sleeps, on every
// path that scans; only the batch command's waiting window waits for events.
TEST_F(AutomaticScans, EveryScanServesEventsWithoutSleepingWhileADiskIsWalked) {
    struct Case {
        const char* path;
        std::function<void()> scan;
    } cases[] = {
        {"automatic scan of a new disk",
         [this] {
             gScanFlags |= kScanAutoNewInFront;
             Mount(NewDiskFolder("Auto"));
             gScanFlags &= ~kScanAutoNewInFront;
         }},
        {"quiet scan",
         [this] {
             const std::string folder = NewDiskFolder("Quiet");
             volumes_.Add(folder);
             tb::FSVolumeRefNum v = 0;
             ASSERT_EQ(tb::FSGetVolumeForPath(folder, v), tb::noErr);
             EXPECT_EQ(ScanDrive(Front(), theFrontWindow, v, true, true), tb::noErr);
             CloseScanProgressWindow();
         }},
        {"the walk alone, as the benchmark runs it",
         [this] {
             const std::string folder = NewDiskFolder("Alone");
             CatalogWindowInfo winInfo;
             ScanOutcome out = ScanVolumeForTest(&winInfo, MountFolderAsVolume(folder));
             ASSERT_NE(out.volume, nullptr);
             DisposeVolume(out.volume);
             volumes_.Add(folder);  // the listed volumes the fixture knows come back
         }},
    };
    for (const Case& c : cases) {
        ScannerSleepRecorder sleeps;
        lastEventAt = 0;  // the first record polls
        c.scan();
        EXPECT_FALSE(sleeps.walking().empty()) << c.path;
        for (uint32_t sleep : sleeps.walking()) EXPECT_EQ(sleep, 0u) << c.path;
    }
}

// The batch scan waits for a disk with its sleep, scans the inserted disk
// without one, and waits again; Escape closes the window.
TEST_F(AutomaticScans, ABatchScanSleepsOnlyWhileItWaitsForADisk) {
    const std::string folder = NewDiskFolder("Inserted");
    bool inserted = false, closed = false;
    ScannerSleepRecorder sleeps([&](bool walking, uint32_t) {
        if (walking) return;
        if (!inserted) {
            inserted = true;
            lastEventAt = 0;
            volumes_.Add(folder);
            tb::PostVolumeEvent(tb::kEventVolumeMounted);
        } else if (!closed && DiskCount(Front()) == 1) {
            closed = true;
            tb::EventRecord escape;
            escape.what = tb::keyDown;
            escape.message = tb::kEscapeCharCode;
            tb::PostEventRecord(escape);
        }
    });
    DoScanFloppy(Front(), theFrontWindow);
    EXPECT_TRUE(closed);
    EXPECT_EQ(DiskCount(Front()), 1u);
    EXPECT_FALSE(sleeps.walking().empty());
    for (uint32_t sleep : sleeps.walking()) EXPECT_EQ(sleep, 0u);
    ASSERT_FALSE(sleeps.waiting().empty());
    EXPECT_EQ(sleeps.waiting().front(), 30u);
    EXPECT_EQ(sleeps.waiting().back(), 30u);  // waiting again after the disk
}

// A real disk: an ext4 image loop-mounted while automatic scans are on is
// scanned from the mount table's own event; ejecting it unmounts it and the
// unmount event follows.
TEST_F(AutomaticScans, ARealMountIsScannedFromItsEventAndEjected) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting an image needs root";
    // Every new disk is scanned: no other test's mount may come and go meanwhile.
    qvtest::MountTableLock alone(qvtest::MountTableLock::kWatchesAllMounts);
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
