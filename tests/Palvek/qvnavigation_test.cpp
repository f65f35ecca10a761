// Tests of the file dialogs: their filters, and the real choosers driven as
// a user would under the virtual display.
#include "Sources/Palvek/qvnavigation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sys/stat.h>
#include <fstream>
#include <string>
#include <vector>

#include "Sources/DragAndDrop/dragAndDrop.h"
#include "Sources/Palvek/filing.h"
#include "Toolbox/FinderInfo.h"
#include "Toolbox/Navigation.h"
#include "tests/support/CatalogBuilder.h"
#include "tests/support/ListedVolumes.h"
#include "tests/support/TempDir.h"

namespace {

// Finder info is written only when a type or a flag is given, so a file made with neither can be
// recognised by its name alone. The creator is then kCatalogCreator, which the choose-file test
// below reads back.
tb::FSRef MakeFile(const std::string& path, OSType type = 0, uint16_t flags = 0) {
    std::ofstream(path) << "x";
    tb::FSRef ref;
    EXPECT_EQ(tb::FSPathMakeRef(path, ref), tb::noErr);
    if (type || flags) {
        tb::FinderInfo info;
        info.fdType = type;
        info.fdCreator = kCatalogCreator;
        info.fdFlags = flags;
        tb::WriteFinderInfo(ref, info);
    }
    return ref;
}

// The filter takes the catalog info along with the reference, so the info is read from disk first.
// This works for a folder as well as for a file.
bool Listed(const tb::FSRef& ref) {
    tb::FSCatalogInfo info;
    EXPECT_EQ(tb::FSGetCatalogInfo(ref, info), tb::noErr);
    return NavDoOpenFileFilterProc(ref, info);
}

// Runs `act` once the next dialog is up.
class DialogDriver {
public:
    // The hook is global, so one driver at a time can be in force, and destroying a driver clears
    // whichever hook is set. The clearing matters because the actions capture the test's locals by
    // reference and must not run after those are gone.
    explicit DialogDriver(std::function<void()> act) { tb::NavSetShownHookForTests(std::move(act)); }
    ~DialogDriver() { tb::NavSetShownHookForTests(nullptr); }
};

}  // namespace

TEST(OpenFilter, CatalogsByTypeOrByNameEnding) {
    qvtest::TempDir dir;
    struct Case { const char* name; OSType type; uint16_t flags; bool listed; };
    // The first two rows mark the boundary: one character before the ending is too few, two are
    // enough. The typed rows have no ending, so their type alone admits them, while the last has a
    // fitting name that the invisible flag overrules.
    const Case cases[] = {
        {"a.qvc", 0, 0, false},         // the ending with one character before it
        {"ab.qvc", 0, 0, true},
        {"AB.QVC", 0, 0, true},         // case does not matter
        {"notes.txt", 0, 0, false},
        {"old catalog", kOldCatalogFileType, 0, true},
        {"new catalog", kCatalogFileType, 0, true},
        {"hidden.qvc", 0, tb::kIsInvisible, false},
    };
    for (const Case& c : cases) EXPECT_EQ(Listed(MakeFile(dir / c.name, c.type, c.flags)), c.listed) << c.name;
    tb::FSRef folder;
    ASSERT_EQ(tb::FSPathMakeRef(dir.path(), folder), tb::noErr);
    EXPECT_TRUE(Listed(folder));
}

TEST(VolumesOnlyFilter, AdmitsTheRootsOfVolumesOnly) {
    qvtest::TempDir dir;
    qvtest::ListedVolumes volumes;
    // An ordinary folder counts as a volume root here because it is registered; the file inside it
    // lies on the same volume but is not its root.
    volumes.Add(dir.path());
    tb::FSRef root, file = MakeFile(dir / "file");
    ASSERT_EQ(tb::FSPathMakeRef(dir.path(), root), tb::noErr);
    tb::FSCatalogInfo info;
    ASSERT_EQ(tb::FSGetCatalogInfo(root, info), tb::noErr);
    EXPECT_TRUE(QVNShowVolumesOnlyFilterProc(root, info));
    ASSERT_EQ(tb::FSGetCatalogInfo(file, info), tb::noErr);
    EXPECT_FALSE(QVNShowVolumesOnlyFilterProc(file, info));
}

TEST(SaveCatalogDialog, FormatPopupAndCancel) {
    qvtest::TempDir dir;
    // Old format chosen, then the standard entry again: the current format.
    struct Case { std::vector<int> picks; bool oldFormat; OSType type; };
    // Control 0 is the format popup and its items count from 1. Picks {2, 1} go to the old format
    // and back, so oldFormat ends false; the empty list checks the setting the dialog starts with.
    const Case cases[] = {{{2, 1}, false, kCatalogFileType}, {{2}, true, kOldCatalogFileType}, {{}, false, kCatalogFileType}};
    for (const Case& c : cases) {
        DialogDriver driver([&] {
            for (int item : c.picks) tb::NavTestClickControl(0, item);
            tb::NavTestSetSaveName(dir.path(), "Saved.qvc");
            tb::NavTestRespond(true);
        });
        CatalogSaveReply reply;
        bool oldFormat = false;
        // The name is length-prefixed: 0x0C is 12, eight characters of "Untitled" plus four of
        // ".qvc".
        const unsigned char name[] = "\x0C" "Untitled.qvc";
        ASSERT_EQ(QVNDoSaveCatalog(name, reply, oldFormat), tb::noErr);
        ASSERT_TRUE(reply.validRecord);
        EXPECT_EQ(oldFormat, c.oldFormat);
        EXPECT_EQ(reply.fileType, c.type);
        EXPECT_EQ(reply.fileName, "Saved.qvc");
        EXPECT_EQ(reply.folder.path, dir.path());
        // Each pass gives the same name in the same folder, so this also checks that an accepted
        // dialog leaves no file behind.
        EXPECT_FALSE(reply.replacing);
    }
    DialogDriver driver([] { tb::NavTestRespond(false); });
    CatalogSaveReply reply;
    bool oldFormat = false;
    // Cancelling still returns noErr, so a caller has to look at validRecord to know whether there
    // is anything to save.
    EXPECT_EQ(QVNDoSaveCatalog(reinterpret_cast<const unsigned char*>("\x01" "x"), reply, oldFormat), tb::noErr);
    EXPECT_FALSE(reply.validRecord);
    // Both counts must be back at zero after three accepted dialogs and one cancelled, or dragging
    // would stay disabled.
    EXPECT_EQ(g_daDragActionsDisabled, 0);
    EXPECT_EQ(g_ddDragAndDropDisabled, 0);
}

TEST(ExportDialog, ControlsFollowAndSetTheExportOptions) {
    qvtest::TempDir dir;
    // Byte 0 is the header line, bytes 2 and 3 hold the scope as a 16-bit number in native order,
    // and byte 4 is the size format. The scope goes through memcpy because the array is plain
    // bytes.
    uint8_t options[6] = {1, 0, 0, 0, 0, 0};
    uint16_t scope = 2;
    std::memcpy(options + 2, &scope, 2);
    DialogDriver driver([&] {
        // The popup's item number is not the scope it stores: item 4 gives 1. The two clicks after
        // it toggle, taking byte 0 from 1 to 0 and byte 4 from 0 to 1.
        tb::NavTestClickControl(0, 4);  // all items: scope 1
        tb::NavTestClickControl(1);     // header line off
        tb::NavTestClickControl(3);     // size format on
        tb::NavTestSetSaveName(dir.path(), "list.txt");
        tb::NavTestRespond(true);
    });
    tb::FSRef folder;
    std::string name;
    // Accepting returns 1 here, not noErr as in the catalog save dialog.
    EXPECT_EQ(QVNDoSaveExportText(reinterpret_cast<const unsigned char*>("\x04" "list"), options, folder, name), 1);
    EXPECT_EQ(name, "list.txt");
    std::memcpy(&scope, options + 2, 2);
    EXPECT_EQ(scope, 1);
    EXPECT_EQ(options[0], 0);
    EXPECT_EQ(options[1], 0);
    EXPECT_EQ(options[4], 1);
}

TEST(ChooseFileDialog, GivesTheTypeAndCreatorOfTheFileChosen) {
    qvtest::TempDir dir;
    // The name lacks the catalog ending, so the result has to come from the Finder info that
    // MakeFile writes.
    std::string path = dir / "sample.cat";
    MakeFile(path, kCatalogFileType);
    DialogDriver driver([&] {
        tb::NavTestSelectFiles({path});
        tb::NavTestRespond(true);
    });
    OSType type = 0, creator = 0;
    ASSERT_EQ(QVNGetSigsFromFile(nullptr, 0, type, creator), tb::noErr);
    EXPECT_EQ(type, kCatalogFileType);
    EXPECT_EQ(creator, kCatalogCreator);
}

TEST(FindDiskDialog, ListsTheMountedVolumesAndTakesTheOneChosen) {
    // Folder b exists but is never registered as a volume, so the dialog must list one entry, not
    // two.
    qvtest::TempDir a, b;
    qvtest::ListedVolumes volumes;
    tb::FSVolumeRefNum va = volumes.Add(a.path());
    std::vector<std::string> listed;
    DialogDriver driver([&] {
        listed = tb::NavTestListedVolumes();
        tb::NavTestRespond(true);  // the first volume is selected
    });
    tb::FSVolumeRefNum chosen = 0;
    const unsigned char name[] = "\x04" "Gone";
    ASSERT_EQ(QVNDoFindDisk(nullptr, 0, name, 7, nullptr, 0, chosen), tb::noErr);
    EXPECT_EQ(chosen, va);
    ASSERT_EQ(listed.size(), 1u);
}

TEST(FindDiskDialog, ClosesItselfWhenTheWantedDiskIsMounted) {
    qvtest::CatalogBuilder catalog;
    VolumeHandle disk = catalog.AddDisk({"Wanted", 9, 1000000, 0, 0, 0, 0, 1, "", {qvtest::File("notes.txt", 1)}});
    // The first record after the root is one record size further on, and the disk's single file
    // occupies it.
    const uint32_t item = kRootOffset + kRecordSize;  // notes.txt
    qvtest::TempDir other, wanted;
    qvtest::ListedVolumes volumes;
    volumes.Add(other.path());
    // The mounted folder is a subfolder so that its last path component matches the catalogued
    // disk's name; its notes.txt matches the catalogued item passed to the dialog.
    const std::string root = wanted / "Wanted";
    ASSERT_EQ(mkdir(root.c_str(), 0755), 0);
    std::ofstream(root + "/notes.txt") << "n";
    tb::FSVolumeRefNum mounted = 0;
    // While the dialog is up the disk is mounted; the user does nothing.
    DialogDriver driver([&] { mounted = volumes.Add(root); });
    tb::FSVolumeRefNum found = 0;
    const unsigned char name[] = "\x06" "Wanted";
    ASSERT_EQ(QVNDoFindDisk(catalog.info(), 0, name, 9, disk, item, found), tb::noErr);
    // Both variables start at 0, so without this check the comparison below would also pass if the
    // hook never ran and nothing was found.
    EXPECT_NE(mounted, 0);
    EXPECT_EQ(found, mounted);
}
