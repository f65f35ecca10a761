// Queued drops worked off at the tick, over catalog windows of the running
// application whose disks are real folders: the real items and the catalog
// after them, same-named items, refusals, failures part way, and drops that
// outlive their windows.
#include "Sources/DragAndDrop/dragActions.h"

#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "Sources/Dialogs/dialogs.h"
#include "Sources/DragAndDrop/dragAndDrop.h"
#include "Sources/Interface/selection.h"
#include "Sources/ItemManipulation/deleteItems.h"
#include "Sources/ItemManipulation/copyItems.h"
#include "Sources/MoreInterface/operationStatus.h"
#include "Sources/Palvek/dataMem_undo.h"
#include "Sources/Palvek/filing_prefs.h"
#include "Sources/Palvek/palvek.h"
#include "Sources/Reports/reportSelection.h"
#include "Sources/Scanning/scanner_driver.h"
#include "Sources/Scanning/scanner_progress.h"
#include "Toolbox/Finder.h"
#include "Toolbox/Windows.h"
#include "tests/support/AppHarness.h"
#include "tests/support/ClipboardLock.h"
#include "tests/support/ListedVolumes.h"
#include "tests/support/ReportWindow.h"
#include "tests/support/ScanHarness.h"
#include "tests/support/TempDir.h"
#include "tests/support/TreeBuilder.h"

namespace {

// Runs drops from start to end over real folders that stand in for mounted disks, and compares the
// disk with the catalog afterwards. A test builds a tree, scans it into a catalog window, queues
// rows with DropOn and lets Tick do the work; until Tick, nothing moves. Dragging out to a folder
// or to the Trash works on the window's selection and acts at once, without the queue. AlertScript
// answers the alert a test expects and counts it. Windows, scan flags and the drop queue belong to
// the running application, so the fixture resets them around each test.
bool Exists(const std::string& path) {
    struct stat st;
    // lstat does not follow links, so a link whose target is gone still counts as existing.
    return lstat(path.c_str(), &st) == 0;
}
std::string Contents(const std::string& path) {
    // A file that cannot be opened reads as an empty string, so a comparison with some text also
    // proves that the file is there.
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
void Write(const std::string& path, const std::string& text) { std::ofstream(path) << text; }
std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
        closedir(d);
    }
    // readdir gives the names in no fixed order, so they are sorted to be comparable. A folder
    // that cannot be opened gives an empty list.
    std::sort(names.begin(), names.end());
    return names;
}

class Drops : public ::testing::Test {
protected:
    void SetUp() override {
        qvtest::StartApplicationForTests();
        qvtest::CloseAllWindowsForTests();
        savedFlags_ = gScanFlags;
        // Lets the same disk be scanned again without a question that no one would answer. The old
        // flags are saved first because the tests share this global and some add to it.
        gScanFlags |= kScanNoIdentFiles | kScanUpdateWithoutAsking;
        ResetLongOperation();
    }
    void TearDown() override {
        qvtest::CloseAllWindowsForTests();
        // Closing the windows has to empty the queue. A drop left over would be worked off in a
        // later test, on windows that no longer exist.
        EXPECT_EQ(DAQueuedDropCount(), 0u);
        gScanFlags = savedFlags_;
        ResetLongOperation();
    }

    qvtest::TreeBuilder Tree(const std::string& name) {
        qvtest::TreeBuilder tree(dir / name);
        // Creates the root folder itself, so a tree to which nothing is added can still be listed
        // as a disk.
        tree.Folder("");
        return tree;
    }
    WindowRef NewWindow() {
        EXPECT_TRUE(OpenNewUntitledWindow());
        qvtest::RunLoopUntilIdle();
        // Takes the last window of the list as the one just opened.
        return qvtest::ListedWindows().back();
    }
    // A real folder standing as a mounted disk.
    tb::FSVolumeRefNum Disk(qvtest::TreeBuilder& tree) {
        const tb::FSVolumeRefNum ref = volumes.Add(tree.root());
        EXPECT_NE(ref, 0);
        return ref;
    }
    VolumeHandle Scan(WindowRef window, tb::FSVolumeRefNum disk) {
        CatalogWindowInfo* c = qvtest::Catalog(window);
        EXPECT_EQ(ScanDrive(c, window, disk, true, true), 0);
        CloseScanProgressWindow();
        qvtest::RunLoopUntilIdle();
        VolumeHandle last = nullptr;
        // A newly scanned disk is expected at the end of the list, so the last handle is returned.
        // An empty list gives null, which the tests check for.
        for (VolumeHandle v = c->volumeListHead; v; v = v->nextVolume) last = v;
        return last;
    }
    // One catalog window of two disks.
    struct TwoDisks {
        WindowRef window;
        VolumeHandle first, second;
    };
    TwoDisks WindowOfTwoDisks(qvtest::TreeBuilder& one, qvtest::TreeBuilder& two) {
        TwoDisks d{NewWindow(), nullptr, nullptr};
        d.first = Scan(d.window, Disk(one));
        // The second scan goes into the same window, so both disks end up in one catalog and a
        // drop between them crosses disks but not windows.
        d.second = Scan(d.window, Disk(two));
        return d;
    }
    // Two catalog windows of one disk.
    struct TwoWindows {
        WindowRef first, second;
        VolumeHandle firstDisk, secondDisk;
    };
    // Both catalogs describe the same real folder, yet each has its own volume handle and its own
    // entries. A drop between the two windows therefore names the same file through different
    // records.
    TwoWindows TwoWindowsOf(tb::FSVolumeRefNum disk) {
        TwoWindows w{};
        w.first = NewWindow();
        w.firstDisk = Scan(w.first, disk);
        w.second = NewWindow();
        w.secondDisk = Scan(w.second, disk);
        EXPECT_TRUE(w.firstDisk && w.secondDisk);
        return w;
    }
    static DataPtr Entry(WindowRef window, VolumeHandle v, const std::string& path) {
        // An empty path means the disk itself. A path that is not in the catalog gives offset 0,
        // which is reported as a failure without ending the test.
        const uint32_t offset = path.empty() ? kRootOffset : qvtest::ItemAtPath(qvtest::Catalog(window), v, path);
        EXPECT_NE(offset, 0u) << path;
        return DataPtr{v, offset};
    }
    static DADroppedItem Row(WindowRef window, VolumeHandle v, const std::string& path) {
        DADroppedItem item;
        item.sourceInfo = qvtest::Catalog(window);
        item.sourceWindow = window;
        item.volume = v;
        // The offset is taken now, while the drop is only carried out at the tick. What happens to
        // the entry in between is the receiver's concern.
        item.offset = Entry(window, v, path).offset;
        return item;
    }
    static void DropOn(WindowRef window, VolumeHandle v, const std::string& folder,
                       const std::vector<DADroppedItem>& items, bool copy = false) {
        const DataPtr target = Entry(window, v, folder);
        // The 0 says only that the drop was accepted; whether it was carried out shows after Tick.
        EXPECT_EQ(DACReceiveDrop(qvtest::Catalog(window), window, items, &target, copy), 0);
    }
    // Calls the handler directly, so the test decides when the queue is worked off. It also
    // returns 0 when a drop was refused with an alert, which is why the tests look at the files
    // and the alert counts.
    static OSErr Tick() { return DAHandlePendingDragAction(); }
    static FileDirInfo Record(WindowRef window, const DataPtr& p) {
        FileDirInfo r;
        GetFileData(p, r, qvtest::Catalog(window)->scratchRefNum);
        return r;
    }
    // The catalog holds a live entry at the path.
    static bool HasEntry(WindowRef window, VolumeHandle v, const std::string& path) {
        const uint32_t at = qvtest::ItemAtPath(qvtest::Catalog(window), v, path);
        // A deleted entry may still be found by its path, so its flag is checked too: both offset
        // 0 and a flagged record count as absent.
        return at != 0 && !(Record(window, {v, at}).flags & kFDDeleted);
    }

    qvtest::TempDir dir;
    // Declared after `dir` and so destroyed before it: the disks leave the volume list while their
    // folders still exist.
    qvtest::ListedVolumes volumes;

private:
    uint32_t savedFlags_ = 0;
};

// Two drops with different targets wait in the queue together. One shared target would send both
// files to the same folder.
TEST_F(Drops, TwoDropsBeforeOneTickEachReachTheirOwnFolder) {
    qvtest::TreeBuilder tree = Tree("Disk");
    tree.File("x.txt", 5);
    tree.File("y.txt", 7);
    tree.Folder("One");
    tree.Folder("Two");
    WindowRef w = NewWindow();
    VolumeHandle v = Scan(w, Disk(tree));
    ASSERT_NE(v, nullptr);
    const uint32_t filesBefore = qvtest::Catalog(w)->totalFiles;

    DropOn(w, v, "One", {Row(w, v, "x.txt")});
    DropOn(w, v, "Two", {Row(w, v, "y.txt")});
    EXPECT_EQ(DAQueuedDropCount(), 2u);
    EXPECT_EQ(Tick(), 0);

    EXPECT_TRUE(Exists(tree.Path("One/x.txt")));
    EXPECT_TRUE(Exists(tree.Path("Two/y.txt")));
    EXPECT_FALSE(Exists(tree.Path("x.txt")));
    EXPECT_FALSE(Exists(tree.Path("y.txt")));
    EXPECT_TRUE(HasEntry(w, v, "One/x.txt"));
    EXPECT_TRUE(HasEntry(w, v, "Two/y.txt"));
    EXPECT_FALSE(HasEntry(w, v, "x.txt"));
    EXPECT_EQ(uint32_t{qvtest::Catalog(w)->totalFiles}, filesBefore);  // a move keeps the counts
    // x.txt is all that One contains, so equal sizes show that the move also brought the folder's
    // size up to date.
    EXPECT_EQ(Record(w, Entry(w, v, "One")).size, Record(w, Entry(w, v, "One/x.txt")).size);
    // The move leaves the catalog marked as changed.
    EXPECT_FALSE(qvtest::Catalog(w)->savedState);
    EXPECT_EQ(DAQueuedDropCount(), 0u);
}

TEST_F(Drops, CopiesWithTheCopyRequestAndToAnotherDisk) {
    qvtest::TreeBuilder one = Tree("One"), two = Tree("Two");
    one.File("Docs/a.txt", 3);
    one.Folder("Here");
    two.Folder("Inbox");
    const auto [w, v1, v2] = WindowOfTwoDisks(one, two);
    ASSERT_TRUE(v1 && v2 && v1 != v2);
    const uint32_t filesBefore = qvtest::Catalog(w)->totalFiles;

    DropOn(w, v1, "Here", {Row(w, v1, "Docs")}, true);  // the copy request on one disk
    DropOn(w, v2, "Inbox", {Row(w, v1, "Docs")});        // another disk: always a copy
    EXPECT_EQ(Tick(), 0);

    // TreeBuilder fills a file with the letter x, so a size of 3 reads as "xxx". The source is in
    // the list as well, because neither drop may remove it.
    for (const std::string& path : {one.Path("Docs/a.txt"), one.Path("Here/Docs/a.txt"), two.Path("Inbox/Docs/a.txt")})
        EXPECT_EQ(Contents(path), "xxx") << path;
    EXPECT_TRUE(HasEntry(w, v1, "Docs/a.txt"));
    EXPECT_TRUE(HasEntry(w, v1, "Here/Docs/a.txt"));
    EXPECT_TRUE(HasEntry(w, v2, "Inbox/Docs/a.txt"));
    // Each of the two drops adds one a.txt; the copied folder Docs does not count as a file.
    EXPECT_EQ(uint32_t{qvtest::Catalog(w)->totalFiles}, filesBefore + 2);
}

TEST_F(Drops, AWindowClosedBeforeTheTickTakesItsDropsAlong) {
    qvtest::TreeBuilder tree = Tree("Disk");
    tree.File("x.txt", 5);
    tree.Folder("One");
    const tb::FSVolumeRefNum disk = Disk(tree);
    struct Case {
        const char* what;
        bool closeTarget;
    };
    // A queued drop refers to both its target window and its source window, so closing either must
    // take it off the queue.
    for (const Case& c : {Case{"the target window", true}, Case{"the source window", false}}) {
        SCOPED_TRACE(c.what);
        const TwoWindows w = TwoWindowsOf(disk);
        DropOn(w.first, w.firstDisk, "One", {Row(w.second, w.secondDisk, "x.txt")});
        ASSERT_EQ(DAQueuedDropCount(), 1u);
        WindowRef closing = c.closeTarget ? w.first : w.second;
        // The serial is read before closing, because the window pointer cannot be used afterwards.
        // Looking it up then proves that the window is really gone.
        const uint64_t serial = tb::GetWindowSerial(closing);
        DoCloseWindow(closing);
        EXPECT_EQ(tb::WindowFromSerial(serial), nullptr);
        EXPECT_EQ(DAQueuedDropCount(), 0u);
        EXPECT_EQ(Tick(), 0);
        EXPECT_TRUE(Exists(tree.Path("x.txt")));
        EXPECT_FALSE(Exists(tree.Path("One/x.txt")));
        // Closes the window left over from this round, so the next case starts with two fresh
        // ones.
        qvtest::CloseAllWindowsForTests();
    }
}

TEST_F(Drops, AnItemWhoseEntryWentIsLeftOutAtTheTick) {
    qvtest::TreeBuilder tree = Tree("Disk");
    tree.File("gone.txt", 1);
    tree.File("kept.txt", 2);
    tree.Folder("One");
    WindowRef w = NewWindow();
    VolumeHandle v = Scan(w, Disk(tree));
    DropOn(w, v, "One", {Row(w, v, "gone.txt"), Row(w, v, "kept.txt")});
    const DataPtr gone = Entry(w, v, "gone.txt");
    // Takes the entry out of the catalog only; the real file stays, as is checked below. The
    // queued drop still holds its old offset and has to notice that the entry is gone.
    ASSERT_TRUE(CDeleteItem(qvtest::Catalog(w), w, gone.volume, gone.offset, false, false, false));
    EXPECT_EQ(Tick(), 0);
    EXPECT_TRUE(Exists(tree.Path("gone.txt")));
    // One missing item does not stop the others in the same drop.
    EXPECT_TRUE(Exists(tree.Path("One/kept.txt")));
    EXPECT_TRUE(HasEntry(w, v, "One/kept.txt"));
}

TEST_F(Drops, NothingHappensWhileSomethingHoldsDropsBack) {
    qvtest::TreeBuilder tree = Tree("Disk");
    tree.File("x.txt", 5);
    tree.Folder("One");
    WindowRef w = NewWindow();
    VolumeHandle v = Scan(w, Disk(tree));
    DropOn(w, v, "One", {Row(w, v, "x.txt")});

    DADisablePendingDragActions();  // as every alert does while it is up
    EXPECT_EQ(Tick(), 0);
    // The drop is kept and not thrown away, so the tick after the hold ends carries it out without
    // a new drop.
    EXPECT_EQ(DAQueuedDropCount(), 1u);
    EXPECT_TRUE(Exists(tree.Path("x.txt")));
    DAEnablePendingDragActions();

    EXPECT_EQ(Tick(), 0);
    EXPECT_TRUE(Exists(tree.Path("One/x.txt")));
    EXPECT_EQ(DAQueuedDropCount(), 0u);
}

TEST_F(Drops, AFolderNeverGoesIntoItsOwnSubfolder) {
    qvtest::TreeBuilder tree = Tree("Disk");
    tree.File("Outer/Inner/deep.txt", 4);
    const TwoWindows w = TwoWindowsOf(Disk(tree));
    WindowRef first = w.first;
    VolumeHandle v1 = w.firstDisk;
    struct Case {
        const char* what;
        WindowRef from;
        VolumeHandle fromDisk;
    };
    // In the second case Outer comes from another catalog, with its own volume handle and entry.
    // Comparing catalog entries alone would not show that it is the folder holding the target.
    for (const Case& c : {Case{"within one window", first, v1},
                          Case{"from a second window of the disk", w.second, w.secondDisk}}) {
        SCOPED_TRACE(c.what);
        // Answers alert 85 with item 1 and counts how often it came up.
        qvtest::AlertScript alerts(85, {1});
        // The copy request is set, so this shows that a copy into the folder's own inside is
        // refused as well, not just a move.
        DropOn(first, v1, "Outer/Inner", {Row(c.from, c.fromDisk, "Outer")}, true);
        EXPECT_EQ(Tick(), 0);
        EXPECT_EQ(alerts.count(85), 1);
        EXPECT_FALSE(Exists(tree.Path("Outer/Inner/Outer")));
        EXPECT_TRUE(Exists(tree.Path("Outer/Inner/deep.txt")));
        EXPECT_FALSE(HasEntry(first, v1, "Outer/Inner/Outer"));
    }
}

// The run's Trash is shared by its test programs: one at a time.
class SameNames : public Drops {
protected:
    qvtest::SharedLock lock{"trash"};
    // Files of the Trash folders whose name starts with `name` and which hold `text`.
    int InTrash(const std::string& root, const std::string& name, const std::string& text) {
        int found = 0;
        std::vector<std::string> folders = tb::FinderTrashFolders({root});
        for (const std::string& trash : folders) {
            const std::string files = trash + "/files/";
            for (int n = 0; n < 4; ++n) {
                // A name already taken in the Trash gets a number that starts at 2: for b.txt the
                // names tried are b.txt, b.txt.2, b.txt.3 and b.txt.4.
                const std::string candidate = files + name + (n == 0 ? "" : "." + std::to_string(n + 1));
                if (Exists(candidate) && Contents(candidate) == text) {
                    ++found;
                    // A match is removed once counted, so a later test that looks for the same
                    // name and text does not find it again.
                    std::remove(candidate.c_str());
                }
            }
        }
        return found;
    }
};

TEST_F(SameNames, ReplaceSendsTheOldItemToTheTrashOnceTheNewOneIsThere) {
    qvtest::TreeBuilder tree = Tree("Disk");
    // File creates the file and returns its path, and Write then puts known text in it. Different
    // texts are what tell the old and the new b.txt apart.
    Write(tree.File("In/b.txt", 0), "new");
    Write(tree.File("Box/b.txt", 0), "old");
    tree.File("Box/a.txt", 2);  // the dragged file already in the target
    WindowRef w = NewWindow();
    VolumeHandle v = Scan(w, Disk(tree));
    const uint32_t filesBefore = qvtest::Catalog(w)->totalFiles;
    // Kept to show later which of the two entries survived, since a moved entry keeps its offset.
    const uint32_t moved = Entry(w, v, "In/b.txt").offset;

    // Item 1 of alert 82 is the answer that replaces.
    qvtest::AlertScript alerts(82, {1});
    DropOn(w, v, "Box", {Row(w, v, "Box/a.txt"), Row(w, v, "In/b.txt")});
    EXPECT_EQ(Tick(), 0);

    EXPECT_EQ(alerts.count(82), 1);  // one clash: the file already there takes no part
    EXPECT_EQ(Contents(tree.Path("Box/b.txt")), "new");
    EXPECT_EQ(Contents(tree.Path("Box/a.txt")), "xx");
    EXPECT_FALSE(Exists(tree.Path("In/b.txt")));
    EXPECT_EQ(InTrash(tree.root(), "b.txt", "old"), 1);
    EXPECT_TRUE(HasEntry(w, v, "Box/a.txt"));
    EXPECT_TRUE(HasEntry(w, v, "Box/b.txt"));
    EXPECT_FALSE(HasEntry(w, v, "In/b.txt"));
    EXPECT_EQ(Entry(w, v, "Box/b.txt").offset, moved);  // the dragged entry, not the old one
    EXPECT_EQ(uint32_t{qvtest::Catalog(w)->totalFiles}, filesBefore - 1);  // the old entry left
}

TEST_F(SameNames, CancelChangesNothing) {
    qvtest::TreeBuilder tree = Tree("Disk");
    Write(tree.File("In/b.txt", 0), "new");
    Write(tree.File("In/c.txt", 0), "new c");
    Write(tree.File("Box/b.txt", 0), "old");
    Write(tree.File("Box/c.txt", 0), "old c");
    WindowRef w = NewWindow();
    VolumeHandle v = Scan(w, Disk(tree));

    // Two clashing names bring up one alert, number 83, where a single clash brings up 82. Item 2
    // cancels, and it cancels for both files.
    qvtest::AlertScript alerts(83, {2});
    DropOn(w, v, "Box", {Row(w, v, "In/b.txt"), Row(w, v, "In/c.txt")});
    EXPECT_EQ(Tick(), 0);
    EXPECT_EQ(alerts.count(83), 1);
    EXPECT_EQ(Contents(tree.Path("Box/b.txt")), "old");
    EXPECT_EQ(Contents(tree.Path("In/b.txt")), "new");
    EXPECT_EQ(Contents(tree.Path("Box/c.txt")), "old c");
    EXPECT_TRUE(HasEntry(w, v, "In/b.txt"));
    EXPECT_TRUE(HasEntry(w, v, "Box/b.txt"));
}

TEST_F(SameNames, ANameThatDiffersInCaseIsNoClashWhereTheDiskTellsCase) {
    qvtest::TreeBuilder tree = Tree("Disk");
    Write(tree.File("In/a.txt", 0), "lower");
    // Needs a disk that tells upper and lower case apart; on any other the two names would be one
    // file.
    Write(tree.File("Box/A.TXT", 0), "upper");
    WindowRef w = NewWindow();
    VolumeHandle v = Scan(w, Disk(tree));
    DropOn(w, v, "Box", {Row(w, v, "In/a.txt")});
    EXPECT_EQ(Tick(), 0);  // no alert: the disk keeps both
    EXPECT_EQ(Contents(tree.Path("Box/a.txt")), "lower");
    EXPECT_EQ(Contents(tree.Path("Box/A.TXT")), "upper");
}

TEST_F(SameNames, RowsDraggedOutToTheTrashGoThereAndLeaveTheCatalog) {
    qvtest::TreeBuilder tree = Tree("Disk");
    Write(tree.File("Docs/gone.txt", 0), "bye");
    tree.File("Docs/kept.txt", 1);
    WindowRef w = NewWindow();
    VolumeHandle v = Scan(w, Disk(tree));
    CatalogWindowInfo* c = qvtest::Catalog(w);
    const DataPtr gone = Entry(w, v, "Docs/gone.txt");
    // A drag out of the window takes its items from the selection, so the row is selected instead
    // of being passed to DropOn.
    AddASelection(c, w, gone, Record(w, gone), 1, true, 0, false);
    const std::string trash = std::string(std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "") + "/Trash";
    mkdir(trash.c_str(), 0700);
    // Made in case the Trash has not been used yet; FSPathMakeRef below needs an existing folder.
    // If the folders are there already, mkdir fails without effect.
    mkdir((trash + "/files").c_str(), 0700);
    tb::FSRef files;
    ASSERT_EQ(tb::FSPathMakeRef(trash + "/files", files), tb::noErr);
    EXPECT_EQ(DACDoDragToFSLocation(c, w, files, false), 0);
    EXPECT_FALSE(Exists(tree.Path("Docs/gone.txt")));
    EXPECT_TRUE(Exists(tree.Path("Docs/kept.txt")));
    // Going to the Trash removes the entry from the catalog, unlike a move to an ordinary folder,
    // which leaves the entry as it was scanned.
    EXPECT_FALSE(HasEntry(w, v, "Docs/gone.txt"));
    EXPECT_TRUE(HasEntry(w, v, "Docs/kept.txt"));
    EXPECT_EQ(InTrash(tree.root(), "gone.txt", "bye"), 1);
}

TEST_F(Drops, OneByteTooFewRefusesTheCopy) {
    qvtest::TreeBuilder one = Tree("One"), two = Tree("Two");
    one.File("big.bin", 100);
    two.Folder("Inbox");
    const auto [w, v1, v2] = WindowOfTwoDisks(one, two);
    ASSERT_TRUE(v1 && v2);
    // Read from the record and not written as 100, because the limit has to be one byte below the
    // size the catalog itself holds.
    const uint64_t size = Record(w, Entry(w, v1, "big.bin")).size;
    // The free space is set in the catalog's record of the disk, so the refusal can be tested
    // without filling a real one.
    v2->freeBytes = size - 1;

    qvtest::AlertScript alerts(84, {1});
    DropOn(w, v2, "Inbox", {Row(w, v1, "big.bin")});
    EXPECT_EQ(Tick(), 0);
    EXPECT_EQ(alerts.count(84), 1);
    EXPECT_FALSE(Exists(two.Path("Inbox/big.bin")));
    EXPECT_FALSE(HasEntry(w, v2, "Inbox/big.bin"));

    v2->freeBytes = size;  // exactly enough
    DropOn(w, v2, "Inbox", {Row(w, v1, "big.bin")});
    EXPECT_EQ(Tick(), 0);
    EXPECT_TRUE(Exists(two.Path("Inbox/big.bin")));
    EXPECT_TRUE(HasEntry(w, v2, "Inbox/big.bin"));
}

TEST_F(Drops, ACopyThatFailsPartWayEndsTheDropBeforeTheCatalogChanges) {
    qvtest::TreeBuilder one = Tree("One"), two = Tree("Two");
    one.File("first.txt", 1);
    one.Fifo("Bad/pipe");  // nothing copies a pipe
    one.File("last.txt", 1);
    two.Folder("Inbox");
    const auto [w, v1, v2] = WindowOfTwoDisks(one, two);
    ASSERT_TRUE(v1 && v2);
    const uint32_t filesBefore = qvtest::Catalog(w)->totalFiles;

    qvtest::AlertScript alerts(102, {1});
    // The order matters: first.txt is done before the failure, Bad fails on its pipe, and last.txt
    // comes after it and is never begun.
    DropOn(w, v2, "Inbox", {Row(w, v1, "first.txt"), Row(w, v1, "Bad"), Row(w, v1, "last.txt")});
    EXPECT_EQ(Tick(), 0);

    EXPECT_EQ(alerts.count(102), 1);
    // The alert names the dragged folder, so the user can tell which item ended the drop.
    EXPECT_NE(alerts.text(102).find("Bad"), std::string::npos) << alerts.text(102);
    EXPECT_TRUE(Exists(two.Path("Inbox/first.txt")));
    EXPECT_TRUE(HasEntry(w, v2, "Inbox/first.txt"));  // done before: done in the catalog too
    EXPECT_FALSE(Exists(two.Path("Inbox/Bad")));
    EXPECT_FALSE(HasEntry(w, v2, "Inbox/Bad"));
    EXPECT_FALSE(Exists(two.Path("Inbox/last.txt")));
    EXPECT_FALSE(HasEntry(w, v2, "Inbox/last.txt"));
    EXPECT_EQ(uint32_t{qvtest::Catalog(w)->totalFiles}, filesBefore + 1);
    // The folder Bad could have been created before its pipe failed, so the target is listed in
    // full to show that nothing of it was left behind.
    EXPECT_EQ(Names(two.Path("Inbox")), std::vector<std::string>{"first.txt"});  // nothing half-made stays
}

TEST_F(Drops, BackgroundDropsScanVolumesAndCopyDisksOfOtherCatalogs) {
    qvtest::TreeBuilder tree = Tree("Dropped"), plain = Tree("Plain");
    tree.File("inside.txt", 3);
    plain.File("file.txt", 1);
    WindowRef w = NewWindow();
    WindowRef other = NewWindow();
    const tb::FSVolumeRefNum disk = Disk(tree);
    VolumeHandle ov = Scan(other, volumes.Add(plain.root()));
    ASSERT_NE(ov, nullptr);

    // The four items pair a disk with something that is not one, first as real items and then as
    // rows of another catalog. Only the disks may join this window.
    std::vector<DADroppedItem> items(2);
    items[0].dropKind = kDropFinderItem;
    ASSERT_EQ(tb::FSPathMakeRef(plain.Path("file.txt"), items[0].finderSpec), tb::noErr);  // a plain file: nothing
    items[1].dropKind = kDropFinderItem;
    tb::FSVolumeInfo volumeInfo;
    ASSERT_EQ(tb::FSGetVolumeInfo(disk, volumeInfo), tb::noErr);
    // The root of a volume is what makes a real item count as a whole disk; it is then scanned
    // into the catalog.
    items[1].finderSpec = volumeInfo.root;
    items.push_back(Row(other, ov, ""));   // a disk of another catalog: copied in
    items.push_back(Row(other, ov, "file.txt"));  // not a disk: nothing
    // A null target means the window's background instead of a folder.
    ASSERT_EQ(DACReceiveDrop(qvtest::Catalog(w), w, items, nullptr, false), 0);
    qvtest::AlertScript serials(60, {1});  // both disks came with serial number 1: renumbered
    EXPECT_EQ(Tick(), 0);
    EXPECT_EQ(serials.count(60), 1);

    std::vector<std::string> disks;
    CatalogWindowInfo* c = qvtest::Catalog(w);
    for (VolumeHandle v = c->volumeListHead; v; v = v->nextVolume)
        disks.push_back(qvtest::ItemNameAt(c, v, kRootOffset));
    // Sorted because the test does not depend on the order in which the two disks were added.
    std::sort(disks.begin(), disks.end());
    EXPECT_EQ(disks, (std::vector<std::string>{"Dropped", "Plain"}));

    // Its own disk dropped back into its own window: nothing.
    VolumeHandle own = c->volumeListHead;
    ASSERT_EQ(DACReceiveDrop(c, w, {Row(w, own, "")}, nullptr, false), 0);
    EXPECT_EQ(Tick(), 0);
    int count = 0;
    for (VolumeHandle v = c->volumeListHead; v; v = v->nextVolume) ++count;
    // Still two: the disk was neither added a second time nor removed.
    EXPECT_EQ(count, 2);
}

TEST_F(Drops, RowsDraggedOutAreCopiedOrMovedToTheFolder) {
    qvtest::TreeBuilder tree = Tree("Disk"), out = Tree("Out");
    tree.File("Docs/a.txt", 2);
    tree.File("Docs/b.txt", 3);
    out.Folder("");
    WindowRef w = NewWindow();
    VolumeHandle v = Scan(w, Disk(tree));
    CatalogWindowInfo* c = qvtest::Catalog(w);
    tb::FSRef folder;
    ASSERT_EQ(tb::FSPathMakeRef(out.root(), folder), tb::noErr);
    auto select = [&](const std::vector<std::string>& paths) {
        // The old selection is cleared first, or the items of the drag before would go along
        // again. Rows are then numbered from 1.
        ClearSelectionList(c, w, false);
        int32_t row = 1;
        for (const std::string& p : paths) {
            const DataPtr e = Entry(w, v, p);
            AddASelection(c, w, e, Record(w, e), row++, true, 0, false);
        }
    };

    // Both the folder and a file inside it are selected. Copying each by itself would also put an
    // a.txt at the top of the target, which is ruled out below.
    select({"Docs", "Docs/a.txt"});  // a.txt goes with its folder
    EXPECT_EQ(DACDoDragToFSLocation(c, w, folder, true), 0);
    EXPECT_EQ(Contents(out.Path("Docs/a.txt")), "xx");
    EXPECT_FALSE(Exists(out.Path("a.txt")));
    EXPECT_TRUE(Exists(tree.Path("Docs/a.txt")));

    select({"Docs/b.txt"});
    EXPECT_EQ(DACDoDragToFSLocation(c, w, folder, false), 0);
    EXPECT_TRUE(Exists(out.Path("b.txt")));
    EXPECT_FALSE(Exists(tree.Path("Docs/b.txt")));
    EXPECT_TRUE(HasEntry(w, v, "Docs/b.txt"));  // the catalog stays as it was scanned

    // Into a folder of its own: alert 85, nothing made.
    qvtest::AlertScript alerts(85, {1});
    tb::FSRef inside;
    ASSERT_EQ(tb::FSPathMakeRef(tree.Path("Docs"), inside), tb::noErr);
    select({"Docs"});
    EXPECT_EQ(DACDoDragToFSLocation(c, w, inside, true), 0);
    EXPECT_EQ(alerts.count(85), 1);
    EXPECT_FALSE(Exists(tree.Path("Docs/Docs")));
}

TEST_F(Drops, TheTrashFoldersAreKnown) {
    qvtest::TreeBuilder tree = Tree("Disk");
    // The folder name ends in the user's id, so it is built from getuid and fits whoever runs the
    // test.
    tree.Folder(".Trash-" + std::to_string(getuid()) + "/files");
    tree.Folder("Plain");
    // Listed as a disk, so that the folder made above lies at the top of a volume.
    volumes.Add(tree.root());
    struct Case {
        std::string path;
        bool trash;
    };
    const std::string home = std::string(std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "") + "/Trash";
    mkdir(home.c_str(), 0700);
    mkdir((home + "/files").c_str(), 0700);
    // Covers the Trash of a disk, an ordinary folder beside it and the Trash in the user's data
    // folder.
    for (const Case& c : {Case{tree.Path(".Trash-" + std::to_string(getuid()) + "/files"), true},
                          Case{tree.Path("Plain"), false}, Case{home + "/files", true}}) {
        tb::FSRef ref;
        ASSERT_EQ(tb::FSPathMakeRef(c.path, ref), tb::noErr) << c.path;
        EXPECT_EQ(DAIsDragToTrash(ref), c.trash) << c.path;
    }
}

// Drags as the receive handlers hand them over: rows by their private
// flavour, real items of other applications by their paths, the copy
// request from the keys.
TEST_F(Drops, TheDragsItemsAreQueuedWithTheirCopyRequest) {
    qvtest::TreeBuilder tree = Tree("Disk");
    tree.File("a.txt", 1);
    tree.File("b.txt", 1);
    tree.Folder("Box");
    const TwoWindows w = TwoWindowsOf(Disk(tree));
    auto rowFlavor = [&](tb::DragRef drag, tb::DragItemRef ref, WindowRef window, VolumeHandle v,
                         const std::string& path) {
        DragItemData data;
        data.sourceInfo = qvtest::Catalog(window);
        data.sourceWindow = window;
        data.volume = v;
        data.offset = Entry(window, v, path).offset;
        // The window's serial travels with the row. It lets the receiver find out that the window
        // has closed without touching the pointer.
        data.sourceWindowSerial = tb::GetWindowSerial(window);
        // The raw bytes of the struct, pointers included, are what is attached. They mean
        // something in this process only, hence the flavour that stays with the sender.
        ASSERT_EQ(tb::AddDragItemFlavor(drag, ref, kDragItemDataFlavor, &data, sizeof data, tb::flavorSenderOnly),
                  tb::noErr);
    };
    tb::DragRef drag = nullptr;
    ASSERT_EQ(tb::NewDrag(&drag), tb::noErr);
    rowFlavor(drag, 1, w.first, w.firstDisk, "a.txt");
    rowFlavor(drag, 2, w.second, w.secondDisk, "b.txt");
    const std::string path = tree.Path("b.txt");
    // A real item is carried as the bytes of its path with their length and no closing zero.
    ASSERT_EQ(tb::AddDragItemFlavor(drag, 3, tb::kDragFlavorTypeHFS, path.data(), int32_t(path.size()), 0), tb::noErr);
    ASSERT_EQ(tb::SetDragModifiersForTests(drag, tb::optionKey, 0), tb::noErr);  // Alt at the press: a copy

    const std::vector<DADroppedItem> items = DADroppedItems(drag);
    // Ends the test on a wrong count, because the items are read by index below.
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].dropKind, kDropRow);
    EXPECT_EQ(items[1].offset, Entry(w.second, w.secondDisk, "b.txt").offset);
    EXPECT_EQ(items[2].dropKind, kDropFinderItem);
    EXPECT_EQ(items[2].finderSpec.path, path);
    EXPECT_TRUE(DADragAsksCopy(drag));

    const DataPtr box = Entry(w.first, w.firstDisk, "Box");
    // Reads the items and the copy request from the drag itself and queues them, so a tick is
    // still needed.
    ASSERT_EQ(DACReceiveDrag(qvtest::Catalog(w.first), w.first, drag, &box), 0);
    EXPECT_EQ(Tick(), 0);
    EXPECT_TRUE(Exists(tree.Path("Box/a.txt")));
    EXPECT_TRUE(Exists(tree.Path("a.txt")));  // copied within its disk, as asked
    EXPECT_TRUE(HasEntry(w.first, w.firstDisk, "Box/a.txt"));
    EXPECT_TRUE(HasEntry(w.first, w.firstDisk, "a.txt"));
    EXPECT_TRUE(Exists(tree.Path("Box/b.txt")));  // from the other window's catalog: a copy
    EXPECT_TRUE(Exists(tree.Path("b.txt")));

    // A row whose window closed while the drag went on is left out.
    DoCloseWindow(w.second);
    // Three items become two: only the row of the closed window drops out, while the row of the
    // open window and the real item stay.
    EXPECT_EQ(DADroppedItems(drag).size(), 2u);
    tb::DisposeDrag(drag);
}

// Entries inside an archive are expanded into the folder: dropped onto a
// folder of their own disk (the catalog keeps them where they are) or
// dragged out.
TEST_F(Drops, ArchivedEntriesAreExpandedIntoTheFolder) {
    qvtest::TreeBuilder tree = Tree("Disk"), out = Tree("Out");
    tree.Folder("Box");
    // Lies beside the disk's folder and not in it, so the scan does not pick the script up.
    const std::string script = tree.Path("../make_zip.py");
    Write(script, "import zipfile, sys\nz = zipfile.ZipFile(sys.argv[1], 'w')\n"
                  "z.writestr('inner.txt', 'packed')\nz.close()\n");
    const std::string command = "python3 '" + script + "' '" + tree.Path("pack.zip") + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    // Without this flag the scan would not list what is inside the archive, and there would be no
    // inner entry to drag. TearDown restores the flags.
    gScanFlags |= kScanStuffItZipArchives;
    WindowRef w = NewWindow();
    VolumeHandle v = Scan(w, Disk(tree));
    ASSERT_TRUE(v);
    ASSERT_TRUE(HasEntry(w, v, "pack.zip/inner.txt"));

    DropOn(w, v, "Box", {Row(w, v, "pack.zip/inner.txt")});
    EXPECT_EQ(Tick(), 0);
    // The text is compared, not just the name, to show that the file was unpacked.
    EXPECT_EQ(Contents(tree.Path("Box/inner.txt")), "packed");
    EXPECT_TRUE(Exists(tree.Path("pack.zip")));
    EXPECT_TRUE(HasEntry(w, v, "pack.zip/inner.txt"));
    EXPECT_FALSE(HasEntry(w, v, "Box/inner.txt"));

    CatalogWindowInfo* c = qvtest::Catalog(w);
    const DataPtr e = Entry(w, v, "pack.zip/inner.txt");
    AddASelection(c, w, e, Record(w, e), 1, true, 0, false);
    tb::FSRef folder;
    ASSERT_EQ(tb::FSPathMakeRef(out.root(), folder), tb::noErr);
    // Dragged out through the selection, the same entry is unpacked again. It needs no tick.
    EXPECT_EQ(DACDoDragToFSLocation(c, w, folder, true), 0);
    EXPECT_EQ(Contents(out.Path("inner.txt")), "packed");
}

// Drops on report windows: disks into the label report's background join
// the list, the search report's background takes nothing, and label report
// rows dragged to the Trash leave the list.
class ReportDrops : public qvtest::ReportWindowTest {};

TEST_F(ReportDrops, TheLabelReportTakesDisksAndTheTrashTakesThemOffAgain) {
    WindowRef catalog =
        OpenDisks({qvtest::Disk("Alpha", 1, {qvtest::File("a", 1)}), qvtest::Disk("Bravo", 2, {})}, "drops.qvc");
    CatalogWindowInfo* c = qvtest::Catalog(catalog);
    VolumeHandle alpha = nullptr, bravo = nullptr;
    // Sorts the two disks by name: the one called Alpha goes to `alpha`, the other to `bravo`.
    for (VolumeHandle v = c->volumeListHead; v; v = v->nextVolume)
        (qvtest::ItemName(c, DataPtr{v, kRootOffset}) == "Alpha" ? alpha : bravo) = v;
    ASSERT_TRUE(alpha && bravo);
    WindowRef report = OpenLabelReport(catalog, {alpha});
    ASSERT_NE(report, nullptr);
    // Marked as saved first, so that the 0 checked after the drop shows the drop itself made the
    // catalog unsaved.
    USetFileSavedState(c, catalog, true);
    auto row = [&](VolumeHandle v, uint32_t offset) {
        DADroppedItem item;
        item.sourceInfo = c;
        item.sourceWindow = catalog;
        item.volume = v;
        item.offset = offset;
        return item;
    };
    const uint32_t fileA = qvtest::FindItem(c, alpha, "a").offset;
    // Row -1 stands for the report's background. The drop mixes a disk already listed, a new disk
    // and a file.
    ASSERT_EQ(DARReceiveDrop(Report(report), report, {row(alpha, kRootOffset), row(bravo, kRootOffset), row(alpha, fileA)},
                             -1, false),
              0);
    EXPECT_EQ(DAHandlePendingDragAction(), 0);
    EXPECT_EQ(c->labelListCount, 2u);  // Alpha was listed; a file is no disk
    EXPECT_TRUE(bravo->volumeFlags & kOnLabelListFlag);
    EXPECT_EQ(Report(report)->itemCount, 2);
    EXPECT_EQ(c->savedState, 0);

    WindowRef search = OpenSearchReport(catalog, qvtest::AllItems(c));
    ASSERT_NE(search, nullptr);
    // The call still returns 0, although nothing is queued. Success here does not mean that the
    // drop was taken.
    ASSERT_EQ(DARReceiveDrop(Report(search), search, {row(alpha, fileA)}, -1, false), 0);
    EXPECT_EQ(DAQueuedDropCount(), 0u);

    const std::string trash = std::string(std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "") + "/Trash";
    mkdir(trash.c_str(), 0700);
    mkdir((trash + "/files").c_str(), 0700);
    tb::FSRef files;
    ASSERT_EQ(tb::FSPathMakeRef(trash + "/files", files), tb::noErr);
    // Dragging out takes the selected rows of the report. The Trash then only shortens the label
    // list, from 2 entries to 1, and the report follows.
    RSetRowSelected(Report(report), 0, true);
    EXPECT_EQ(DARDoDragToFSLocation(Report(report), report, files, false), 0);
    EXPECT_EQ(c->labelListCount, 1u);
    EXPECT_EQ(Report(report)->itemCount, 1);
}

}  // namespace
