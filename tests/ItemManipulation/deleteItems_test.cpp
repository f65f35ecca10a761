// Deleting entries of a catalog scanned from real folders: at once through
// open folders, to the Trash, and emptying the Trash.
#include "Sources/ItemManipulation/deleteItems.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "Sources/Dialogs/dialogs.h"
#include "Sources/Drawing/display_levels.h"
#include "Sources/Interface/selection.h"
#include "Sources/ItemManipulation/finderEvents.h"
#include "Sources/MoreInterface/operationStatus.h"
#include "Sources/Palvek/dataMem_undo.h"
#include "Sources/Palvek/filing_prefs.h"
#include "Sources/Reports/reportSelection.h"
#include "Toolbox/Finder.h"
#include "tests/support/ArchiveWriter.h"
#include "tests/support/CatalogBuilder.h"
#include "tests/support/ClipboardLock.h"
#include "tests/support/ListedVolumes.h"
#include "tests/support/MountTableLock.h"
#include "tests/support/ReportWindow.h"
#include "tests/support/ScanHarness.h"
#include "tests/support/TempDir.h"
#include "tests/support/TreeBuilder.h"

namespace {

bool Exists(const std::string& path) {
    struct stat st;
    // lstat looks at the link itself, so a symbolic link whose target is gone still counts as
    // existing.
    return lstat(path.c_str(), &st) == 0;
}

// Counts the alerts by number and answers each with the button given for it.
class Alerts {
public:
    explicit Alerts(std::initializer_list<std::pair<const int16_t, int16_t>> answers) : answers_(answers) {
        // The answerer keeps a pointer to this object, which is why copying is forbidden and the
        // destructor installs another one. A second Alerts made in the same scope takes over the
        // answers, while the counts of the first stay readable.
        SetAlertAnswerer([this](const AlertRequest& r) {
            ++shown[r.number];
            messages[r.number] = r.message;
            auto it = answers_.find(r.number);
            if (it == answers_.end()) {
                // An alert with no answer planned fails the test but still returns a button, taken
                // from the low four bits of its flags, so the code under test can run on to its
                // end.
                ADD_FAILURE() << "unexpected alert " << r.number << ": " << r.message;
                return int16_t(r.flags & 0x0F);
            }
            return it->second;
        });
    }
    ~Alerts() {
        // The replacement refers to no object, so an alert that comes up after this one is gone is
        // still reported as a failure.
        SetAlertAnswerer([](const AlertRequest& r) -> int16_t {
            ADD_FAILURE() << "unexpected alert " << r.number;
            return int16_t(r.flags & 0x0F);
        });
    }
    Alerts(const Alerts&) = delete;
    Alerts& operator=(const Alerts&) = delete;
    std::map<int16_t, int> shown;
    std::map<int16_t, std::string> messages;

private:
    std::map<int16_t, int16_t> answers_;
};

// A real folder standing as a mounted volume, scanned into a catalog.
class Deleting : public ::testing::Test {
protected:
    void SetUp() override {
        savedPrefs = gPrefFlags;
        ResetLongOperation();  // no operation of an earlier test holds the progress
        // The empty path makes the folder that stands for the volume's root.
        tree.Folder("");
    }
    void TearDown() override {
        ResetLongOperation();
        // The undo state can point at this fixture's catalog, as gUndoWinInfo does after a disk is
        // removed. It is cleared here because the members are destroyed after TearDown.
        ClearUndoStack();
        gPrefFlags = savedPrefs;
    }
    VolumeHandle Scan() {
        // The folder is listed as a volume once, but each call scans it anew and adds another disk
        // to the same catalog. A test can therefore delete, scan again and work on the fresh
        // entries.
        if (!listed) volumes.Add(tree.root());
        listed = true;
        tb::FSVolumeRefNum ref = 0;
        EXPECT_EQ(tb::FSGetVolumeForPath(tree.root(), ref), tb::noErr);
        qvtest::ScanOutcome out = qvtest::ScanVolumeForTest(catalog.info(), ref);
        EXPECT_NE(out.volume, nullptr);
        if (!out.volume) return nullptr;
        // The disk has to be in the catalog's list before the shown lines are recounted.
        InsertDiskIntoList(catalog.info(), out.volume, false);
        RecountShownLines(catalog.info());
        return out.volume;
    }
    DataPtr Item(VolumeHandle v, const std::string& path) {
        // Offset 0 is the answer for a path that was not found, so it fails the test here; the
        // empty path stands for the disk's own root entry.
        const uint32_t offset = path.empty() ? kRootOffset : qvtest::ItemAtPath(catalog.info(), v, path);
        EXPECT_NE(offset, 0u) << path;
        return DataPtr{v, offset};
    }
    void Select(const std::vector<DataPtr>& entries) {
        // Entries are selected in the order given, on made-up rows counted from 1, without a
        // window.
        int32_t row = 1;
        for (const DataPtr& e : entries) {
            FileDirInfo record;
            GetFileData(e, record, catalog.info()->scratchRefNum);
            AddASelection(catalog.info(), nullptr, e, record, row++, true, 0, false);
        }
    }
    FileDirInfo Record(const DataPtr& p) {
        // This is a copy of the record as it stands now; after a deletion it must be read again to
        // see the new counts, sizes and flags.
        FileDirInfo r;
        GetFileData(p, r, catalog.info()->scratchRefNum);
        return r;
    }
    // The two ways differ in the undo mode and in the fourth argument, which is true for the
    // Trash.
    void DeleteNow() { DoDelete(HeaderOf(catalog.info()), nullptr, kUndoDelete, false, true); }
    void MoveToTrash() { DoDelete(HeaderOf(catalog.info()), nullptr, kUndoMoveToTrash, true, true); }

    // Declared first so that it is destroyed last: the tree is built inside it, and the catalog
    // and the listed volumes go before the folders do.
    qvtest::TempDir dir;
    qvtest::TreeBuilder tree{dir / "Disk"};
    qvtest::ListedVolumes volumes;
    qvtest::CatalogBuilder catalog;
    uint32_t savedPrefs = 0;
    bool listed = false;
};

TEST_F(Deleting, AFolderGoesWholeUnderABarThatEndsAtItsTotal) {
    for (const char* f : {"Stuff/1", "Stuff/2", "Stuff/3", "Stuff/4", "Stuff/Sub/5", "Stuff/Sub/6", "keep"})
        tree.File(f, 10);
    VolumeHandle v = Scan();
    const DataPtr stuff = Item(v, "Stuff");
    // Read before the deletion, to be compared with the same count afterwards.
    const uint32_t rootDescendants = Record(Item(v, "")).descendantCount;
    Select({stuff});
    // Button 1 of alert 76 confirms the deletion.
    Alerts alerts({{76, 1}});

    // The steps of DoDelete, with the bar looked at between them.
    CRSetUpProgressBar(HeaderOf(catalog.info()), true, true);  // to the Trash: no bar
    EXPECT_FALSE(statBoxInUse);
    CRSetUpProgressBar(HeaderOf(catalog.info()), false, true);
    // One step for each entry that goes: Stuff, Sub and the six files. The file "keep" is not
    // selected and adds none.
    EXPECT_EQ(statStepCount, 8);
    CDoDelete(catalog.info(), nullptr, kUndoDelete, false, true);
    EXPECT_EQ(statCurrentStep, 8);
    ResetLongOperation();

    EXPECT_FALSE(Exists(tree.Path("Stuff")));
    EXPECT_TRUE(Exists(tree.Path("keep")));
    EXPECT_EQ(alerts.shown[76], 1);
    EXPECT_EQ(qvtest::ChildNamed(catalog.info(), v, kRootOffset, "Stuff"), 0u);
    // The root loses the folder and the seven entries below it.
    EXPECT_EQ(Record(Item(v, "")).descendantCount, rootDescendants - 8);
    // The deleted folder's slot heads the disk's list of free slots, and its record can still be
    // read there, marked as deleted.
    EXPECT_EQ(v->freeSlotList, stuff.offset);
    EXPECT_NE(Record(stuff).flags & kFDDeleted, 0);
    EXPECT_EQ(catalog.info()->selectionHead, nullptr);
    EXPECT_EQ(gUndoMode, kUndoNothing);  // entries below a disk cannot come back
}

TEST_F(Deleting, ALockedFileDeclinedStaysWithItsFoldersWhileTheEntriesGo) {
    tree.File("Box/Inner/locked.txt", 1);
    tree.File("Box/Inner/other.txt", 1);
    // A file without write permission is what brings up alert 78.
    ASSERT_EQ(chmod(tree.Path("Box/Inner/locked.txt").c_str(), 0444), 0);
    VolumeHandle v = Scan();
    Select({Item(v, "Box")});
    // Button 2 of alert 78 leaves the locked file where it is. Its folders cannot go then either,
    // which alert 79 reports once for the whole command.
    Alerts alerts({{76, 1}, {78, 2}, {79, 1}});
    DeleteNow();
    EXPECT_EQ(alerts.shown[78], 1);
    EXPECT_EQ(alerts.shown[79], 1);
    EXPECT_NE(alerts.messages[79].find("busy"), std::string::npos) << alerts.messages[79];
    EXPECT_TRUE(Exists(tree.Path("Box/Inner/locked.txt")));
    // The entries leave the catalog although the real folder is still there, so catalog and disk
    // differ until the next scan.
    EXPECT_EQ(qvtest::ChildNamed(catalog.info(), v, kRootOffset, "Box"), 0u);

    // Confirmed, the lock is lifted and the file goes.
    VolumeHandle again = Scan();
    Select({Item(again, "Box")});
    Alerts confirm({{76, 1}, {78, 1}});
    DeleteNow();
    EXPECT_EQ(confirm.shown[78], 1);
    EXPECT_FALSE(Exists(tree.Path("Box")));
}

TEST_F(Deleting, OnlyTheLinkGoesNeverWhatItPointsTo) {
    // The target lies outside the volume's folder, so a deletion that followed the link would
    // remove a file that was never selected.
    qvtest::TreeBuilder outside(dir / "Outside");
    outside.Folder("");
    outside.File("precious.txt", 4);
    tree.File("Box/own.txt", 1);
    tree.Symlink("Box/link", dir / "Outside");
    VolumeHandle v = Scan();
    Select({Item(v, "Box")});
    Alerts alerts({{76, 1}});
    DeleteNow();
    EXPECT_FALSE(Exists(tree.Path("Box")));
    EXPECT_TRUE(Exists(dir / "Outside/precious.txt"));
}

TEST_F(Deleting, AMountInsideTheFolderIsNeverEntered) {
    // This file makes the folder to mount on; the mount then covers it.
    tree.File("Box/mnt/under.txt", 1);
    // Held until the test ends, so that tests which change the mount table do not overlap.
    qvtest::MountTableLock mounts;
    if (mount("qvtest", tree.Path("Box/mnt").c_str(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "cannot mount tmpfs here (" << std::strerror(errno) << "): needs root and mount rights";
    // Written after mounting, so it lies on the mounted file system and shows whether the deletion
    // crossed into it.
    std::ofstream(tree.Path("Box/mnt/on-the-mount.txt")) << "m";
    VolumeHandle v = Scan();
    Select({Item(v, "Box")});
    Alerts alerts({{76, 1}, {79, 1}});
    DeleteNow();
    // The mount point cannot be removed, and the user is told so once.
    EXPECT_EQ(alerts.shown[79], 1);
    EXPECT_TRUE(Exists(tree.Path("Box/mnt/on-the-mount.txt")));
    // Detaches the mount even if something still uses it, so that the temporary folder can be
    // removed.
    umount2(tree.Path("Box/mnt").c_str(), MNT_DETACH);
}

TEST_F(Deleting, AFolderAndOneOfItsFilesAreEachDeletedOnce) {
    tree.File("Box/a.txt", 1);
    tree.File("Box/b.txt", 1);
    VolumeHandle v = Scan();
    const DataPtr box = Item(v, "Box"), a = Item(v, "Box/a.txt");
    Select({box, a});
    Alerts alerts({{76, 1}});
    CRSetUpProgressBar(HeaderOf(catalog.info()), false, true);
    // The bar counts per selected entry: Box with its two files makes 3, and a.txt, selected as
    // well, makes 4. The steps must still come to 4 although the file is gone by the time its own
    // turn comes.
    EXPECT_EQ(statStepCount, 4);
    CDoDelete(catalog.info(), nullptr, kUndoDelete, false, true);
    EXPECT_EQ(statCurrentStep, 4);
    // Only the folder's slot is freed; the file went with it.
    EXPECT_EQ(v->freeSlotList, box.offset);
    // No other slot follows Box in the free list. Had a.txt been freed on its own as well, there
    // would be two.
    EXPECT_EQ(Record(box).nextSibling, 0u);
    EXPECT_NE(Record(a).flags & kFDDeleted, 0);
    EXPECT_FALSE(Exists(tree.Path("Box")));
}

TEST_F(Deleting, AnArchiveLeavesTheFileAndArchiveCountsAlike) {
    // An archive counts as a file and as an archive; the files inside it count too.
    qvtest::ArchiveEntrySpec inner;
    inner.name = "inner.txt";
    inner.dataLength = inner.storedData = 10;
    tree.FileWithBytes("Box/a.sit", qvtest::StuffIt5Image({inner}).bytes);
    tree.File("Box/b.txt", 5);
    VolumeHandle v = Scan();
    CatalogWindowInfo* c = catalog.info();
    // Without this the counts below could agree by accident, with the file catalogued as a plain
    // one.
    ASSERT_EQ(v->archiveCount, 1u) << "the archive was not read as one";
    const uint32_t files = v->fileCount;
    ASSERT_EQ(files, 3u);  // the archive, the file inside it and b.txt
    Select({Item(v, "Box/a.sit")});
    Alerts alerts({{76, 1}});
    DeleteNow();
    // Of the three files, the archive and the one inside it go together, leaving b.txt.
    EXPECT_EQ(v->fileCount, 1u);
    EXPECT_EQ(v->archiveCount, 0u);
    EXPECT_EQ(uint32_t{c->totalFiles}, 1u);
    EXPECT_EQ(uint32_t{c->totalArchives}, 0u);
}

TEST_F(Deleting, CountsAndSizesOfTheDiskAndItsFoldersFollow) {
    tree.File("Box/a.txt", 100);
    tree.File("Box/b.txt", 20);
    tree.File("c.txt", 3);
    VolumeHandle v = Scan();
    CatalogWindowInfo* c = catalog.info();
    ASSERT_EQ(v->fileCount, 3u);
    ASSERT_EQ(c->totalFiles, 3u);
    const DataPtr box = Item(v, "Box");
    const uint64_t boxSize = Record(box).size, aSize = Record(Item(v, "Box/a.txt")).size;
    // A size of zero would make the subtraction below prove nothing.
    ASSERT_GT(aSize, 0u);
    Select({Item(v, "Box/a.txt")});
    Alerts alerts({{76, 1}});
    DeleteNow();
    EXPECT_EQ(Record(box).size, boxSize - aSize);
    EXPECT_EQ(Record(box).childCount, 1u);
    EXPECT_EQ(v->fileCount, 2u);

    // One file from a folder and one from the disk's root go in the same command, and both must be
    // taken off the disk's and the catalog's counts.
    Select({Item(v, "Box/b.txt"), Item(v, "c.txt")});
    DeleteNow();
    EXPECT_EQ(v->fileCount, 0u);
    EXPECT_EQ(c->totalFiles, 0u);
    // The disk is removed when its counts are already at 0. Taking anything off a second time
    // would wrap these unsigned totals to a huge number.
    Select({Item(v, "")});
    DeleteNow();  // the disk leaves the catalog; nothing is counted twice
    EXPECT_EQ(c->totalFiles, 0u);
    EXPECT_EQ(+c->volumeCount, 0u);
    // Removing a disk can be undone, unlike deleting the entries below it, which leaves
    // kUndoNothing.
    EXPECT_EQ(gUndoMode, kUndoDelete);
}

// ---- The Trash ----

// The run's Trash is shared by its test programs: one at a time.
class Trashing : public Deleting {
protected:
    // Without the variable this would name a folder at the file system's root, but SetUp skips the
    // test in that case before any path is used.
    std::string HomeTrash() { return std::string(std::getenv("XDG_DATA_HOME") ?: "") + "/Trash"; }
    void SetUp() override {
        // Runs before the check, because TearDown is called for a skipped test too and puts back
        // the preferences saved here.
        Deleting::SetUp();
        const char* data = std::getenv("XDG_DATA_HOME");
        if (!data || data[0] != '/') GTEST_SKIP() << "the XDG folders are not the test run's own";
    }
    qvtest::SharedLock lock{"trash"};
};

TEST_F(Trashing, AFileLandsInTheTrashWithItsOriginalPath) {
    // The process number keeps the name unique in the shared Trash, so the file is found there
    // under exactly this name.
    const std::string name = "trashed-" + std::to_string(getpid()) + ".txt";
    tree.File(name, 5);
    struct stat home, here;
    // An error because the folder already exists does not matter; the stat below decides whether
    // it can be used.
    mkdir(HomeTrash().c_str(), 0700);
    // The home Trash is expected to take the file when both lie on the same device; otherwise the
    // paths checked below would not apply.
    if (stat(HomeTrash().c_str(), &home) != 0 || stat(tree.root().c_str(), &here) != 0 || home.st_dev != here.st_dev)
        GTEST_SKIP() << "the test folder and the user's Trash lie on different file systems";
    VolumeHandle v = Scan();
    Select({Item(v, name)});
    MoveToTrash();
    EXPECT_FALSE(Exists(tree.Path(name)));
    EXPECT_TRUE(Exists(HomeTrash() + "/files/" + name));
    std::ifstream info(HomeTrash() + "/info/" + name + ".trashinfo");
    std::stringstream text;
    text << info.rdbuf();
    // The line end is part of the search, so a longer path that merely begins with this one does
    // not match.
    EXPECT_NE(text.str().find("Path=" + tree.Path(name) + "\n"), std::string::npos) << text.str();
    EXPECT_EQ(qvtest::ChildNamed(catalog.info(), v, kRootOffset, name), 0u);
    // The Trash outlives this test's own folder, so both the file and its information file are
    // removed by hand.
    std::remove((HomeTrash() + "/files/" + name).c_str());
    std::remove((HomeTrash() + "/info/" + name + ".trashinfo").c_str());
}

TEST_F(Trashing, ADiskLeavesTheCatalogAndUndoPutsItBack) {
    tree.File("a.txt", 1);
    VolumeHandle v = Scan();
    // The empty path selects the disk itself rather than something on it.
    Select({Item(v, "")});
    MoveToTrash();
    EXPECT_EQ(+catalog.info()->volumeCount, 0u);
    EXPECT_EQ(gUndoMode, kUndoMoveToTrash);
    EXPECT_EQ(gUndoWinInfo, catalog.info());
    EXPECT_TRUE(Exists(tree.Path("a.txt")));  // a disk is never trashed
    DoUndo();
    EXPECT_EQ(+catalog.info()->volumeCount, 1u);
}

TEST_F(Trashing, AVolumeWithoutATrashKeepsTheFileAndTellsOnce) {
    qvtest::MountTableLock mounts;
    // Mounting over the root gives the volume a device of its own, apart from that of the user's
    // Trash.
    if (mount("qvtest", tree.root().c_str(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "cannot mount tmpfs here (" << std::strerror(errno) << "): needs root and mount rights";
    // Where the volume's Trash folder would be made, a file stands.
    std::ofstream(tree.Path(".Trash-" + std::to_string(getuid()))) << "x";
    tree.File("one.txt", 1);
    tree.File("two.txt", 1);
    VolumeHandle v = Scan();
    Select({Item(v, "one.txt"), Item(v, "two.txt")});
    // Both files fail for the same reason, yet one alert has to do for the whole command.
    Alerts alerts({{79, 1}});
    MoveToTrash();
    EXPECT_EQ(alerts.shown[79], 1);
    EXPECT_TRUE(Exists(tree.Path("one.txt")));
    EXPECT_TRUE(Exists(tree.Path("two.txt")));
    // As with a refused deletion, the entry leaves the catalog while the real file stays.
    EXPECT_EQ(qvtest::ChildNamed(catalog.info(), v, kRootOffset, "one.txt"), 0u);
    umount2(tree.root().c_str(), MNT_DETACH);
}

TEST_F(Trashing, EmptyTrashAsksUnlessTheSettingSaysNot) {
    const std::string uid = std::to_string(getuid());
    mkdir(HomeTrash().c_str(), 0700);
    qvtest::TreeBuilder home(HomeTrash());
    home.File("files/old.txt", 1);
    home.File("info/old.txt.trashinfo", 1);
    tree.File(".Trash-" + uid + "/files/Folder/deep.txt", 1);
    tree.File(".Trash-" + uid + "/info/Folder.trashinfo", 1);
    // Listed by hand, since emptying the Trash needs no catalog. Setting the flag keeps a later
    // Scan from listing the folder twice.
    volumes.Add(tree.root());  // the only volume there is
    listed = true;

    gPrefFlags &= ~kPrefEmptyTrashWithoutAsking;
    // Button 2 of alert 75 declines, and nothing may be removed.
    Alerts declined({{75, 2}});
    FndrEmptyTrash();
    EXPECT_EQ(declined.shown[75], 1);
    EXPECT_TRUE(Exists(HomeTrash() + "/files/old.txt"));

    gPrefFlags |= kPrefEmptyTrashWithoutAsking;
    // With no answers planned, any alert fails the test. This object takes over from the one
    // above, whose count was checked before.
    Alerts none{};
    FndrEmptyTrash();
    EXPECT_TRUE(none.shown.empty());
    for (const std::string& gone : {HomeTrash() + "/files/old.txt", HomeTrash() + "/info/old.txt.trashinfo",
                                    tree.Path(".Trash-" + uid + "/files/Folder"),
                                    tree.Path(".Trash-" + uid + "/info/Folder.trashinfo")})
        EXPECT_FALSE(Exists(gone)) << gone;
    // The contents go, including whole folders and the information files, but the Trash's own
    // "files" folder remains.
    EXPECT_TRUE(Exists(HomeTrash() + "/files"));
}

// ---- From the search report ----

class ReportDeleting : public qvtest::ReportWindowTest {
protected:
    void SetUp() override {
        ReportWindowTest::SetUp();
        tree.Folder("");
        tree.File("Box/a.txt", 1);
        tree.File("Box/b.txt", 1);
        tree.File("c.txt", 1);
        volumes.Add(tree.root());
        tb::FSVolumeRefNum ref = 0;
        ASSERT_EQ(tb::FSGetVolumeForPath(tree.root(), ref), tb::noErr);
        // This catalog lives as long as SetUp. It is written to a file and opened in a window, so
        // the disk and the catalog used by the tests are taken from that window and not from the
        // scan.
        qvtest::CatalogBuilder scanned;
        qvtest::ScanOutcome out = qvtest::ScanVolumeForTest(scanned.info(), ref);
        ASSERT_NE(out.volume, nullptr);
        InsertDiskIntoList(scanned.info(), out.volume, false);
        window = qvtest::OpenBuiltCatalog(scanned, dir / "real.qvc");
        c = qvtest::Catalog(window);
        ASSERT_NE(c, nullptr);
        disk = c->volumeListHead;
    }
    void TearDown() override {
        // Cleared while the report's and the catalog's windows are still there, since the undo
        // state can refer to them.
        ClearUndoStack();
        ReportWindowTest::TearDown();
    }
    DataPtr Item(const std::string& path) {
        // A path that is not found gives offset 0 here without failing the test, so the paths used
        // must exist in the scanned tree.
        return DataPtr{disk, path.empty() ? kRootOffset : qvtest::ItemAtPath(c, disk, path)};
    }
    FileDirInfo Record(const DataPtr& p) {
        FileDirInfo record;
        GetFileData(p, record, c->scratchRefNum);
        return record;
    }
    // The search report over the items, with the rows of `selected` selected.
    ReportWindowInfo* Report(const std::vector<std::string>& rows, const std::vector<std::string>& selected) {
        std::vector<DataPtr> items;
        for (const std::string& r : rows) items.push_back(Item(r));
        report = OpenSearchReport(window, items);
        ReportWindowInfo* r = ReportWindowTest::Report(report);
        if (!r) return nullptr;
        // Rows are matched by the entry they stand for and not by position, so the selection holds
        // whatever order the report puts them in. A name without a row selects nothing.
        for (const std::string& name : selected)
            for (int32_t i = 0; i < r->itemCount; ++i)
                if (DataEqual(RItems(r)[i].spec, Item(name))) RSetRowSelected(r, i, true);
        return r;
    }
    void Delete(uint16_t undoMode, bool viaFinder) {
        // The command is given the report's own window, so the selected rows decide what goes, not
        // a selection in the catalog.
        DoDelete(GetWindowRecord(report), report, undoMode, viaFinder, true);
    }

    qvtest::TreeBuilder tree{dir / "Disk"};
    qvtest::ListedVolumes volumes;
    WindowRef window = nullptr, report = nullptr;
    CatalogWindowInfo* c = nullptr;
    VolumeHandle disk = nullptr;
};

TEST_F(ReportDeleting, AFolderAndItsFileGoOnceAndTheirRowsLeave) {
    // The file is named before its folder, and both are selected; b.txt is not, but goes with the
    // folder, so its row must leave too.
    ReportWindowInfo* r = Report({"Box", "Box/a.txt", "Box/b.txt", "c.txt"}, {"Box/a.txt", "Box"});
    ASSERT_NE(r, nullptr);
    const DataPtr box = Item("Box");
    Alerts alerts({{76, 1}});
    Delete(kUndoDelete, false);
    EXPECT_EQ(alerts.shown[76], 1);
    EXPECT_NE(alerts.messages[76].find("the selected items"), std::string::npos) << alerts.messages[76];
    EXPECT_FALSE(Exists(tree.Path("Box")));
    EXPECT_TRUE(Exists(tree.Path("c.txt")));
    EXPECT_EQ(disk->freeSlotList, box.offset);  // the file went with its folder, not on its own
    EXPECT_EQ(Record(box).nextSibling, 0u);
    EXPECT_EQ(RowNames(report), std::vector<std::string>{"c.txt"});
    EXPECT_EQ(r->selectedCount, 0);
    EXPECT_TRUE(TotalsAreExact(report));
}

TEST_F(ReportDeleting, TheLastRowLeavesWhenItsEntryIsDeletedInTheCatalog) {
    ReportWindowInfo* r = Report({"c.txt"}, {});
    ASSERT_NE(r, nullptr);
    // The entry is selected in the catalog window while no row of the report is, so the row can
    // leave only because the report follows the catalog.
    AddASelection(c, window, Item("c.txt"), Record(Item("c.txt")), 0, false, 0, false);
    Alerts alerts({{76, 1}});
    DoDelete(HeaderOf(c), window, kUndoDelete, false, true);
    EXPECT_FALSE(Exists(tree.Path("c.txt")));
    EXPECT_EQ(r->itemCount, 0);
    // An empty report keeps no item array, so code that reads the rows must look at the count
    // first.
    EXPECT_EQ(r->reportItems, nullptr);
}

// A disk's row: the disk leaves the catalog undoably in both ways, and Undo
// puts the row back.
TEST_F(ReportDeleting, ADiskLeavesUndoablyAndUndoPutsItsRowBack) {
    struct Case {
        uint16_t undoMode;
        bool viaFinder;
    };
    for (const Case& k : {Case{kUndoMoveToTrash, true}, Case{kUndoDelete, false}}) {
        // Only the disk's row is selected; c.txt has a row of its own but lies on that disk.
        ReportWindowInfo* r = Report({"", "c.txt"}, {""});
        ASSERT_NE(r, nullptr);
        Alerts alerts({{76, 1}});
        Delete(k.undoMode, k.viaFinder);
        EXPECT_EQ(+c->volumeCount, 0u) << k.undoMode;
        EXPECT_EQ(gUndoMode, k.undoMode);
        EXPECT_EQ(gUndoWinInfo, c);
        // The row of c.txt leaves as well, because its disk is no longer in the catalog.
        EXPECT_EQ(r->itemCount, 0);
        EXPECT_TRUE(Exists(tree.Path("c.txt")));  // a disk is never deleted or trashed
        DoUndo();
        EXPECT_EQ(+c->volumeCount, 1u);
        // Undo brings back the row that was deleted, but not that of c.txt, which left as a
        // consequence.
        ASSERT_EQ(r->itemCount, 1);
        EXPECT_TRUE(DataEqual(RItems(r)[0].spec, DataPtr{disk, kRootOffset}));
        EXPECT_EQ(Record(DataPtr{disk, kRootOffset}).flags & kFDRemovedFromReport, 0);
        // The report is put away so that the next case opens a new one with both rows.
        HideSearchResultWindow();
    }
}

}  // namespace
