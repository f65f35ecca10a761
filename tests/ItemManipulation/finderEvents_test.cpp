// Finding the real item of a catalog entry on the mounted volumes, and the
// requests handed to the desktop for the items found.
#include "Sources/ItemManipulation/finderEvents.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <optional>
#include <set>

#include "Sources/Dialogs/dialogs.h"
#include "Sources/Drawing/display_levels.h"
#include "Sources/Interface/selection.h"
#include "Sources/Palvek/filing_prefs.h"
#include "Sources/Palvek/palvek.h"
#include "Sources/Palvek/utilities.h"
#include "Toolbox/Finder.h"
#include "Toolbox/Navigation.h"
#include "Toolbox/Processes.h"
#include "Toolbox/Text.h"
#include "tests/support/CatalogBuilder.h"
#include "tests/support/LaunchRecorder.h"
#include "tests/support/ListedVolumes.h"
#include "tests/support/SessionBus.h"
#include "tests/support/TempDir.h"
#include "tests/support/TreeBuilder.h"

namespace {

// The creation date the catalog stores for a mounted volume.
uint32_t VolumeDate(tb::FSVolumeRefNum v) {
    // Read through the same volume call and conversion to seconds, so that a disk made with this
    // date matches the mounted volume exactly.
    tb::FSVolumeInfo info;
    EXPECT_EQ(tb::FSGetVolumeInfo(v, info), tb::noErr);
    return UUTCDateTimeToSecs(info.createDate);
}

// The find-a-volume dialog, should it come up: `act` stands in for the user;
// without one it is a failure and the dialog is cancelled.
class FindDiskHook {
public:
    explicit FindDiskHook(std::function<void()> act = nullptr) {
        // The hook runs when the dialog comes up and must answer it. It holds a pointer to this
        // object, so it is taken out again in the destructor.
        tb::NavSetShownHookForTests([this, act] {
            ++shown;
            if (act) return act();
            ADD_FAILURE() << "the find-a-volume dialog came up";
            tb::NavTestRespond(false);
        });
    }
    ~FindDiskHook() { tb::NavSetShownHookForTests(nullptr); }
    int shown = 0;
};

void Select(CatalogWindowInfo* info, const std::vector<DataPtr>& entries) {
    int32_t row = 1;
    for (const DataPtr& e : entries) {
        // A failed check leaves this function but not the test that called it, which goes on with
        // the entries selected so far.
        ASSERT_NE(e.volume, nullptr);
        FileDirInfo record;
        GetFileData(e, record, info->scratchRefNum);
        AddASelection(info, nullptr, e, record, row++, true, 0, false);
    }
}

class RealItems : public ::testing::Test {
protected:
    void SetUp() override {
        qvtest::TreeBuilder tree(dir / "Music");
        tree.Folder("");
        tree.File("Albums/Blue/track.mp3", 5);
        // The decoy has the same folders but not the track, and it is listed first. A search that
        // took the first volume with fitting folders would end here.
        qvtest::TreeBuilder decoy(dir / "Other");
        decoy.Folder("");
        decoy.File("Albums/Blue/other.mp3", 5);
        decoyRef = volumes.Add(dir / "Other");
        musicRef = volumes.Add(dir / "Music");
        qvtest::DiskSpec spec;
        spec.name = "Music";
        spec.serial = 1;
        spec.created = 1;  // no mounted volume has this date
        // The names differ from the real ones in case, so they can be found only by a comparison
        // that ignores it.
        spec.items = {qvtest::Folder("albums", {qvtest::Folder("BLUE", {qvtest::File("Track.MP3", 5)})})};
        volume = catalog.AddDisk(spec);
    }
    qvtest::TempDir dir;
    qvtest::ListedVolumes volumes;
    qvtest::CatalogBuilder catalog;
    tb::FSVolumeRefNum musicRef = 0, decoyRef = 0;
    VolumeHandle volume = nullptr;
};

TEST_F(RealItems, AnEntryIsFoundDownItsFoldersIgnoringCase) {
    DataPtr track = qvtest::FindItem(catalog.info(), volume, "albums/BLUE/Track.MP3");
    ASSERT_NE(track.volume, nullptr);
    tb::FSRef spec;
    // No mounted volume has the disk's date; one has its name.
    uint8_t cancelAll = 0;
    // A result of 1 means found. The volume is chosen by its name, since its date fits none.
    EXPECT_EQ(GetFSpec(catalog.info(), nullptr, volume, track.offset, spec, cancelAll), 1);
    EXPECT_EQ(spec.path, dir / "Music/Albums/Blue/track.mp3");
    // Emptied so that the path checked next cannot be left over from the first search.
    spec = tb::FSRef{};
    EXPECT_TRUE(MakeSpecForFile(catalog.info(), track, nullptr, spec, musicRef));
    EXPECT_EQ(spec.path, dir / "Music/Albums/Blue/track.mp3");
    // The search is tied to the volume given: both folders exist on the decoy, but the file does
    // not.
    EXPECT_FALSE(MakeSpecForFile(catalog.info(), track, nullptr, spec, decoyRef));
}

TEST_F(RealItems, TheVolumeAliasFindsTheDiskFirst) {
    std::vector<uint8_t> alias;
    ASSERT_EQ(tb::FSNewVolumeAlias(musicRef, alias), tb::noErr);
    // The alias is stored as extra data of the disk's root entry, under the catalog's own number
    // for aliases.
    qvtest::PutItemExtData(catalog.info(), DataPtr{volume, kRootOffset}, catalog.info()->aliasExtID, alias.data(),
                           uint16_t(alias.size()));
    tb::FSRef spec;
    uint8_t cancelAll = 0;
    EXPECT_EQ(GetFSpec(catalog.info(), nullptr, volume, kRootOffset, spec, cancelAll), 1);
    EXPECT_EQ(spec.path, dir / "Music");
    EXPECT_EQ(spec.volume, musicRef);
}

// Same-named items of both kinds side by side, names Mac Roman cannot hold,
// items renamed since the scan.
TEST(Resolution, ExactNamesFirstAndKindsMustAgree) {
    qvtest::TempDir dir;
    qvtest::TreeBuilder tree(dir / "Disk");
    tree.Folder("");
    tree.File("notes", 3);
    tree.File("Notes/inside.txt", 1);
    tree.File("report-final.txt", 1);
    tree.File("\xE6\x97\xA5\xE6\x9C\xAC.txt", 1);  // a name of CJK characters
    tree.File("Kept/\xE6\x97\xA5\xE6\x9C\xAC.txt", 1);
    qvtest::ListedVolumes volumes;
    const tb::FSVolumeRefNum disk = volumes.Add(tree.root());
    qvtest::CatalogBuilder catalog;
    // The catalog deliberately disagrees with the disk: it has a folder in two spellings, a file
    // under its former name, and names whose characters were replaced by '?'.
    VolumeHandle v = catalog.AddDisk(
        {"Disk", 1, 1000000, 0, 1, 0, 0, 1, "",
         {qvtest::File("notes", 3), qvtest::Folder("Notes", {}), qvtest::Folder("NOTES", {qvtest::File("inside.txt", 1)}),
          qvtest::File("report.txt", 1), qvtest::File("??.txt", 1),
          qvtest::Folder("Kept", {qvtest::File("??.txt", 1)})}});
    // The scan kept this one's whole name, which Mac Roman cannot hold.
    const DataPtr kept = qvtest::FindItem(catalog.info(), v, "Kept/??.txt");
    ASSERT_NE(kept.volume, nullptr);
    FileDirInfo keptRecord;
    GetFileData(kept, keptRecord, catalog.info()->scratchRefNum);
    SetUnicodeName(catalog.info(), kept, keptRecord, "\xE6\x97\xA5\xE6\x9C\xAC.txt");
    // The name was set with a local copy of the record, which has to be written back before a
    // search can see the change.
    PutFileData(kept, keptRecord, catalog.info()->scratchRefNum);
    struct Case {
        const char* entry;
        const char* real;  // null: not found
    };
    const Case cases[] = {
        {"notes", "notes"},                    // the file, not the folder listed first
        {"Notes", "Notes"},                    // the folder
        {"NOTES/inside.txt", "Notes/inside.txt"},  // a folder found ignoring case
        {"report.txt", nullptr},               // renamed on disk since the scan
        {"??.txt", nullptr},                   // never the file whose name lost characters to '?'
        {"Kept/??.txt", "Kept/\xE6\x97\xA5\xE6\x9C\xAC.txt"},  // by the whole name kept
    };
    // Folder by folder, and from listings kept for a whole command.
    for (bool kept : {false, true}) {
        // The listings last as long as this object, so it exists in the second round alone; both
        // rounds must give the same answers.
        std::optional<ResolutionScope> listings;
        if (kept) listings.emplace();
        for (const Case& c : cases) {
            const DataPtr entry = qvtest::FindItem(catalog.info(), v, c.entry);
            ASSERT_NE(entry.volume, nullptr) << c.entry;
            tb::FSRef spec;
            const bool found = SearchForSpecForFile(catalog.info(), v, entry.offset, spec);
            EXPECT_EQ(found, c.real != nullptr) << c.entry << " kept " << kept;
            if (found && c.real) {
                EXPECT_EQ(spec.path, tree.Path(c.real)) << c.entry;
                EXPECT_EQ(spec.volume, disk) << c.entry;
            }
        }
    }
    // Where the catalog keeps the whole name, that name finds the file.
    tb::FSRef root, spec;
    ASSERT_EQ(tb::FSPathMakeRef(tree.root(), root), tb::noErr);
    const unsigned char lossy[] = "\x06??.txt";
    const std::string whole = "\xE6\x97\xA5\xE6\x9C\xAC.txt";
    EXPECT_TRUE(FindChildForEntry(root, lossy, &whole, false, spec));
    EXPECT_EQ(spec.path, tree.Path(whole));
    // The same name with the folder flag set: the file exists, but its kind does not agree.
    EXPECT_FALSE(FindChildForEntry(root, lossy, &whole, true, spec));  // a folder entry wants a folder
}

TEST(Resolution, VolumesByCreationDateExactNameOrAlias) {
    qvtest::TempDir dir;
    // Makes three volume roots with the same file inside, so the path found tells which volume was
    // chosen.
    for (const char* root : {"a/Same", "b/Same", "New Name"}) {
        qvtest::TreeBuilder tree(dir.path());
        tree.File(std::string(root) + "/item.txt", 1);
    }
    // Volumes made in the same second share a creation date: the renamed one
    // is mounted alone first.
    qvtest::ListedVolumes volumes;
    const tb::FSVolumeRefNum renamed = volumes.Add(dir / "New Name");
    qvtest::CatalogBuilder catalog;
    // item.txt is the one entry on the disk, which is why kFirstItemOffset can stand for it in
    // every search below.
    auto disk = [&](const char* name, uint32_t created) {
        return catalog.AddDisk({name, 1, 1000000, 0, created, 0, 0, 1, "", {qvtest::File("item.txt", 1)}});
    };

    // Renamed since the scan: found by the creation date.
    VolumeHandle old = disk("Old Name", VolumeDate(renamed));
    tb::FSRef spec;
    uint8_t cancelAll = 0;
    EXPECT_EQ(GetFSpec(catalog.info(), nullptr, old, kFirstItemOffset, spec, cancelAll), 1);
    EXPECT_EQ(spec.path, dir / "New Name/item.txt");

    // Two volumes of one name: the alias names the second.
    volumes.Remove(dir / "New Name");
    volumes.Add(dir / "a/Same");
    const tb::FSVolumeRefNum second = volumes.Add(dir / "b/Same");
    // The date fits no volume and the name fits two, which leaves the decision to the alias.
    VolumeHandle same = disk("Same", 1);
    std::vector<uint8_t> alias;
    ASSERT_EQ(tb::FSNewVolumeAlias(second, alias), tb::noErr);
    qvtest::PutItemExtData(catalog.info(), DataPtr{same, kRootOffset}, catalog.info()->aliasExtID, alias.data(),
                           uint16_t(alias.size()));
    EXPECT_EQ(GetFSpec(catalog.info(), nullptr, same, kFirstItemOffset, spec, cancelAll), 1);
    EXPECT_EQ(spec.path, dir / "b/Same/item.txt");

    // A name that differs in case names no mounted volume: the user is asked,
    // and cancels.
    volumes.Add(dir / "New Name");
    VolumeHandle lower = disk("new name", 1);
    // Answers the dialog with a refusal. GetFSpec then returns 0 and sets cancelAll, which tells a
    // caller working through several entries to stop.
    FindDiskHook hook([] { tb::NavTestRespond(false); });
    EXPECT_EQ(GetFSpec(catalog.info(), nullptr, lower, kFirstItemOffset, spec, cancelAll), 0);
    EXPECT_EQ(hook.shown, 1);
    EXPECT_EQ(cancelAll, 1);
}

TEST(Resolution, InvisibleItemsAndTheVolumesOwnFolders) {
    qvtest::TempDir dir;
    qvtest::TreeBuilder tree(dir / "Vol");
    tree.Folder("");
    tree.File("shown.txt", 1);
    const std::string hidden = tree.File("hidden.txt", 1);
    tree.Folder(".Trash-" + std::to_string(getuid()));
    tree.Folder("Plain");
    // hidden.txt differs from shown.txt in this flag alone. The Trash folder gets no flag and has
    // to be recognised by its name.
    if (!tree.SetFinderInfo("hidden.txt", {0, 0, 0x4000})) GTEST_SKIP() << "no extended attributes here";
    qvtest::ListedVolumes volumes;
    const tb::FSVolumeRefNum v = volumes.Add(tree.root());
    struct Case {
        std::string path;
        bool invisible;
    };
    const Case cases[] = {{"shown.txt", false}, {"hidden.txt", true},
                          {".Trash-" + std::to_string(getuid()), true}, {"Plain", false}};
    for (const Case& c : cases) {
        tb::FSRef ref;
        ASSERT_EQ(tb::FSPathMakeRef(tree.Path(c.path), ref), tb::noErr);
        // The reference is tied to the listed volume, whose root decides whether a folder is one
        // of the volume's own.
        ref.volume = v;
        EXPECT_EQ(IsFileInvisible(ref), c.invisible) << c.path;
    }
}

// ---- Requests handed to the desktop ----

class FinderRequests : public qvtest::PrivateSessionBus {
protected:
    void SetUp() override {
        PrivateSessionBus::SetUp();
        // A skip in the base class returns from its own SetUp only, so it has to be checked for
        // here before the recorder is started.
        if (IsSkipped()) return;
        ASSERT_TRUE(tb::StartFileManagerRecorderForTests());
        savedScriptable = gHasScriptableFinder;
        gHasScriptableFinder = true;
    }
    void TearDown() override {
        gHasScriptableFinder = savedScriptable;
        PrivateSessionBus::TearDown();
    }
    // A disk of the real folder `name` (made from `files`), in the catalog and mounted.
    VolumeHandle AddDisk(const std::string& name, const std::vector<qvtest::ItemSpec>& items,
                         const std::vector<std::string>& files) {
        qvtest::TreeBuilder tree(dir / name);
        tree.Folder("");
        for (const std::string& f : files) {
            // A trailing slash asks for a folder. The names must not be empty, since the last
            // character is read.
            if (f.back() == '/') tree.Folder(f.substr(0, f.size() - 1));
            else tree.File(f, 1);
        }
        volumes.Add(tree.root());
        // The disk gets a date that is not meant to match, so it is found by having the same name
        // as the folder.
        VolumeHandle v = catalog.AddDisk({name, 1, 1000000, 0, 1, 0, 0, 1, "", items});
        RecountShownLines(catalog.info());
        return v;
    }
    DataPtr Item(VolumeHandle v, const std::string& path) { return qvtest::FindItem(catalog.info(), v, path); }
    std::string URI(const std::string& rel) { return tb::FileURIForPath(dir / rel); }
    std::string Path(const std::string& rel) { return dir / rel; }

    qvtest::TempDir dir;
    qvtest::ListedVolumes volumes;
    qvtest::CatalogBuilder catalog;
    bool savedScriptable = false;
};

TEST_F(FinderRequests, OpenHandsEveryItemToItsApplicationAndRunsNothing) {
    qvtest::LaunchRecorder recorder;
    if (!recorder.ready()) GTEST_SKIP() << "the XDG folders are not the test run's own";
    // "tool" is in the catalog but not among the files made here; it is written below as an
    // executable script.
    VolumeHandle v = AddDisk("Docs", {qvtest::File("a.txt"), qvtest::File("b.txt"), qvtest::File("tool")},
                             {"a.txt", "b.txt"});
    // A program that would leave a marker if it were ever run.
    const std::string marker = dir / "ran";
    std::ofstream(dir / "Docs/tool") << "#!/bin/sh\ntouch '" << marker << "'\n";
    chmod((dir / "Docs/tool").c_str(), 0755);
    Select(catalog.info(), {Item(v, "a.txt"), Item(v, "b.txt"), Item(v, "tool")});

    DoFinderLaunch(HeaderOf(catalog.info()), nullptr);
    // The launch happens in another process, so the test waits for its record instead of reading
    // it at once.
    const auto launches = recorder.WaitForLaunches(1);
    ASSERT_EQ(launches.size(), 1u);
    // One launch receives all three files. They are compared as sets because their order does not
    // matter.
    EXPECT_EQ(std::set<std::string>(launches[0].begin(), launches[0].end()),
              (std::set<std::string>{Path("Docs/a.txt"), Path("Docs/b.txt"), Path("Docs/tool")}));
    EXPECT_NE(access(marker.c_str(), F_OK), 0) << "the program was run";
}

TEST_F(FinderRequests, AnArchivedEntryOpensItsArchive) {
    qvtest::LaunchRecorder recorder;
    if (!recorder.ready()) GTEST_SKIP() << "the XDG folders are not the test run's own";
    qvtest::ItemSpec zip = qvtest::Folder("bundle.zip", {qvtest::File("inner.txt", 1)});
    zip.archiveType = 9;
    VolumeHandle v = AddDisk("Arch", {zip}, {});
    // These four bytes and 18 zeros are the 22-byte end record that makes up an empty zip file.
    // The inner file need not be in it, because the archive itself is what gets opened.
    std::ofstream(dir / "Arch/bundle.zip") << "PK\x05\x06" << std::string(18, '\0');
    Select(catalog.info(), {Item(v, "bundle.zip/inner.txt")});

    DoFinderLaunch(HeaderOf(catalog.info()), nullptr);
    const auto launches = recorder.WaitForLaunches(1);
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0], std::vector<std::string>{Path("Arch/bundle.zip")});
}

TEST_F(FinderRequests, InvisibleItemsAreAskedAboutOnceAndLeftOut) {
    VolumeHandle v = AddDisk("Vis", {qvtest::File("one"), qvtest::File("two"), qvtest::File("shown")},
                             {"one", "two", "shown"});
    qvtest::TreeBuilder tree(dir / "Vis");
    if (!tree.SetFinderInfo("one", {0, 0, 0x4000}) || !tree.SetFinderInfo("two", {0, 0, 0x4000}))
        GTEST_SKIP() << "no extended attributes here";
    Select(catalog.info(), {Item(v, "one"), Item(v, "two"), Item(v, "shown")});
    // Two of the three items are invisible, but the answer to the first question must hold for the
    // second as well.
    int asked = 0;
    SetAlertAnswerer([&](const AlertRequest& r) {
        EXPECT_EQ(r.number, 77);
        ++asked;
        return int16_t(1);  // go on without it
    });
    DoFinderShow(HeaderOf(catalog.info()), nullptr);
    EXPECT_EQ(asked, 1);
    const auto calls = tb::RecordedFileManagerCallsForTests();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].method, "ShowItems");
    // The request goes out with what is left once both invisible items are dropped.
    EXPECT_EQ(calls[0].uris, std::vector<std::string>{URI("Vis/shown")});
}

TEST_F(FinderRequests, ShowOpensTheOtherFoldersThenSelectsBesideTheLastSelected) {
    VolumeHandle v = AddDisk("Two",
                             {qvtest::Folder("A", {qvtest::File("a1"), qvtest::File("a2")}),
                              qvtest::Folder("B", {qvtest::File("b1")})},
                             {"A/a1", "A/a2", "B/b1"});
    // a2 is selected last, so folder A is the one whose items get selected. B, which holds the
    // other entry, is just opened, and that request comes first so that A is dealt with last.
    Select(catalog.info(), {Item(v, "A/a1"), Item(v, "B/b1"), Item(v, "A/a2")});
    DoFinderShow(HeaderOf(catalog.info()), nullptr);
    const auto calls = tb::RecordedFileManagerCallsForTests();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].method, "ShowFolders");
    EXPECT_EQ(calls[0].uris, std::vector<std::string>{URI("Two/B")});
    EXPECT_EQ(calls[1].method, "ShowItems");
    EXPECT_EQ(calls[1].uris, (std::vector<std::string>{URI("Two/A/a1"), URI("Two/A/a2")}));
}

// The disk of the first entry is not mounted; the user picks a volume that
// lacks it and answers alert 68.
TEST_F(FinderRequests, AlertSixtyEightSkipsTheEntryOrCancelsEverything) {
    VolumeHandle here = AddDisk("Here", {qvtest::File("notes")}, {"notes"});
    VolumeHandle gone = catalog.AddDisk({"Gone", 7, 1000000, 0, 1, 0, 0, 1, "", {qvtest::File("x.txt")}});
    // The entry that cannot be found comes first, so the result shows whether the command goes on
    // to the second.
    Select(catalog.info(), {Item(gone, "x.txt"), Item(here, "notes")});
    struct Case {
        int16_t button;
        std::vector<std::string> shown;  // the items of the one ShowItems, none when nothing is sent
        bool sent;
    };
    // Button 3 leaves out the missing entry and still shows "notes"; button 2 gives up the whole
    // command, so no request is sent.
    const Case cases[] = {{3, {URI("Here/notes")}, true}, {2, {}, false}};
    for (const Case& c : cases) {
        // Started anew for each case, so that the request of the first is not counted in the
        // second, which expects none.
        tb::StartFileManagerRecorderForTests();
        FindDiskHook hook([] {
            // The volume picked is mounted but has no x.txt, which is what leads to alert 68.
            EXPECT_TRUE(tb::NavTestSelectVolumes({"Here"}));
            tb::NavTestRespond(true);
        });
        int alerts = 0;
        SetAlertAnswerer([&](const AlertRequest& r) {
            EXPECT_EQ(r.number, 68);
            ++alerts;
            return c.button;
        });
        DoFinderShow(HeaderOf(catalog.info()), nullptr);
        // The dialog is not brought up again after the alert, and each case asks once.
        EXPECT_EQ(hook.shown, 1) << c.button;
        EXPECT_EQ(alerts, 1) << c.button;
        const auto calls = tb::RecordedFileManagerCallsForTests();
        ASSERT_EQ(calls.size(), c.sent ? 1u : 0u) << c.button;
        if (c.sent) {
            EXPECT_EQ(calls[0].uris, c.shown);
        }
    }
}

TEST_F(FinderRequests, WithNoFileManagerShowingAnswersProcessNotFound) {
    // SetUp started the recorder, which plays the file manager on the private bus. With it stopped
    // nobody answers there, and both requests must return an error instead of passing for done.
    tb::StopFileManagerRecorderForTests();
    tb::FSRef ref;
    ASSERT_EQ(tb::FSPathMakeRef(dir.path(), ref), tb::noErr);
    EXPECT_EQ(tb::FinderShowItems({ref}), tb::procNotFound);
    EXPECT_EQ(tb::FinderShowFolders({ref}), tb::procNotFound);
}

}  // namespace
