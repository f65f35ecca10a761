// The memory reserve and the scratch files: spilling and reading back under a
// small budget, the order in which areas are chosen, a full scratch disk,
// the reserve's thresholds and alerts, and the scratch folder's safety rules.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Sources/Dialogs/dialogs.h"
#include "Sources/Palvek/dataMem.h"
#include "Sources/Palvek/dataMem_undo.h"
#include "Sources/Palvek/filing_prefs.h"
#include "Sources/Scanning/scanner_driver.h"
#include "Sources/Scanning/scanner_progress.h"
#include "Sources/Windows/windows.h"
#include "Toolbox/Clock.h"
#include "Toolbox/Memory.h"
#include "tests/support/CatalogBuilder.h"
#include "tests/support/DocumentBuilder.h"
#include "tests/support/DocumentFiles.h"
#include "tests/support/ListedVolumes.h"
#include "tests/support/MountTableLock.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TempDir.h"
#include "tests/support/TreeBuilder.h"

using namespace qvtest;

namespace {

// File number i has size i, counted from 1, so a record that is lost, doubled or misplaced by a
// spill shows up in the list of sizes. The volume has one record more than files, for its root.
DiskSpec DiskOfFiles(const std::string& name, uint32_t serial, int files) {
    DiskSpec disk;
    disk.name = name;
    disk.serial = serial;
    for (int i = 0; i < files; ++i) disk.items.push_back(File("f" + std::to_string(i), uint64_t(i + 1)));
    return disk;
}

uint64_t ForkSize(tb::FSIORefNum ref) {
    uint64_t size = 0;
    EXPECT_EQ(tb::FSGetForkSize(ref, size), 0);
    return size;
}

// Every record of the volume, read through the item access wherever it lives.
std::vector<uint64_t> Sizes(CatalogWindowInfo* c, VolumeHandle v) {
    std::vector<uint64_t> sizes;
    // Starts at 1 to leave out the root, which is record 0 at kRootOffset. Passing the scratch
    // file lets the same loop read a spilled volume without bringing it back to memory.
    for (uint32_t i = 1; i < VolumeRecordCount(v); ++i) {
        FileDirInfo rec;
        GetFileData(DataPtr{v, kRootOffset + i * kRecordSize}, rec, c->scratchRefNum);
        // push_back takes a reference, so the size is passed through a local value and not as a
        // reference into the record.
        const uint64_t size = rec.size;
        sizes.push_back(size);
    }
    return sizes;
}

// A catalog the memory manager may spill, with its own scratch folder, the
// reserves as start-up leaves them and a budget the test can squeeze.
class Reserve : public ::testing::Test {
protected:
    void SetUp() override {
        // Free memory plus memory in use is the whole budget, which TearDown puts back however far
        // a test has squeezed it.
        savedBudget_ = tb::FreeMem() + tb::MemoryInUse();
        AddCatalogToMemoryManager(catalog.info());
        // The low-memory warning comes once a run, so its flag is cleared before each test and
        // again after it.
        gMemLow = 0;
    }
    // The catalogs are taken off the memory manager while they still exist, and the budget is
    // restored last, when the reserves have been given back.
    void TearDown() override {
        for (CatalogBuilder* extra : extras_) ForgetCatalogMemory(extra->info());
        ForgetCatalogMemory(catalog.info());
        DropReserves();
        tb::SetMemoryBudget(savedBudget_);
        gMemLow = 0;
    }
    // The reserves are globals. Setting them to null after disposal keeps the next test from using
    // handles that are gone.
    static void DropReserves() {
        tb::DisposeHandle(mainBuffer);
        tb::DisposeHandle(emergencyBuffer);
        mainBuffer = emergencyBuffer = nullptr;
    }
    // Makes free memory exactly this many bytes at the moment of the call: with 3,000,000 in use,
    // 1,000 gives a budget of 3,001,000. What is allocated afterwards comes out of those bytes, so
    // tests build their volumes and reserves first.
    void LeaveFree(int64_t bytes) { tb::SetMemoryBudget(tb::MemoryInUse() + bytes); }
    CatalogWindowInfo* c() { return catalog.info(); }
    // The new catalog joins the memory manager after the fixture's own, which is what the test of
    // the spill order relies on. The fixture keeps ownership, and the reference stays good when
    // more are added because the vector holds pointers.
    CatalogBuilder& AnotherCatalog() {
        extras_.push_back(new CatalogBuilder);
        AddCatalogToMemoryManager(extras_.back()->info());
        return *extras_.back();
    }

    // Declared before the catalog, so the folder is set up before the catalog exists and outlives
    // it.
    ScratchFolderGuard folder;
    CatalogBuilder catalog;

private:
    int64_t savedBudget_ = 0;
    std::vector<CatalogBuilder*> extras_;

public:
    // The extra catalogs are deleted here and not in TearDown, which still needs them to take them
    // off the memory manager.
    ~Reserve() override {
        for (CatalogBuilder* extra : extras_) delete extra;
    }
};

TEST_F(Reserve, AreasSpillReadBackAndSpillAgainInTheirOwnSpace) {
    VolumeHandle v = catalog.AddDisk(DiskOfFiles("Disk", 1, 40));
    // The area on disk includes the root: 40 files and the root make 41 records.
    const uint32_t area = 41 * kRecordSize;
    const std::vector<uint64_t> original = Sizes(c(), v);
    std::vector<uint64_t> expected = original;

    // The steps run in order on one volume, each starting from the state the last one left. The
    // fields after act give the state expected once it has run.
    struct Step {
        const char* what;
        std::function<void()> act;
        bool spilled;
        int32_t scratchPos;
        uint64_t fileSize;
    };
    const Step steps[] = {
        {"first spill takes space at the start of a new file", [&] { EXPECT_TRUE(MoveVolumeToScratch(c(), v)); },
         true, 0, area},
        {"spilling a spilled area does nothing", [&] { EXPECT_FALSE(MoveVolumeToScratch(c(), v)); }, true, 0, area},
        {"read back, keeping its space", [&] { TryToFreeRAM(c(), v); }, false, 0, area},
        {"unchanged, it is written over its old space", [&] { EXPECT_TRUE(MoveVolumeToScratch(c(), v)); }, true, 0,
         area},
        {"read back and grown by 50 records", [&] {
             TryToFreeRAM(c(), v);
             ASSERT_EQ(AllocateMoreMem(c(), 50, v), 0);
             // The 50 new records follow the old 41, at indexes 41 to 90, with sizes 1000 to 1049.
             // Their expected sizes are added in the same order, since Sizes walks the records by
             // index.
             for (uint32_t i = 0; i < 50; ++i) {
                 FileDirInfo rec{};
                 rec.size = 1000 + i;
                 PutFileData(DataPtr{v, kRootOffset + (41 + i) * kRecordSize}, rec, c()->scratchRefNum);
                 expected.push_back(1000 + i);
             }
         },
         false, 0, area},
        {"grown, it gets new space at the end", [&] { EXPECT_TRUE(MoveVolumeToScratch(c(), v)); }, true,
         int32_t(area), area + 91 * kRecordSize},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        EXPECT_EQ((v->volumeState & kVolItemsSpilled) != 0, s.spilled);
        EXPECT_EQ(v->scratchPos, s.scratchPos);
        EXPECT_EQ(ForkSize(c()->scratchRefNum), s.fileSize);
        // Reads every item wherever it now lives. The handle's size is checked after this, so it
        // also proves that reading a spilled volume does not pull its area back into memory.
        EXPECT_EQ(Sizes(c(), v), expected);
        // A busy mark left behind by a spill or a read-back would keep the volume from being
        // chosen to spill later.
        EXPECT_FALSE(v->volumeState & kVolBusy);
        // The root stays in memory while the items are spilled.
        EXPECT_EQ(tb::GetHandleSize(v->items), s.spilled ? kRecordSize : VolumeRecordCount(v) * kRecordSize);
    }
}

TEST_F(Reserve, ExtAreasSpillAndReadBack) {
    VolumeHandle v = catalog.AddDisk(DiskOfFiles("Disk", 1, 3));
    const DataPtr item{v, kFirstItemOffset};
    PutItemExtData(c(), item, c()->noteExtID, "a note", 6);
    const size_t length = tb::GetHandleSize(v->extData);
    ASSERT_GT(length, 0u);
    // Ext data goes to a scratch file of its own. Unlike the items, which keep their root in
    // memory, nothing of the ext area stays and its handle becomes null.
    EXPECT_TRUE(MoveExtDataToScratch(c(), v));
    EXPECT_EQ(v->extData, nullptr);
    EXPECT_TRUE(v->volumeState & kVolExtSpilled);
    EXPECT_EQ(ForkSize(c()->extScratchRefNum), length);
    // Nothing left to spill counts as done.
    EXPECT_TRUE(MoveExtDataToScratch(c(), v));

    // The length goes in as the room in the buffer, 16, and comes back as the length of the note,
    // 6. The string is built from that length and needs no closing zero. It is called once while
    // the ext area is on disk and once after it is back.
    auto note = [&] {
        FileDirInfo rec;
        GetFileData(item, rec, c()->scratchRefNum);
        char text[16] = {};
        int16_t n = sizeof text;
        EXPECT_EQ(GetExtData(item, rec, text, c()->noteExtID, n, c()->extScratchRefNum), 1);
        return std::string(text, size_t(n));
    };
    EXPECT_EQ(note(), "a note");
    // Read back with the items (the ext area follows a spilled item area home).
    ASSERT_TRUE(MoveVolumeToScratch(c(), v));
    TryToFreeRAM(c(), v);
    // One call has brought both areas home, so both flags must be clear.
    EXPECT_FALSE(v->volumeState & (kVolItemsSpilled | kVolExtSpilled));
    EXPECT_EQ(tb::GetHandleSize(v->extData), length);
    EXPECT_EQ(note(), "a note");
}

TEST_F(Reserve, TheLargestAreaGoesFirstAndTiesKeepWindowVolumeAndItemOrder) {
    CatalogBuilder& second = AnotherCatalog();
    VolumeHandle a = catalog.AddDisk(DiskOfFiles("A", 1, 10));
    VolumeHandle b = catalog.AddDisk(DiskOfFiles("B", 2, 10));
    VolumeHandle x = second.AddDisk(DiskOfFiles("X", 1, 10));
    VolumeHandle big = second.AddDisk(DiskOfFiles("Big", 2, 30));
    // A's ext area as large as its volume record: the item area goes first.
    a->extData = tb::NewHandleClear(kRootOffset + tb::GetHandleSize(a->items));

    struct Expect {
        VolumeHandle volume;
        bool items;
    };
    // Big has 31 records and goes first. The other areas are equal at 11 records each, and the tie
    // is settled by the catalog's place, then the volume's within it, then items before ext data:
    // A's items, A's ext data, B, and X of the second catalog.
    const Expect order[] = {{big, true}, {a, true}, {a, false}, {b, true}, {x, true}};
    for (const Expect& e : order) {
        ASSERT_TRUE(MoveLargestVolumeToDisk());
        EXPECT_TRUE(e.volume->volumeState & (e.items ? kVolItemsSpilled : kVolExtSpilled));
        // The two areas of one volume go one at a time. Taking A's items must leave its ext data
        // in memory for the next call.
        if (e.volume == a && e.items) {
            EXPECT_FALSE(a->volumeState & kVolExtSpilled);
        }
    }
    for (VolumeHandle v : {a, b, x, big}) EXPECT_TRUE(v->volumeState & kVolItemsSpilled);
    // Nothing is left that spilling would free memory for.
    EXPECT_FALSE(MoveLargestVolumeToDisk());
    // Each catalog spills to its own file: A and B with 11 records each in the first, X with 11
    // and Big with 31 in the second. A's ext data is not counted here because it goes to the ext
    // file.
    EXPECT_EQ(ForkSize(c()->scratchRefNum), (11 + 11) * kRecordSize);
    EXPECT_EQ(ForkSize(second.info()->scratchRefNum), (11 + 31) * kRecordSize);
}

TEST_F(Reserve, BusyVolumesAreNeverChosenAndHoldersNest) {
    VolumeHandle big = catalog.AddDisk(DiskOfFiles("Big", 1, 30));
    VolumeHandle small = catalog.AddDisk(DiskOfFiles("Small", 2, 5));
    // Holds are counted, so two of them need two releases. After the first release Big is still
    // busy, and the smaller volume is spilled in its place.
    SetVolumeBusy(big);
    SetVolumeBusy(big);  // a spill nested inside a reader's hold
    ClearVolumeBusy(big);
    EXPECT_TRUE(big->volumeState & kVolBusy);
    ASSERT_TRUE(MoveLargestVolumeToDisk());
    EXPECT_TRUE(small->volumeState & kVolItemsSpilled);
    EXPECT_FALSE(big->volumeState & kVolItemsSpilled);
    // The only area left in memory belongs to the busy volume, so there is nothing to choose.
    EXPECT_FALSE(MoveLargestVolumeToDisk());
    ClearVolumeBusy(big);
    EXPECT_FALSE(big->volumeState & kVolBusy);
    EXPECT_TRUE(MoveLargestVolumeToDisk());
    EXPECT_TRUE(big->volumeState & kVolItemsSpilled);
}

TEST_F(Reserve, ASpillInsideAReadBackTakesAnotherVolume) {
    VolumeHandle back = catalog.AddDisk(DiskOfFiles("Back", 1, 300));
    VolumeHandle other = catalog.AddDisk(DiskOfFiles("Other", 2, 100));
    ASSERT_TRUE(MoveVolumeToScratch(c(), back));
    // Room for the read-back only once the other volume has gone to disk.
    LeaveFree(minFreeRAM + 300 * int64_t(kRecordSize) - 1000);
    // Reading 300 items back would leave free memory 1,000 bytes under minFreeRAM. Spilling the
    // 100 items of Other more than makes that up, while Back must not be picked to make room for
    // itself.
    MoveVolumeToMemory(c(), back);
    EXPECT_FALSE(back->volumeState & kVolItemsSpilled);
    EXPECT_TRUE(other->volumeState & kVolItemsSpilled);
    // The hold taken for the read-back is released again, or the volume could never be spilled
    // afterwards.
    EXPECT_EQ(back->busyCount, 0);
    EXPECT_EQ(Sizes(c(), back).size(), 300u);
    EXPECT_EQ(Sizes(c(), back)[299], 300u);
}

TEST_F(Reserve, AFailedReadBackLeavesTheVolumeSpilledAndSpillableLater) {
    VolumeHandle v = catalog.AddDisk(DiskOfFiles("Disk", 1, 300));
    ASSERT_TRUE(MoveVolumeToScratch(c(), v));
    LeaveFree(1000);
    // 300 records need far more than 1,000 bytes, so the read-back cannot succeed. The volume must
    // stay as it was: only its root in memory, its items still readable from the scratch file, and
    // no busy mark left.
    TryToFreeRAM(c(), v);
    EXPECT_TRUE(v->volumeState & kVolItemsSpilled);
    EXPECT_FALSE(v->volumeState & kVolBusy);
    EXPECT_EQ(tb::GetHandleSize(v->items), kRecordSize);
    EXPECT_EQ(Sizes(c(), v).size(), 300u);
    LeaveFree(1 << 24);
    TryToFreeRAM(c(), v);
    EXPECT_FALSE(v->volumeState & kVolItemsSpilled);
    // With room again the read-back succeeds, and the volume can be chosen for another spill.
    EXPECT_TRUE(MoveLargestVolumeToDisk());
}

// The reserves: the main one shrinks in 10,240-byte steps while nothing can
// be spilled, alert 17 comes once, alert 19 when the reserve is gone.
TEST_F(Reserve, TheMainReserveShrinksWhenNothingCanBeSpilledAndWarnsOnce) {
    std::vector<int16_t> alerts;
    SetAlertAnswerer([&](const AlertRequest& r) {
        alerts.push_back(r.number);
        // -108 is the Mac OS error for a full memory, and it may stand in either part of the
        // alert's text.
        EXPECT_NE((r.message + r.explanation).find("-108"), std::string::npos);
        return int16_t(1);
    });
    // The reserves are taken before the budget is squeezed, so LeaveFree counts them as memory in
    // use. The catalog has no volumes, which leaves the reserve as the only thing that can give
    // way.
    AllocateBuffer();
    ASSERT_EQ(tb::GetHandleSize(mainBuffer), 1024000u);
    ASSERT_EQ(tb::GetHandleSize(emergencyBuffer), 10000u);
    EXPECT_EQ(CheckForOutOfMem(), 0);
    EXPECT_FALSE(IsMemoryLow());

    // 30,000 bytes short of the least free memory: three steps of 10,240.
    LeaveFree(minFreeRAM - 30000);
    ReallocateBuffer();
    // Two steps would free 20,480 bytes, too few for the 30,000 missing. Three free 30,720 and
    // leave a reserve of 993,280, still too large for a warning.
    EXPECT_EQ(tb::GetHandleSize(mainBuffer), 1024000u - 3 * 10240u);
    EXPECT_GE(tb::FreeMem(), minFreeRAM);
    EXPECT_TRUE(alerts.empty());

    // With memory gone altogether (not even the reserve's own bytes are
    // left) the reserve goes down to 20,480 and stops.
    tb::SetMemoryBudget(tb::MemoryInUse() - int64_t(tb::GetHandleSize(mainBuffer)));
    ReallocateBuffer();
    EXPECT_EQ(tb::GetHandleSize(mainBuffer), 20480u);
    EXPECT_TRUE(IsMemoryLow());
    EXPECT_EQ(alerts, std::vector<int16_t>{17});
    ReallocateBuffer();
    CheckForLowMem();
    EXPECT_EQ(alerts, std::vector<int16_t>{17});  // once a run
    // Alert 19 belongs to this call, not to the shrinking: the reserve was already at its smallest
    // above, and only alert 17 had come.
    EXPECT_EQ(CheckForOutOfMem(), 1);
    EXPECT_EQ(gOutOfRAM, 1);
    EXPECT_EQ(alerts, (std::vector<int16_t>{17, 19}));

    // Memory back: the reserve grows back to its full size.
    LeaveFree(2'000'000);
    ReallocateBuffer();
    EXPECT_EQ(tb::GetHandleSize(mainBuffer), 1024000u);
    EXPECT_EQ(CheckForOutOfMem(), 0);
    // The answerer refers to the local list of alerts, so it must be gone before the test returns.
    SetAlertAnswerer(nullptr);
}

TEST_F(Reserve, ShortMemorySpillsBeforeTheReserveShrinks) {
    AllocateBuffer();
    VolumeHandle v = catalog.AddDisk(DiskOfFiles("Disk", 1, 2000));
    // 20,000 bytes are missing, and spilling 2,000 items of 84 bytes frees about 168,000. That is
    // enough by itself, so the reserve keeps its full size.
    LeaveFree(minFreeRAM - 20000);
    ReallocateBuffer();
    EXPECT_TRUE(v->volumeState & kVolItemsSpilled);
    EXPECT_EQ(tb::GetHandleSize(mainBuffer), 1024000u);
    EXPECT_GE(tb::FreeMem(), minFreeRAM);
}

TEST_F(Reserve, WorkBuffersAreAsLargeAsMemoryGives) {
    VolumeHandle v = catalog.AddDisk(DiskOfFiles("Disk", 1, 2000));
    tb::Handle full = NewMemoryBuffer();
    EXPECT_EQ(tb::GetHandleSize(full), 1024000u);
    tb::DisposeHandle(full);
    // Short of memory: the volume spills and the buffer is smaller, by whole steps.
    LeaveFree(500000);
    tb::Handle part = NewMemoryBuffer();
    EXPECT_TRUE(v->volumeState & kVolItemsSpilled);
    // A full buffer is 100 steps of 10,240 bytes, so what a smaller one lacks must be a whole
    // number of steps. Spilling the volume adds about 168,000 bytes to the 500,000 free, still
    // short of the full size.
    EXPECT_EQ((1024000u - tb::GetHandleSize(part)) % 10240u, 0u);
    EXPECT_LT(tb::GetHandleSize(part), 1024000u);
    tb::DisposeHandle(part);
}

TEST_F(Reserve, NoWorkBufferWhenNotEvenTheSmallestStepCanBeHad) {
    // One byte short of a single step gives no buffer at all, while exactly one step is enough.
    LeaveFree(10239);
    EXPECT_EQ(NewMemoryBuffer(), nullptr);
    LeaveFree(10240);
    tb::Handle smallest = NewMemoryBuffer();
    EXPECT_EQ(tb::GetHandleSize(smallest), 10240u);
    tb::DisposeHandle(smallest);
}

// Moving an area within its scratch file needs no work buffer: when memory
// gives none the areas still end up whole in their new places.
TEST_F(Reserve, AreasMoveToTheEndOfTheirFileWithoutAWorkBuffer) {
    VolumeHandle a = catalog.AddDisk(DiskOfFiles("A", 1, 300));
    VolumeHandle b = catalog.AddDisk(DiskOfFiles("B", 2, 200));
    const std::vector<uint64_t> aSizes = Sizes(c(), a), bSizes = Sizes(c(), b);
    ASSERT_TRUE(MoveVolumeToScratch(c(), a));
    ASSERT_TRUE(MoveVolumeToScratch(c(), b));
    const int32_t bPos = b->scratchPos;
    // Less than the smallest work buffer of 10,240 bytes, so the move has to manage without one.
    LeaveFree(1000);
    MoveVolumeToEndOfFile(c(), a);
    LeaveFree(4'000'000);
    // A began with 301 records at 0 and B followed with 201. Moving A to the end slides B down to
    // 0 and puts A straight after it, so the file needs no more room than before.
    EXPECT_EQ(b->scratchPos, 0);
    EXPECT_EQ(a->scratchPos, int32_t(b->areaLength));
    EXPECT_EQ(bPos, int32_t(a->areaLength));
    EXPECT_EQ(Sizes(c(), a), aSizes);
    EXPECT_EQ(Sizes(c(), b), bSizes);
}

// A scratch disk too small for the area: nothing moves, the file keeps its
// length, and the reserve shrinks instead.
class FullScratchDisk : public Reserve {
protected:
    void SetUp() override {
        Reserve::SetUp();
        // The scratch folder's first choice lies under this cache folder, so what is mounted here
        // limits the scratch files.
        mountPoint_ = folder.root() + "/cache";
        mkdir(mountPoint_.c_str(), 0700);
        // Taken before the mount and released only after the unmount, so the lock covers all the
        // time the mount stands.
        mounts_.emplace();
        mounted_ = mount("tmpfs", mountPoint_.c_str(), "tmpfs", 0, "size=1m,mode=0700") == 0;
        if (!mounted_) {
            // Not allowed to mount: a file size limit stands for the full disk.
            getrlimit(RLIMIT_FSIZE, &savedLimit_);
            // Only the soft limit is lowered, to 1 MiB. The hard limit stays, so TearDown can
            // raise the soft one again without special rights.
            rlimit limit = savedLimit_;
            limit.rlim_cur = 1 << 20;
            setrlimit(RLIMIT_FSIZE, &limit);
            // Writing past the limit raises SIGXFSZ, which by default ends the process. Ignored,
            // it lets the write fail with an error that the code under test can handle.
            savedSignal_ = std::signal(SIGXFSZ, SIG_IGN);
        }
    }
    void TearDown() override {
        Reserve::TearDown();
        // Each branch undoes its own way of filling the disk. The limit and the signal handler
        // belong to the whole process and would otherwise reach later tests.
        if (mounted_) {
            umount(mountPoint_.c_str());
            mounts_.reset();
        } else {
            setrlimit(RLIMIT_FSIZE, &savedLimit_);
            std::signal(SIGXFSZ, savedSignal_);
        }
    }
    std::string mountPoint_;
    std::optional<qvtest::MountTableLock> mounts_;
    bool mounted_ = false;
    rlimit savedLimit_{};
    void (*savedSignal_)(int) = nullptr;
};

TEST_F(FullScratchDisk, NoAreaMovesAndTheReserveShrinksInstead) {
    std::vector<int16_t> alerts;
    SetAlertAnswerer([&](const AlertRequest& r) {
        alerts.push_back(r.number);
        return int16_t(1);
    });
    VolumeHandle small = catalog.AddDisk(DiskOfFiles("Small", 1, 1000));  // 84 KB: fits
    ASSERT_TRUE(MoveVolumeToScratch(c(), small));
    // The length before the spill that fails. Comparing with it later shows that bytes of a partly
    // written area do not stay in the file.
    const uint64_t length = ForkSize(c()->scratchRefNum);
    VolumeHandle big = catalog.AddDisk(DiskOfFiles("Big", 2, 15000));  // 1.26 MB: does not
    const std::vector<uint64_t> before = Sizes(c(), big);

    EXPECT_FALSE(MoveVolumeToScratch(c(), big));
    // Small is already on disk and Big does not fit, so no area is left that can be spilled. The
    // failed attempts must leave Big whole in memory and not busy.
    EXPECT_FALSE(MoveLargestVolumeToDisk());
    EXPECT_FALSE(big->volumeState & (kVolItemsSpilled | kVolBusy));
    EXPECT_EQ(ForkSize(c()->scratchRefNum), length);

    AllocateBuffer();
    LeaveFree(minFreeRAM - 25000);
    ReallocateBuffer();
    // 25,000 bytes missing take three steps of 10,240, since two give only 20,480. The reserve
    // stays large, so no alert is due.
    EXPECT_EQ(tb::GetHandleSize(mainBuffer), 1024000u - 3 * 10240u);
    EXPECT_FALSE(big->volumeState & kVolItemsSpilled);
    EXPECT_EQ(ForkSize(c()->scratchRefNum), length);
    EXPECT_EQ(Sizes(c(), big), before);
    EXPECT_TRUE(alerts.empty());
    SetAlertAnswerer(nullptr);
}

// ---------------------------------------------------------------------------
// The scratch folder

std::string ReadText(const std::string& path) {
    // A file that cannot be opened reads as empty, so a target that had been deleted would fail
    // the comparison with "keep" too.
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(ScratchFolder, ANameTakenByALinkIsSkippedNeverWrittenThrough) {
    ScratchFolderGuard folder;
    TempDir elsewhere;
    {
        std::ofstream(elsewhere / "target") << "keep";
    }
    CatalogBuilder b;
    CatalogWindowInfo* c = b.info();
    // The number goes up with each name tried and is not used again after a deletion. If it starts
    // at 5, file 5 is made and deleted, 6 and 7 are taken by the links, and the next file gets 8,
    // which is first + 3.
    const int32_t first = scratchNumber;
    ASSERT_EQ(NewTempFile(c), 0);
    const std::string made = c->scratchFileRef.path;
    EXPECT_EQ(made.rfind(folder.folder() + "/", 0), 0u) << made;
    ASSERT_EQ(DeleteTempFile(c), 0);
    EXPECT_EQ(c->scratchRefNum, 0);
    EXPECT_NE(access(made.c_str(), F_OK), 0);

    // The next two names are links to a file elsewhere.
    for (int32_t n = scratchNumber; n < scratchNumber + 2; ++n)
        ASSERT_EQ(symlink((elsewhere / "target").c_str(),
                          (folder.folder() + "/Quorvane scratch " + std::to_string(n)).c_str()),
                  0);
    ASSERT_EQ(NewTempFile(c), 0);
    EXPECT_EQ(c->scratchFileRef.path, folder.folder() + "/Quorvane scratch " + std::to_string(first + 3));
    const char bytes[] = "scratch";
    // Actually writes to the new file, since a link followed by mistake would only show in the
    // contents of its target.
    ASSERT_EQ(tb::FSWriteFork(c->scratchRefNum, 0, bytes, sizeof bytes), 0);
    EXPECT_EQ(ReadText(elsewhere / "target"), "keep");
    struct stat st;
    ASSERT_EQ(stat(c->scratchFileRef.path.c_str(), &st), 0);
    // Read and write for the owner and nothing for anyone else.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(DeleteTempFile(c), 0);
}

TEST(ScratchFolder, AFolderThatIsNotOursIsPassedOver) {
    struct Case {
        const char* what;
        std::function<void(const std::string&)> spoil;
        bool needsRoot;
    };
    const Case cases[] = {
        {"open to others (0755)", [](const std::string& p) { chmod(p.c_str(), 0755); }, false},
        {"a link to a folder of ours",
         [](const std::string& p) {
             // The link's target is our own and has the right mode, so the link itself must be the
             // reason the folder is refused.
             const std::string real = p + ".real";
             mkdir(real.c_str(), 0700);
             rmdir(p.c_str());
             symlink(real.c_str(), p.c_str());
         },
         false},
        {"owned by another user", [](const std::string& p) { (void)chown(p.c_str(), 12345, 12345); }, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Giving a folder to another user needs root. Without it the chown would fail, the folder
        // would stay acceptable and the case would prove nothing.
        if (k.needsRoot && getuid() != 0) continue;
        ScratchFolderGuard folder;
        const std::string cacheFolder = folder.folder();
        std::string parents = folder.root() + "/cache";
        // The whole path is made with mode 0700 before it is spoiled, so the one change made by
        // the case is what rules the folder out.
        mkdir(parents.c_str(), 0700);
        mkdir((parents + "/quorvane").c_str(), 0700);
        mkdir(cacheFolder.c_str(), 0700);
        k.spoil(cacheFolder);
        CatalogBuilder b;
        ASSERT_EQ(NewTempFile(b.info()), 0);
        // The next choice: the runtime folder.
        EXPECT_EQ(b.info()->scratchFileRef.path.rfind(folder.root() + "/runtime/quorvane/", 0), 0u)
            << b.info()->scratchFileRef.path;
        EXPECT_EQ(DeleteTempFile(b.info()), 0);
    }
}

TEST(ScratchFolder, FilesLeftByAnEarlierRunAreRemovedAtStartUp) {
    ScratchFolderGuard folder;
    CatalogBuilder b;
    ASSERT_EQ(NewTempFile(b.info()), 0);
    const std::string left = b.info()->scratchFileRef.path;
    // Closing the file without deleting it leaves it as a program that ended early would. The
    // reference is then zeroed so that the catalog no longer refers to a closed file.
    tb::FSCloseFork(b.info()->scratchRefNum);
    b.info()->scratchRefNum = 0;
    TempDir elsewhere;
    {
        std::ofstream(elsewhere / "target") << "keep";
    }
    const std::string link = folder.folder() + "/link";
    ASSERT_EQ(symlink((elsewhere / "target").c_str(), link.c_str()), 0);
    // A file still open (another window's, or another process's) is in use.
    CatalogBuilder open;
    ASSERT_EQ(NewTempFile(open.info()), 0);
    // Three things lie in the folder: a closed scratch file, a link to a file elsewhere and a
    // scratch file still open. The first must go, the open one must stay, and the link's target
    // must keep its contents.
    RemoveLeftoverScratchFiles();
    EXPECT_NE(access(left.c_str(), F_OK), 0);
    EXPECT_EQ(access(open.info()->scratchFileRef.path.c_str(), F_OK), 0);
    EXPECT_EQ(ReadText(elsewhere / "target"), "keep");
}

// ---------------------------------------------------------------------------
// Whole catalogs larger than memory: read or scanned under a 2 MB budget,
// they save to the same documents as with memory to spare.

class SpilledCatalogs : public ::testing::Test {
protected:
    // The budget is saved before a test changes it. Alerts are gathered and answered with 1, and
    // each test then checks that none but 17 came.
    void SetUp() override {
        saved_ = tb::FreeMem() + tb::MemoryInUse();
        SetAlertAnswerer([this](const AlertRequest& r) {
            alerts.push_back(r.number);
            return int16_t(1);
        });
    }
    void TearDown() override {
        // A scan leaves its progress window to its caller; left open, it
        // would take the input of the tests that follow in this process.
        CloseScanProgressWindow();
        tb::DisposeHandle(mainBuffer);
        tb::DisposeHandle(emergencyBuffer);
        mainBuffer = emergencyBuffer = nullptr;
        tb::SetMemoryBudget(saved_);
        gMemLow = 0;
        SetAlertAnswerer(nullptr);
        tb::SetClockForTests(0);
    }
    // Start-up under a budget of `bytes`: the reserves come out of it.
    void StartWithBudget(int64_t bytes) {
        // The two reserves take 1,034,000 bytes, so of a 2,000,000 byte budget 966,000 are left
        // for catalogs.
        tb::SetMemoryBudget(tb::MemoryInUse() + bytes);
        AllocateBuffer();
    }
    static bool AnySpilled(CatalogWindowInfo* c) {
        // Walks the catalog's linked list of volumes. One spilled area of either kind is enough.
        for (VolumeHandle v = c->volumeListHead; v; v = v->nextVolume)
            if (v->volumeState & (kVolItemsSpilled | kVolExtSpilled)) return true;
        return false;
    }

    ScratchFolderGuard folder;
    TempDir dir;
    std::vector<int16_t> alerts;  // alert 17 may come: memory is low by design

private:
    int64_t saved_ = 0;
};

TEST_F(SpilledCatalogs, ReadAndSavedUnderASmallBudgetTheDocumentIsTheSame) {
    DocumentBuilder d;
    // Three disks of 40 folders with 100 files each give 12,120 items. At 84 bytes a record that
    // is over a million bytes before any notes, more than the small budget leaves.
    for (uint32_t n = 1; n <= 3; ++n) {
        DocDisk disk;
        disk.serial = n;
        disk.name = "Disk " + std::to_string(n);
        for (int f = 0; f < 40; ++f) {
            DocItem folderItem = DocFolder("folder " + std::to_string(f), {});
            for (int i = 0; i < 100; ++i) {
                DocItem file = DocFile("file " + std::to_string(i), uint64_t(i * 7 + n));
                // In each folder files 0, 3 and so on to 99 carry a note, 34 of them, so there is
                // ext data to keep as well as items.
                if (i % 3 == 0) file.ext.push_back({2, "note of file " + std::to_string(i)});
                folderItem.children.push_back(file);
            }
            disk.items.push_back(folderItem);
        }
        d.disks.push_back(disk);
    }
    const std::vector<uint8_t> image = d.Build();

    // Reads the same image, saves it again and returns the bytes written, or none if the read gave
    // no catalog. The second argument says whether areas must have been spilled: without that
    // check the tight run might pass without using the scratch files.
    auto readAndSave = [&](const std::string& name, bool spills) {
        CatalogWindowInfo* record = nullptr;
        EXPECT_EQ(ReadDocument(dir / (name + ".in.qvc"), image, record), 0);
        std::vector<uint8_t> bytes;
        if (!record) return bytes;
        EXPECT_EQ(AnySpilled(record), spills) << name;
        // The plus makes a plain value, because the test macro takes references and the catalog
        // record is packed.
        EXPECT_EQ(+record->volumeCount, 3u);
        EXPECT_EQ(WriteDocument(record, dir / (name + ".out.qvc"), false, &bytes), 0);
        DisposeCatalogWindowRecord(record);
        return bytes;
    };
    // The roomy run comes first, since the small budget then holds until TearDown.
    const std::vector<uint8_t> roomy = readAndSave("roomy", false);
    StartWithBudget(2'000'000);
    const std::vector<uint8_t> tight = readAndSave("tight", true);
    // Two failed runs would both give no bytes and compare as equal, so the first must have
    // produced something.
    ASSERT_FALSE(roomy.empty());
    EXPECT_TRUE(roomy == tight);
    for (int16_t a : alerts) EXPECT_EQ(a, 17);
}

TEST_F(SpilledCatalogs, ScannedAndSavedUnderASmallBudgetTheDocumentIsTheSame) {
    SetDefaultPreferences();
    gScanFlags |= kScanNoIdentFiles;
    ListedVolumes volumes;
    std::vector<tb::FSVolumeRefNum> disks;
    for (int n = 1; n <= 3; ++n) {
        const std::string root = dir / ("Scan Disk " + std::to_string(n));
        TreeBuilder tree(root);
        tree.Folder("");
        // Names longer than a record holds go whole to ext data: the first
        // disk alone has more of it than memory holds.
        const std::string longName(n == 1 ? 190 : 40, 'n');
        // The first disk gets 20 folders of 450 files with names of over 190 characters: about 1.7
        // million bytes of names against the 966,000 bytes left by the small budget. The other two
        // get 2,000 files each.
        for (int f = 0; f < 20; ++f)
            for (int i = 0; i < (n == 1 ? 450 : 100); ++i)
                tree.File("folder " + std::to_string(f) + "/" + longName + std::to_string(i), uint64_t(i));
        disks.push_back(volumes.Add(root));
        ASSERT_NE(disks.back(), 0);
    }
    // A fixed clock, so that times taken from it cannot make the two documents differ.
    tb::SetClockForTests(3'900'000'000u);

    auto scanAndSave = [&](const std::string& name, bool spills) {
        CatalogWindowInfo* c = NewCatalogWindowRecord(nullptr, tb::Rect{});
        std::vector<uint8_t> bytes;
        if (!c) return bytes;
        // The same ID in both runs, as the saved documents are compared byte for byte.
        c->catalogID[0] = 1, c->catalogID[1] = 2, c->catalogID[2] = 3;
        // All three disks are scanned into one catalog, so the later scans run while earlier
        // volumes compete for the same memory.
        for (tb::FSVolumeRefNum disk : disks) EXPECT_EQ(ScanDrive(c, nullptr, disk, true, true), 0);
        EXPECT_EQ(+c->volumeCount, 3u);
        EXPECT_EQ(AnySpilled(c), spills) << name;
        // Free space moves with whatever else runs on this machine.
        for (VolumeHandle v = c->volumeListHead; v; v = v->nextVolume) v->freeBytes = 0;
        ClearUndoStack();
        EXPECT_EQ(WriteDocument(c, dir / (name + ".qvc"), false, &bytes), 0) << name;
        DisposeCatalogWindowRecord(c);
        return bytes;
    };
    const std::vector<uint8_t> roomy = scanAndSave("roomy", false);
    StartWithBudget(2'000'000);
    const std::vector<uint8_t> tight = scanAndSave("tight", true);
    ASSERT_FALSE(roomy.empty());
    EXPECT_TRUE(roomy == tight);
    // Any other alert fails the test, among them 19, which would mean that the reserve was used
    // up.
    for (int16_t a : alerts) EXPECT_EQ(a, 17);
}

}  // namespace
