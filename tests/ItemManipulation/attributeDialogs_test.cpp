// The attribute dialogs of files, folders and disks, driven as a user would
// in a live catalog window of a scanned real folder: fields typed, boxes
// ticked, popups chosen, OK or Cancel; what changed on the disk and in the
// catalog is read back.
#include "Sources/ItemManipulation/attributeDialogs.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Sources/Drawing/display.h"
#include "Sources/Interface/selection.h"
#include "Toolbox/Clock.h"
#include "Toolbox/Dialogs.h"
#include "Toolbox/FinderInfo.h"
#include "tests/support/AppFixture.h"
#include "Toolbox/Text.h"
#include "tests/support/DialogRun.h"
#include "tests/support/MountedFolder.h"
#include "tests/support/ScannedTree.h"

using namespace qvtest;

namespace {

// Item numbers for the file dialog and the two closing buttons. A number has a meaning only with
// its dialog open: the disk dialog uses 15 and 17 again for other fields, so the constant must fit
// the kind of entry opened.
enum : int16_t { kOK = 1, kCancel = 2, kMdPopup = 9, kCrPopup = 6 };
enum : int16_t { kName = 12, kLabel = 15, kType = 17, kComment = 22, kLocked = 23, kHidden = 25 };
enum : int16_t { kRealName = 13, kUserName = 15, kSerial = 17 };

// Fixture whose steps have an order: a test fills scanned->tree, OpenScanned reads it into a new
// catalog, Entry finds the item there, and Attributes selects it and runs the dialog. A file added
// to the tree after OpenScanned is missing from the window's catalog.
class AttributeDialogs : public AppWindowsTest {
protected:
    // A catalog window holding the scanned tree.
    WindowRef OpenScanned() {
        CatalogBuilder empty;
        WindowRef w = OpenBuiltCatalog(empty, dir / ("scanned " + std::to_string(++documents) + ".qvc"));
        CatalogWindowInfo* c = Catalog(w);
        disk = scanned->ScanInto(c);
        c->rebuildPane1 = c->rebuildPane2 = 1;
        SetUpList(c, w, true, true);
        RunLoopUntilIdle();
        return w;
    }
    DataPtr Entry(WindowRef w, const std::string& path) { return scanned->Item(Catalog(w), disk, path); }
    FileDirInfo Record(WindowRef w, const DataPtr& spec) { return ScannedTree::Record(Catalog(w), spec); }
    void SelectOnly(WindowRef w, const DataPtr& spec) {
        CatalogWindowInfo* c = Catalog(w);
        // ADDoAttributeDialog is not told which entry to work on; it goes by the window's
        // selection. Whatever an earlier call left selected is dropped first, so that the
        // selection holds this entry alone.
        ClearSelectionList(c, w, false);
        FileDirInfo r = Record(w, spec);
        AddASelection(c, w, spec, r, 0, false, 0, true);
        RunLoopUntilIdle();
    }
    // Items > Attributes… on the entry, with the dialog driven by `actions`.
    void Attributes(WindowRef w, const DataPtr& spec, std::vector<DialogAction> actions) {
        SelectOnly(w, spec);
        // The script must stand before the dialog opens, because ADDoAttributeDialog returns after
        // the dialog has ended. A script therefore has to finish with a click that closes it.
        DialogRun run(std::move(actions));
        ADDoAttributeDialog(Catalog(w), w);
        RunLoopUntilIdle();
    }
    // The entry as a new scan of the folder reads it.
    FileDirInfo Rescanned(const std::string& path) {
        // A separate catalog takes this scan, so the answer comes from the disk and owes nothing
        // to the record changed in the window.
        CatalogBuilder fresh;
        VolumeHandle v = scanned->ScanInto(fresh.info());
        return ScannedTree::Record(fresh.info(), scanned->Item(fresh.info(), v, path));
    }
    std::string Path(const std::string& name) { return scanned->tree.Path(name); }

    std::unique_ptr<ScannedTree> scanned = std::make_unique<ScannedTree>();
    VolumeHandle disk = nullptr;
    int documents = 0;
};

// An absent comment, an empty one and a failed read all give an empty string, and so does a value
// over 512 bytes, which lgetxattr refuses to fit into the buffer. The returned length alone bounds
// the text.
std::string CommentOf(const std::string& path) {
    char bytes[512];
    const ssize_t n = lgetxattr(path.c_str(), "user.xdg.comment", bytes, sizeof bytes);
    return n > 0 ? std::string(bytes, size_t(n)) : std::string();
}

uint32_t ModifiedOnDisk(const std::string& path) {
    struct stat st;
    EXPECT_EQ(lstat(path.c_str(), &st), 0);
    tb::UTCDateTime t;
    t.unixSeconds = st.st_mtime;
    t.valid = true;
    return tb::UTCToLocalSecs(t);
}

// A modification date long before the file was made, so that its two dates differ.
void SetOldModificationDate(const std::string& path) {
    const timespec times[2] = {{0, UTIME_OMIT}, {946684800, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

// Popup item 3 copies the creation date into adEntry, the dialog's working copy, and the popup
// falls back to item 1. That is looked at while the dialog is open; the disk and the record are
// read after OK.
TEST_F(AttributeDialogs, ModificationDateTakesTheCreationDate) {
    scanned->tree.File("a.txt", 3);
    SetOldModificationDate(Path("a.txt"));
    WindowRef w = OpenScanned();
    const DataPtr spec = Entry(w, "a.txt");
    const uint32_t created = Record(w, spec).created;
    // With equal dates the test would pass even if the popup did nothing.
    ASSERT_NE(created, uint32_t{Record(w, spec).modified});
    Attributes(w, spec, {Choose(kMdPopup, 3), Expect([&](tb::DialogRef d) {
                             EXPECT_EQ(tb::GetDialogItemValue(d, kMdPopup), 1) << "the popup shows the date again";
                             EXPECT_EQ(uint32_t{adEntry.modified}, created);
                         }),
                         Click(kOK)});
    EXPECT_EQ(ModifiedOnDisk(Path("a.txt")), created);
    EXPECT_EQ(uint32_t{Record(w, spec).modified}, created);
}

// Covers a run of changes that breaks off midway: the rename goes through, then the creation date
// is refused with alert 25. The catalog must follow the disk as far as it got; an entry still
// called old.txt would name a file that is no longer there.
TEST_F(AttributeDialogs, ARenameThatSucceededIsRecordedWhenALaterChangeFails) {
    scanned->tree.File("old.txt", 2);
    SetOldModificationDate(Path("old.txt"));
    WindowRef w = OpenScanned();
    const DataPtr spec = Entry(w, "old.txt");
    AlertScript alerts(25, {1});
    // No file system here can take a new creation date: the modification
    // date, older than the file, is one the file cannot have been born on.
    Attributes(w, spec, {Text(kName, "new.txt"), Choose(kCrPopup, 3), Click(kOK)});
    EXPECT_EQ(alerts.shown(), std::vector<int16_t>{25});
    EXPECT_EQ(FolderEntries(scanned->tree.root()), std::vector<std::string>{"new.txt"});
    EXPECT_EQ(GetItemNameUTF8(Catalog(w), spec, Record(w, spec)), "new.txt");
}

TEST_F(AttributeDialogs, EachFieldChangesTheRealItemAndTheCatalog) {
    struct Case {
        const char* what;
        std::vector<DialogAction> actions;
        std::function<void(const std::string& path, const FileDirInfo& record)> check;
    };
    const std::vector<Case> cases = {
        {"lock",
         {Click(kLocked)},
         [this](const std::string& path, const FileDirInfo& record) {
             struct stat st;
             ASSERT_EQ(lstat(path.c_str(), &st), 0);
             EXPECT_EQ(st.st_mode & 0222, 0u);
             EXPECT_NE(record.flags & kFDLocked, 0);
             // The rescan has to come before the chmod below, which gives the owner write
             // permission back and so would hide the lock from it.
             EXPECT_NE(Rescanned("a.txt").flags & kFDLocked, 0) << "a new scan reads the lock";
             chmod(path.c_str(), 0644);
         }},
        {"comment",
         {Text(kComment, "café notes")},
         [this](const std::string& path, const FileDirInfo& record) {
             // The same text has two encodings: UTF-8 in the file's attribute, where é takes two
             // bytes and the whole 11, and MacRoman in the catalog, where é is one byte and the
             // whole 10.
             EXPECT_EQ(CommentOf(path), "café notes");
             char stored[64];
             int16_t length = sizeof stored;
             ASSERT_TRUE(GetExtData(Entry(theFrontWindow, "a.txt"), record, stored,
                                    Catalog(theFrontWindow)->commentExtID, length,
                                    Catalog(theFrontWindow)->extScratchRefNum));
             EXPECT_EQ(tb::MacRomanToUTF8(reinterpret_cast<uint8_t*>(stored), size_t(length)), "café notes");
         }},
        {"type",
         {Text(kType, "T")},
         [](const std::string& path, const FileDirInfo& record) {
             tb::FSRef ref;
             ASSERT_EQ(tb::FSPathMakeRef(path, ref), tb::noErr);
             tb::FinderInfo finder;
             bool found = false;
             ASSERT_EQ(tb::ReadFinderInfo(ref, finder, found), tb::noErr);
             EXPECT_TRUE(found);
             EXPECT_EQ(finder.fdType, tb::FourCC("T   "));
             EXPECT_EQ(uint32_t{record.fileType}, tb::FourCC("T   "));
         }},
        {"label",
         {Choose(kLabel, 4)},
         [](const std::string& path, const FileDirInfo& record) {
             // Popup items are not label numbers: item 4 gives label 6. The catalog keeps that
             // number from bit 7 of its flags up, as 6 * 128 = 768, while the Finder flags keep it
             // from bit 1, as 6 * 2 = 12.
             EXPECT_EQ((record.flags & kFDLabelMask) >> 7, 6);
             uint16_t flags = 0;
             ASSERT_TRUE(FinderFlagsOf(path, flags));
             EXPECT_EQ(flags & tb::kColorMask, 6 << 1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each case, so that a lock or comment set by one cannot pass for the
        // work of the next.
        scanned = std::make_unique<ScannedTree>();
        scanned->tree.File("a.txt", 2);
        WindowRef w = OpenScanned();
        const DataPtr spec = Entry(w, "a.txt");
        std::vector<DialogAction> actions = c.actions;
        actions.push_back(Click(kOK));
        AlertScript alerts({});
        Attributes(w, spec, actions);
        EXPECT_TRUE(alerts.shown().empty());
        // The check runs while the window is open: the comment case reaches the catalog through
        // theFrontWindow.
        c.check(Path("a.txt"), Record(w, spec));
        CloseAllWindowsForTests();
    }
}

// Hidden is a mark in the catalog alone. The proof is the change time: the system updates st_ctim
// when a file's mode, attributes or dates are set, so equal seconds and nanoseconds show that none
// of them was written.
TEST_F(AttributeDialogs, OnlyHiddenChangesNothingOnTheDiskAndHidesTheEntry) {
    scanned->tree.File("a.txt", 2);
    WindowRef w = OpenScanned();
    const DataPtr spec = Entry(w, "a.txt");
    struct stat before;
    ASSERT_EQ(lstat(Path("a.txt").c_str(), &before), 0);
    Attributes(w, spec, {Click(kHidden), Click(kOK)});
    EXPECT_NE(Record(w, spec).flags & kFDHidden, 0);
    uint16_t flags = 0;
    EXPECT_FALSE(FinderFlagsOf(Path("a.txt"), flags)) << "no Finder info was written";
    struct stat after;
    ASSERT_EQ(lstat(Path("a.txt").c_str(), &after), 0);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_ctim.tv_sec, before.st_ctim.tv_sec);
    EXPECT_EQ(after.st_ctim.tv_nsec, before.st_ctim.tv_nsec);
}

// Two ways to end without a change: OK on a name that differs from the old one in capitals alone,
// and Cancel after several fields were altered. Neither may rename the file, set a flag, write
// Finder info or raise an alert.
TEST_F(AttributeDialogs, AChangeOfCaseAloneAndCancelChangeNothing) {
    struct Case {
        const char* what;
        std::vector<DialogAction> actions;
    };
    const Case cases[] = {
        {"case", {Text(kName, "APPLE.TXT"), Click(kOK)}},
        {"cancel", {Text(kName, "pear.txt"), Click(kLocked), Choose(kLabel, 3), Click(kCancel)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scanned = std::make_unique<ScannedTree>();
        scanned->tree.File("Apple.txt", 2);
        WindowRef w = OpenScanned();
        const DataPtr spec = Entry(w, "Apple.txt");
        const FileDirInfo before = Record(w, spec);
        AlertScript alerts({});
        Attributes(w, spec, c.actions);
        EXPECT_TRUE(alerts.shown().empty());
        EXPECT_EQ(FolderEntries(scanned->tree.root()), std::vector<std::string>{"Apple.txt"});
        const FileDirInfo after = Record(w, spec);
        EXPECT_EQ(GetItemNameUTF8(Catalog(w), spec, after), "Apple.txt");
        // The comparison is held to lock, label and visibility. The first record was read before
        // Attributes selected the entry, so whole flag words could differ in bits the dialog has
        // no part in.
        constexpr uint16_t kShown = kFDLocked | kFDLabelMask | kFDInvisible | kFDHidden;
        EXPECT_EQ(after.flags & kShown, before.flags & kShown);
        uint16_t flags = 0;
        EXPECT_FALSE(FinderFlagsOf(Path("Apple.txt"), flags));
        CloseAllWindowsForTests();
    }
}

// At 260 bytes the comment is longer than the 255 a Pascal string can hold, so a pass through such
// a string would cut it. Changing just the lock must leave the stored comment as it is.
TEST_F(AttributeDialogs, ALongCommentLeftAsItWasIsKeptWhole) {
    scanned->tree.File("a.txt", 2);
    WindowRef w = OpenScanned();
    const DataPtr spec = Entry(w, "a.txt");
    const std::string longComment(260, 'c');
    FileDirInfo record = Record(w, spec);
    PutExtData(Catalog(w), spec, record, longComment.data(), Catalog(w)->commentExtID, uint16_t(longComment.size()));
    PutFileData(spec, record, Catalog(w)->scratchRefNum);
    AlertScript alerts({});
    Attributes(w, spec, {Click(kLocked), Click(kOK)});
    EXPECT_TRUE(alerts.shown().empty());
    EXPECT_EQ(CommentOf(Path("a.txt")), "") << "the comment was not written";
    char stored[300];
    int16_t length = sizeof stored;
    ASSERT_TRUE(GetExtData(spec, Record(w, spec), stored, Catalog(w)->commentExtID, length,
                           Catalog(w)->extScratchRefNum));
    EXPECT_EQ(std::string(stored, size_t(length)), longComment);
    chmod(Path("a.txt").c_str(), 0644);
}

// Two refusals in one run. An empty name beeps; a name in use brings alert 56 and puts a.txt back
// in the field. Both leave the dialog open with the name selected, which is why the script needs
// Cancel to end.
TEST_F(AttributeDialogs, AnEmptyNameOrATakenOneKeepsTheDialog) {
    scanned->tree.File("a.txt", 2);
    scanned->tree.File("b.txt", 3);
    WindowRef w = OpenScanned();
    const DataPtr spec = Entry(w, "a.txt");
    const uint32_t beeps = tb::SysBeepCount();
    AlertScript alerts(56, {1});
    Attributes(w, spec,
               {Text(kName, ""), Click(kOK), Expect([&](tb::DialogRef) { EXPECT_EQ(tb::SysBeepCount(), beeps + 1); }),
                ExpectSelected(kName), Text(kName, "b.txt"), Click(kOK), ExpectText(kName, "a.txt"),
                ExpectSelected(kName), Click(kCancel)});
    EXPECT_EQ(alerts.shown(), std::vector<int16_t>{56});
    EXPECT_EQ(FolderEntries(scanned->tree.root()), (std::vector<std::string>{"a.txt", "b.txt"}));
    EXPECT_EQ(GetItemNameUTF8(Catalog(w), spec, Record(w, spec)), "a.txt");
}

TEST_F(AttributeDialogs, AFolderIsRenamedAndGivenItsComment) {
    scanned->tree.Folder("Docs");
    scanned->tree.File("Docs/x", 1);
    WindowRef w = OpenScanned();
    const DataPtr spec = Entry(w, "Docs");
    AlertScript alerts({});
    // In the folder dialog item 17 is the comment, though the file dialog has the type there. The
    // comment is looked for below under the new name, so it must end up on the renamed folder.
    Attributes(w, spec, {Text(kName, "Papers"), Text(17, "kept for taxes"), Click(kOK)});
    EXPECT_TRUE(alerts.shown().empty());
    EXPECT_EQ(FolderEntries(scanned->tree.root()), std::vector<std::string>{"Papers"});
    EXPECT_EQ(FolderEntries(Path("Papers")), std::vector<std::string>{"x"});
    EXPECT_EQ(CommentOf(Path("Papers")), "kept for taxes");
    EXPECT_EQ(GetItemNameUTF8(Catalog(w), spec, Record(w, spec)), "Papers");
}

// Leaving the field is what pads the type: Tab moves on to item 19, and the two letters gain two
// spaces, in the field and in adEntry. Cancel then drops adEntry, so neither the record nor the
// file has the new type.
TEST_F(AttributeDialogs, ATypeIsPaddedWhenTheFocusLeavesItAndCancelKeepsTheRecord) {
    scanned->tree.File("a.txt", 2);
    WindowRef w = OpenScanned();
    const DataPtr spec = Entry(w, "a.txt");
    const uint32_t before = Record(w, spec).fileType;
    Attributes(w, spec,
               {Expect([](tb::DialogRef d) { tb::SelectDialogItemText(d, kType, 0, -1); }), ExpectSelected(kType),
                Text(kType, "ab"), Key(0xff09 /* Tab */), ExpectSelected(19), ExpectText(kType, "ab  "), Expect([](tb::DialogRef) {
                    EXPECT_EQ(uint32_t{adEntry.fileType}, tb::FourCC("ab  "));
                }),
                Click(kCancel)});
    EXPECT_EQ(uint32_t{Record(w, spec).fileType}, before);
    tb::FSRef ref;
    ASSERT_EQ(tb::FSPathMakeRef(Path("a.txt"), ref), tb::noErr);
    tb::FinderInfo finder;
    bool found = false;
    tb::ReadFinderInfo(ref, finder, found);
    EXPECT_FALSE(found) << "nothing written";
}

// ---- Disks ----

class DiskAttributes : public AttributeDialogs {
protected:
    // The scanned disk and two catalog-only disks, serials 1, 2 and 3.
    WindowRef OpenDisks() {
        // Alpha and Beta are built into the catalog with no folder behind them; the scan then adds
        // a third disk, whose serial is set by hand. With 1, 2 and 3 taken, the serial tests know
        // which numbers are free.
        CatalogBuilder b;
        b.AddDisk(Disk("Alpha", 2, {File("x", 1)}));
        b.AddDisk(Disk("Beta", 3, {File("y", 1)}));
        WindowRef w = OpenBuiltCatalog(b, dir / ("disks " + std::to_string(++documents) + ".qvc"));
        disk = scanned->ScanInto(Catalog(w));
        disk->serial = 1;
        Catalog(w)->rebuildPane1 = Catalog(w)->rebuildPane2 = 1;
        SetUpList(Catalog(w), w, true, true);
        RunLoopUntilIdle();
        return w;
    }
    VolumeHandle Named(WindowRef w, const std::string& name) {
        for (VolumeHandle v = Catalog(w)->volumeListHead; v; v = v->nextVolume) {
            const DataPtr root{v, kRootOffset};
            if (GetItemNameUTF8(Catalog(w), root, Record(w, root)) == name) return v;
        }
        ADD_FAILURE() << name;
        return nullptr;
    }
};

// The serial is checked before anything is carried out. Renaming this listed folder would raise
// alert 24, as a later test shows, so the empty alert script proves that the waiting name was not
// tried.
TEST_F(DiskAttributes, ASerialOfOtherThanDigitsBeepsAndKeepsTheDialog) {
    WindowRef w = OpenDisks();
    const DataPtr root{disk, kRootOffset};
    const std::string realName = GetItemNameUTF8(Catalog(w), root, Record(w, root));
    const uint32_t beeps = tb::SysBeepCount();
    AlertScript alerts({});
    // The new real name waits behind the bad serial: nothing is renamed.
    Attributes(w, root, {Text(kRealName, "Renamed"), Text(kSerial, "7x"), Click(kOK),
                         Expect([&](tb::DialogRef) { EXPECT_EQ(tb::SysBeepCount(), beeps + 1); }),
                         ExpectSelected(kSerial), Click(kCancel)});
    EXPECT_TRUE(alerts.shown().empty()) << "no rename was tried";
    EXPECT_EQ(uint32_t{disk->serial}, 1u);
    EXPECT_EQ(GetItemNameUTF8(Catalog(w), root, Record(w, root)), realName);
}

TEST_F(DiskAttributes, AnotherDisksSerialAsksFirst) {
    struct Case {
        int16_t answer;
        uint32_t mine, theirs;
    };
    // Answer 1 takes the serial: the scanned disk goes from 1 to 3, and Beta gets the 1 just given
    // up, as 2 is Alpha's. Answer 2 leaves both as they were, 1 and 3.
    for (const Case& c : {Case{1, 3, 1}, Case{2, 1, 3}}) {
        SCOPED_TRACE(c.answer);
        scanned = std::make_unique<ScannedTree>();
        WindowRef w = OpenDisks();
        const DataPtr root{disk, kRootOffset};
        AlertScript alerts(57, {c.answer});
        std::vector<DialogAction> actions{Text(kSerial, "3"), Click(kOK)};
        // After answer 2 the dialog is still open and must be cancelled; after answer 1 it has
        // closed, and a further click would have no dialog to go to.
        if (c.answer == 2) actions.push_back(Click(kCancel));
        Attributes(w, root, actions);
        EXPECT_EQ(alerts.shown(), std::vector<int16_t>{57});
        EXPECT_EQ(uint32_t{disk->serial}, c.mine);
        // Beta gives up 3 for the lowest number no disk uses.
        EXPECT_EQ(uint32_t{Named(w, "Beta")->serial}, c.theirs);
        EXPECT_EQ(uint32_t{Named(w, "Alpha")->serial}, 2u);
        CloseAllWindowsForTests();
    }
}

// The real name is handled before the user name, and its failure ends the run. Alert 24 reports
// it, and the user name typed in the same run is not stored either.
TEST_F(DiskAttributes, AListedFolderHasNoRealNameToChange) {
    WindowRef w = OpenDisks();
    const DataPtr root{disk, kRootOffset};
    const std::string realName = GetItemNameUTF8(Catalog(w), root, Record(w, root));
    AlertScript alerts(24, {1});
    Attributes(w, root, {Text(kRealName, "BACKUP"), Text(kUserName, "Backups"), Click(kOK)});
    EXPECT_EQ(alerts.shown(), std::vector<int16_t>{24});
    EXPECT_EQ(FolderEntries(scanned->dir.path()), std::vector<std::string>{"Disk"}) << "the folder keeps its name";
    tb::Str255 user;
    EXPECT_NE(GetUserVolumeName(Catalog(w), root, Record(w, root), user), tb::noErr) << "the run stopped at the name";
    EXPECT_EQ(GetItemNameUTF8(Catalog(w), root, Record(w, root)), realName);
}

// Alpha has no real folder, so both changes must succeed without one. Item 23 is the disk type
// popup here, though the same number is the lock box of the file dialog; the chosen item's number,
// 3, is itself the value stored.
TEST_F(DiskAttributes, UserNameAndDiskTypeAreTheCatalogsAlone) {
    WindowRef w = OpenDisks();
    const DataPtr root{Named(w, "Alpha"), kRootOffset};
    AlertScript alerts({});
    Attributes(w, root, {Text(kUserName, "Old photos"), Choose(23, 3), Click(kOK)});
    EXPECT_TRUE(alerts.shown().empty());
    tb::Str255 user;
    ASSERT_EQ(GetUserVolumeName(Catalog(w), root, Record(w, root), user), tb::noErr);
    EXPECT_EQ(tb::PStrToUTF8(user), "Old photos");
    EXPECT_EQ(uint32_t{Record(w, root).diskType}, 3u);
}

}  // namespace
