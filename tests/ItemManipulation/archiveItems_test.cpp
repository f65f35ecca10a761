// The archive side of item operations: the copy check of entries inside
// archives and of archives themselves, over a catalog built in memory with
// archives of several kinds; expanding archived entries into real folders
// from Zip archives made with python's zipfile and a classic StuffIt archive
// through unar, entries that would write outside the destination, names that
// differ only in case or after 31 characters; and the archive work no kind
// allows here.
#include "Sources/ItemManipulation/archiveItems.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "Sources/Dialogs/dialogs.h"
#include "Sources/Drawing/display_levels.h"
#include "Sources/MoreInterface/operationStatus.h"
#include "Sources/Scanning/archiveScanner.h"
#include "tests/support/AppHarness.h"
#include "tests/support/ArchiveWriter.h"
#include "tests/support/CatalogBuilder.h"
#include "tests/support/ListedVolumes.h"
#include "tests/support/TempDir.h"

using namespace qvtest;
namespace fs = std::filesystem;

namespace {

// In the catalog an archive is a folder with a kind set, and its entries are ordinary children.
// Tests can therefore walk into it like any folder.
ItemSpec Archive(std::string name, uint16_t kind, std::vector<ItemSpec> children) {
    ItemSpec spec = Folder(std::move(name), std::move(children));
    spec.archiveType = kind;
    return spec;
}

TEST(ArchiveCopyCheck, RefusesCompactProAndNamesTheInnermostArchive) {
    CatalogBuilder catalog;
    DiskSpec disk;
    disk.name = "Disk";
    // The children cover the outcomes of the check: a plain folder, a refused archive, an archive
    // holding another one, and a kind that is treated as a plain folder.
    disk.items = {Folder("Plain", {File("p", 1)}), Archive("old.cpt", 4, {File("c", 1)}),
                  Archive("pack.zip", 9, {Folder("Inner", {File("z", 1)}), Archive("nested.sit", 2, {File("n", 1)})}),
                  Archive("odd", 1, {File("o", 1)})};
    VolumeHandle v = catalog.AddDisk(disk);
    CatalogWindowInfo* c = catalog.info();
    RecountShownLines(c);  // an empty list knows of no archives

    struct Case {
        const char* path;
        // Asks about the item as a holder of entries rather than as something to copy: old.cpt is
        // refused when this is true and allowed when it is false.
        bool checkItself;
        bool allowed;
        // With checkItself on, an archive counts as being inside itself, so pack.zip expects true
        // here.
        bool inArchive;
        const char* archive;  // the entry archiveSpec names
    };
    // An item in no archive gets itself back as the archive, as Plain/p does. An entry in nested
    // archives gets the nearest one, so n gives nested.sit and not pack.zip.
    const Case cases[] = {
        {"Plain/p", false, true, false, "Plain/p"},
        {"Plain", true, true, false, "Plain"},
        {"old.cpt/c", false, false, false, "old.cpt"},
        {"old.cpt", true, false, false, "old.cpt"},
        {"old.cpt", false, true, false, "old.cpt"},          // as a file to copy, the archive itself is fine
        {"pack.zip/Inner/z", false, true, true, "pack.zip"},
        {"pack.zip/Inner", true, true, true, "pack.zip"},
        {"pack.zip", true, true, true, "pack.zip"},          // expand-only, but it passes the check
        {"pack.zip/nested.sit/n", false, true, true, "pack.zip/nested.sit"},
        {"odd", true, true, false, "odd"},                   // a kind nothing works on: a plain folder
        {"", true, true, false, ""},                         // the disk's root
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.path);
        const DataPtr entry = FindItem(c, v, k.path);
        // A path missing from the catalog ends the test here, before its record is read.
        ASSERT_NE(entry.volume, nullptr);
        FileDirInfo record;
        GetFileData(entry, record, c->scratchRefNum);
        // Starts as the opposite of the expected answer, so a call that never sets it fails the
        // check below.
        bool inArchive = !k.inArchive;
        DataPtr archive;
        EXPECT_EQ(ACIArchiveCopyCheck(c, entry, record, k.checkItself, inArchive, archive), k.allowed);
        // After a refusal the two results are not compared, so the table's last two columns count
        // only for allowed cases.
        if (!k.allowed) continue;
        EXPECT_EQ(inArchive, k.inArchive);
        EXPECT_TRUE(DataEqual(archive, FindItem(c, v, k.archive)));
    }
}

TEST(ArchiveCopyCheck, ArchiveWorkIsRefusedWithTheArchivesName) {
    CatalogBuilder catalog;
    DiskSpec disk;
    disk.name = "Disk";
    disk.items = {Archive("pack.zip", 9, {File("z", 1)})};
    VolumeHandle v = catalog.AddDisk(disk);
    // Must stand before the call: it answers alert 42 with 1 and keeps the text that is searched
    // for the archive's name.
    AlertScript alerts(42, {1});
    EXPECT_EQ(ACIRefuseArchiveWork(catalog.info(), FindItem(catalog.info(), v, "pack.zip")), kArchiveKindRefusedErr);
    EXPECT_EQ(alerts.count(42), 1);
    EXPECT_NE(alerts.text(42).find("pack.zip"), std::string::npos) << alerts.text(42);
}


// ---------------------------------------------------------------------------
// Expansion


std::string ReadAll(const fs::path& p) {
    // Binary mode brings the bytes back unchanged. A file that cannot be opened gives an empty
    // string, so compare with contents that are not empty if a missing file is to be noticed.
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs a python script that writes the Zip at `path` with zipfile (`z`).
void MakeZip(const fs::path& dir, const std::string& path, const std::string& body) {
    // The script stays behind in `dir`, so a listing of that folder includes it. The Zip is opened
    // with 'w', which replaces one already at `path`.
    const fs::path script = dir / "make_zip.py";
    // The stream is a temporary that closes at the end of this statement, so the whole script is
    // on disk before python reads it.
    std::ofstream(script) << "import zipfile, sys\n"
                          << "z = zipfile.ZipFile(sys.argv[1], 'w')\n"
                          << body << "z.close()\n";
    // Single quotes let the shell take paths with spaces as one word, which means the paths
    // themselves must hold no single quote.
    const std::string command = "python3 '" + script.string() + "' '" + path + "'";
    // A failing ASSERT leaves only this helper; the calling test or SetUp goes on.
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// The child of `parent` named `name` that is a folder exactly when `folder`.
DataPtr Child(CatalogWindowInfo* c, const DataPtr& parent, const std::string& name, bool folder) {
    // Follows the chain of siblings from firstChild until an offset of 0 ends it. The kind is part
    // of the match because a catalog here can hold a file and a folder of the same name, such as
    // l. A null volume in the result means that nothing fitted.
    FileDirInfo p;
    GetFileData(parent, p, c->scratchRefNum);
    for (uint32_t at = p.firstChild; at != 0;) {
        DataPtr ptr{parent.volume, at};
        FileDirInfo r;
        GetFileData(ptr, r, c->scratchRefNum);
        if (GetItemNameUTF8(c, ptr, r) == name && bool(r.flags & kFDContainer) == folder) return ptr;
        at = r.nextSibling;
    }
    return DataPtr{nullptr, 0};
}

// Expands one entry through the four steps, as the copy and drop callers do.
tb::OSErr Expand(CatalogWindowInfo* c, const fs::path& destination, const DataPtr& item, const DataPtr& archive,
                 const fs::path& archiveFile) {
    tb::FSRef dest, file;
    EXPECT_EQ(tb::FSPathMakeRef(destination.string(), dest), tb::noErr);
    EXPECT_EQ(tb::FSPathMakeRef(archiveFile.string(), file), tb::noErr);
    tb::OSErr err = ACIDoCopyFromArchive(c, dest, item, archive, file, kACIStepStart);
    // Adding and working each run only if the step before gave noErr, so the first error is the
    // one returned.
    if (err == tb::noErr) err = ACIDoCopyFromArchive(c, dest, item, archive, file, kACIStepAddItem);
    if (err == tb::noErr) err = ACIDoCopyFromArchive(c, dest, item, archive, file, kACIStepWork);
    // Runs after a failure as well, to finish what the start step began. Its own result is dropped
    // so that it cannot hide the earlier error.
    ACIDoCopyFromArchive(c, dest, item, archive, file, kACIStepEnd);
    return err;
}

// Lists files and folders at every depth relative to `dir`, sorted because the directory order is
// not fixed. symlink_status looks at a link itself and not at its target, so a link l would appear
// as "l@".
std::vector<std::string> Listing(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        names.push_back(fs::relative(e.path(), dir).string() + (fs::is_symlink(e.symlink_status()) ? "@" : ""));
    std::sort(names.begin(), names.end());
    return names;
}

// An empty list gives an empty string, which is how the cases below write a destination that
// received nothing.
std::string Joined(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& n : names) out += (out.empty() ? "" : " ") + n;
    return out;
}

// The two names share their first 46 characters, so a comparison cut off at 31 would take one for
// the other.
const std::string kLongOne = "A name well beyond thirty-one characters, the first";
const std::string kLongTwo = "A name well beyond thirty-one characters, the second";

// Sets a real Zip beside a catalog that describes it. The catalog is written by hand and not
// scanned from the file, so an entry changed in one has to be changed in the other too.
class ZipExpansion : public ::testing::Test {
protected:
    void SetUp() override {
        zipPath_ = (fs::path(temp_.path()) / "pack.zip").string();
        // The entry l is stored as a symbolic link: system 3 is Unix, the upper 16 bits of
        // external_attr hold the mode, 0o120000 marks a link, and the content is its target.
        // 'l/passwd' uses the same name as a folder.
        MakeZip(fs::path(temp_.path()), zipPath_,
                "i = zipfile.ZipInfo('docs/readme.txt', (2021, 3, 4, 5, 6, 8))\n"
                "z.writestr(i, b'hello, world\\n' * 100, zipfile.ZIP_DEFLATED)\n"
                "z.writestr('__MACOSX/docs/._readme.txt', b'sidecar bytes')\n"
                "z.writestr('a.txt', b'lower')\n"
                "z.writestr('A.TXT', b'UPPER CASE')\n"
                "z.writestr('../x', b'escaped')\n"
                "z.writestr('/abs', b'absolute')\n"
                "l = zipfile.ZipInfo('l')\n"
                "l.create_system = 3\n"
                "l.external_attr = 0o120777 << 16\n"
                "z.writestr(l, '/etc')\n"
                "z.writestr('l/passwd', b'not the real one')\n"
                "z.writestr('" + kLongOne + "', b'one')\n"
                "z.writestr('" + kLongTwo + "', b'two')\n");
        DiskSpec disk;
        disk.name = "Disk";
        // The sizes are the lengths of the contents written above: 13 bytes 100 times make 1300
        // for readme.txt. The leading slash of '/abs' is gone from its catalogued name, '..' is a
        // folder like others, and the __MACOSX sidecar has no entry of its own.
        disk.items = {Archive("pack.zip", kZipArchiveType,
                              {Folder("docs", {File("readme.txt", 1300)}), File("a.txt", 5), File("A.TXT", 10),
                               Folder("..", {File("x", 7)}), File("abs", 8), File("l", 4),
                               Folder("l", {File("passwd", 16)}), File(kLongOne, 3), File(kLongTwo, 3)})};
        volume_ = catalog_.AddDisk(disk);
        archive_ = FindItem(catalog_.info(), volume_, "pack.zip");
        // Lies in the same temporary folder as the Zip, so something written one level too high
        // shows up in a listing of that folder.
        destination_ = fs::path(temp_.path()) / "Destination";
        fs::create_directory(destination_);
    }

    CatalogWindowInfo* c() { return catalog_.info(); }

    TempDir temp_;
    CatalogBuilder catalog_;
    VolumeHandle volume_ = nullptr;
    DataPtr archive_;
    std::string zipPath_;
    fs::path destination_;
};

TEST_F(ZipExpansion, EntriesAreExpandedWholeAndNothingLeavesTheDestination) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, bool>> path;  // names below the archive, folder or not
        tb::OSErr result;
        const char* listing;     // the destination afterwards
        int alert41;
    };
    // A chosen file lands directly in the destination without its parent folders, while a chosen
    // folder keeps its name and contents. The sidecar stored under __MACOSX comes out next to its
    // file. A refused entry raises alert 41 once and leaves the destination empty.
    const Case cases[] = {
        {"a file with its sidecar", {{"docs", true}, {"readme.txt", false}}, tb::noErr, "._readme.txt readme.txt", 0},
        {"a folder", {{"docs", true}}, tb::noErr, "docs docs/._readme.txt docs/readme.txt", 0},
        {"lower case of two", {{"a.txt", false}}, tb::noErr, "a.txt", 0},
        {"upper case of two", {{"A.TXT", false}}, tb::noErr, "A.TXT", 0},
        {"second long name", {{kLongTwo, false}}, tb::noErr, kLongTwo.c_str(), 0},
        {"an entry under ..", {{"..", true}, {"x", false}}, tb::kArchiveUnsafeEntry, "", 1},
        {"an absolute entry", {{"abs", false}}, tb::kArchiveUnsafeEntry, "", 1},
        {"a link", {{"l", false}}, tb::kArchiveUnsafeEntry, "", 1},
        {"a file beside a link's name", {{"l", true}, {"passwd", false}}, tb::noErr, "passwd", 0},
    };
    // Taken while the destination is empty. In the folder case three entries are expanded, so the
    // later listing must be longer by exactly three.
    const std::vector<std::string> around = Listing(fs::path(temp_.path()));
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Each case needs an empty destination, because an item left from the case before would be
        // refused as a duplicate if its name came up again.
        fs::remove_all(destination_);
        fs::create_directory(destination_);
        DataPtr item = archive_;
        // Goes down one name at a time with the kind given, which tells the folder l from the link
        // l.
        for (const auto& [name, folder] : k.path) item = Child(c(), item, name, folder);
        ASSERT_NE(item.volume, nullptr);
        // Made anew for each case, so the count starts from zero.
        AlertScript alerts(41, {1});
        EXPECT_EQ(Expand(c(), destination_, item, archive_, zipPath_), k.result);
        EXPECT_EQ(alerts.count(41), k.alert41);
        EXPECT_EQ(Joined(Listing(destination_)), k.listing);
        // Nothing beside the destination, no private folder left in it.
        EXPECT_EQ(Listing(fs::path(temp_.path())).size(), around.size() + Listing(destination_).size());
        // The place '../x' would reach if its path were followed from the destination.
        EXPECT_FALSE(fs::exists(fs::path(temp_.path()) / "x"));
    }
}

TEST_F(ZipExpansion, ContentsSizesAndDatesAreTheArchives) {
    const DataPtr docs = Child(c(), archive_, "docs", true);
    ASSERT_EQ(Expand(c(), destination_, docs, archive_, zipPath_), tb::noErr);
    std::string expected;
    for (int i = 0; i < 100; ++i) expected += "hello, world\n";
    EXPECT_EQ(ReadAll(destination_ / "docs" / "readme.txt"), expected);
    EXPECT_EQ(ReadAll(destination_ / "docs" / "._readme.txt"), "sidecar bytes");
    struct tm when = {};
    // tm counts years from 1900 and months from 0, so 2021 becomes 121 and March becomes 2. The
    // seconds are even because a Zip stores them in steps of two.
    when.tm_year = 2021 - 1900, when.tm_mon = 2, when.tm_mday = 4, when.tm_hour = 5, when.tm_min = 6, when.tm_sec = 8;
    // The Zip's time carries no time zone, so the expected one is built as local time, and -1
    // leaves daylight saving to mktime.
    when.tm_isdst = -1;
    struct stat st;
    ASSERT_EQ(stat((destination_ / "docs" / "readme.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime, mktime(&when));
    EXPECT_EQ(st.st_mode & 07000, 0u);  // no set-id bits, whatever the archive says

    const DataPtr upper = Child(c(), archive_, "A.TXT", false);
    ASSERT_EQ(Expand(c(), destination_, upper, archive_, zipPath_), tb::noErr);
    EXPECT_EQ(ReadAll(destination_ / "A.TXT"), "UPPER CASE");
    // Holds only on a disk that tells upper from lower case; elsewhere the A.TXT just written
    // would answer to this name.
    EXPECT_FALSE(fs::exists(destination_ / "a.txt"));
}

TEST_F(ZipExpansion, AnExistingItemIsNeverOverwritten) {
    // The text differs from the archive's "lower", so a replaced file would show in its contents.
    std::ofstream(destination_ / "a.txt") << "mine";
    AlertScript alerts(41, {1});
    EXPECT_EQ(Expand(c(), destination_, Child(c(), archive_, "a.txt", false), archive_, zipPath_), tb::dupFNErr);
    EXPECT_EQ(alerts.count(41), 1);
    EXPECT_EQ(ReadAll(destination_ / "a.txt"), "mine");
    // The refusal must leave neither a copy under another name nor a working folder behind.
    EXPECT_EQ(Joined(Listing(destination_)), "a.txt");
}

TEST_F(ZipExpansion, AnEntryTheArchiveNoLongerHoldsIsNotFound) {
    // Writes a different Zip to the same path while the catalog keeps its old entries, as when an
    // archive changes after it was catalogued.
    MakeZip(fs::path(temp_.path()), zipPath_, "z.writestr('other.txt', b'x')\n");
    AlertScript alerts(35, {1});
    // Only the failure is checked here, not which error it is; the alert number tells the cause.
    EXPECT_NE(Expand(c(), destination_, Child(c(), archive_, "a.txt", false), archive_, zipPath_), tb::noErr);
    EXPECT_EQ(alerts.count(35), 1);
    EXPECT_TRUE(Listing(destination_).empty());
}

TEST_F(ZipExpansion, NamesMatchWholeExactFirstThenIgnoringCaseAndByKind) {
    tb::ArchiveEngine* engine = nullptr;
    tb::ArchiveRef* archive = nullptr;
    tb::ArchiveObject* root = nullptr;
    tb::FSRef file;
    ASSERT_EQ(tb::FSPathMakeRef(zipPath_, file), tb::noErr);
    // Opens the real Zip once for all the lookups below. Engine, archive and root belong together
    // and are given back by a single call at the end.
    ASSERT_EQ(ACIOpenArchiveAndGetRoot(file, false, engine, archive, root), tb::noErr);
    DiskSpec disk;
    disk.name = "Other";
    // These names differ from the Zip's in case or kind: the Zip holds the folder docs, while here
    // DOCS is a folder and docs a file. Looking them up in the Zip opened above shows which
    // differences are forgiven.
    disk.items = {Archive("pack.zip", kZipArchiveType,
                          {File("a.TXT"), Folder("a.txt"), Folder("DOCS"), File("docs"), File(kLongOne)})};
    const VolumeHandle other = catalog_.AddDisk(disk);
    const DataPtr otherArchive = FindItem(c(), other, "pack.zip");
    struct Case {
        const char* entry;
        bool folder;
        tb::OSErr result;
        const char* found;
    };
    // A difference in case is forgiven but a difference in kind is not: the folder DOCS finds
    // docs, while the file docs finds nothing.
    const Case cases[] = {
        {"a.TXT", false, tb::noErr, "a.txt"},            // no exact match: the first ignoring case
        {"a.txt", true, tb::kArchiveNoMoreObjects, ""},  // only files of that name
        {"DOCS", true, tb::noErr, "docs"},
        {"docs", false, tb::kArchiveNoMoreObjects, ""},
        {kLongOne.c_str(), false, tb::noErr, kLongOne.c_str()},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.entry);
        const DataPtr item = Child(c(), otherArchive, k.entry, k.folder);
        ASSERT_NE(item.volume, nullptr);
        FileDirInfo record;
        GetFileData(item, record, c()->scratchRefNum);
        // Must start as null, since after a failed lookup that is how the loop knows there is no
        // name to read and nothing to release.
        tb::ArchiveObject* object = nullptr;
        EXPECT_EQ(ACIFindArchiveObjectInArchive(c(), root, otherArchive, item, record, object), k.result);
        if (!object) continue;
        tb::ArchiveStringRef name;
        EXPECT_EQ(tb::AcquireArchiveObjectStringProperty(object, "name", name), tb::noErr);
        EXPECT_EQ(name.text, k.found);
        // An object that was found is a reference the caller has to give back; one that was kept
        // would show in the count at the end of the test.
        tb::ReleaseArchiveObject(object);
    }
    // The exact name wins over an earlier one that differs in case.
    const DataPtr lower = Child(c(), archive_, "a.txt", false);
    FileDirInfo record;
    GetFileData(lower, record, c()->scratchRefNum);
    tb::ArchiveObject* object = nullptr;
    // Searches the given folder's objects directly, whereas the lookup above starts from the root
    // and is told which archive the item belongs to.
    ASSERT_EQ(ACIFindArchiveObjectInDir(root, c(), lower, record, object), tb::noErr);
    tb::ArchiveStringRef name;
    tb::AcquireArchiveObjectStringProperty(object, "name", name);
    EXPECT_EQ(name.text, "a.txt");
    tb::ReleaseArchiveObject(object);
    ACICloseArchiveAndReleaseRoot(engine, archive, root);
    // Every object found, and the engine, archive and root, must have been given back by now.
    EXPECT_EQ(tb::ArchiveEngineLiveReferences(), 0u);
}

TEST_F(ZipExpansion, StopEndsTheExpansionWithoutAnAlert) {
    // Stop pressed in the window of the work the expansion is part of.
    StartStatusBox(reinterpret_cast<const unsigned char*>("\4Copy"), reinterpret_cast<const unsigned char*>("\0"),
                   true, true, 10, true);
    // Set before the expansion starts, so the first place that looks at the flag already finds the
    // work stopped.
    longOperationAborted = true;
    AlertScript alerts(41, {1});
    const tb::OSErr err = Expand(c(), destination_, Child(c(), archive_, "docs", true), archive_, zipPath_);
    EXPECT_TRUE(statBoxInUse);  // that work's window is left to it
    // The flag and the status window are global, so they are cleared before the test ends and
    // cannot carry over into later ones.
    ResetLongOperation();
    EXPECT_EQ(err, tb::kArchiveExpansionStopped);
    // Stopping is the user's own choice and not a failure to report, so alert 41 stays away,
    // although the call still returns an error of its own.
    EXPECT_EQ(alerts.count(41), 0);
    EXPECT_TRUE(Listing(destination_).empty());
}

TEST_F(ZipExpansion, WritingIntoArchivesIsRefusedWithAlert42) {
    const DataPtr item = Child(c(), archive_, "a.txt", false);
    FileDirInfo record;
    GetFileData(item, record, c()->scratchRefNum);
    tb::FSRef file;
    tb::FSPathMakeRef(zipPath_, file);
    const uint16_t label = 0x8000;
    Str255 name;
    struct Case {
        const char* what;
        // Holds the call back until the loop has an AlertScript in place, so that each refusal is
        // counted separately.
        std::function<tb::OSErr()> run;
    };
    const Case cases[] = {
        {"compress into", [&] { return ACIDoCopyToArchive(c(), nullptr, archive_, archive_, item, kACIStepStart); }},
        {"set a label",
         [&] {
             return ACISetStuffItArchiveItemAttributes(c(), nullptr, archive_, item, record, nullptr, nullptr, nullptr,
                                                       nullptr, nullptr, nullptr, nullptr, &label);
         }},
        {"new folder", [&] { return ACICreateNewEmptyFolderInArchive(c(), file, archive_, archive_, record, name); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        AlertScript alerts(42, {1});
        EXPECT_EQ(k.run(), kArchiveKindRefusedErr);
        EXPECT_EQ(alerts.count(42), 1);
    }
    // A Zip begins with these two letters, so the file is still there and still starts like a Zip
    // after the three refusals.
    EXPECT_EQ(ReadAll(zipPath_).substr(0, 2), "PK");
}

// Entries of a catalogued real folder: their archive's file is found on the
// disk, and an archive inside another archive is refused.
TEST(ArchivedEntries, EachEntryIsExpandedFromItsArchiveOnTheDisk) {
    TempDir dir;
    const fs::path disk = fs::path(dir.path()) / "Work";
    fs::create_directories(disk / "Zips");
    // inner.zip holds just two letters and is no real archive. That is enough, because its entry
    // is refused before anything would have to open it.
    MakeZip(dir.path(), (disk / "Zips" / "pack.zip").string(),
            "z.writestr('one.txt', b'1')\n"
            "z.writestr('sub/two.txt', b'22')\n"
            "z.writestr('inner.zip', b'PK')\n");
    const fs::path destination = fs::path(dir.path()) / "Out";
    fs::create_directory(destination);
    ListedVolumes volumes;
    // Lists the folder as a volume. The catalog below repeats its names, Work, Zips and pack.zip,
    // so an entry there has a matching archive file on the disk.
    volumes.Add(disk.string());
    CatalogBuilder catalog;
    DiskSpec spec;
    spec.name = "Work";
    spec.items = {Folder("Zips", {Archive("pack.zip", kZipArchiveType,
                                          {File("one.txt", 1), Folder("sub", {File("two.txt", 2)}),
                                           Archive("inner.zip", kZipArchiveType, {File("deep", 1)})})})};
    const VolumeHandle v = catalog.AddDisk(spec);
    CatalogWindowInfo* c = catalog.info();
    RecountShownLines(c);  // an empty list knows of no archives
    tb::FSRef out;
    ASSERT_EQ(tb::FSPathMakeRef(destination.string(), out), tb::noErr);

    // One call takes a file and a folder from the same archive. Unlike Expand, it is not told
    // where the archive's file is and has to find it from the entries.
    EXPECT_EQ(ACIExpandArchivedEntries(c, nullptr,
                                       {FindItem(c, v, "Zips/pack.zip/one.txt"), FindItem(c, v, "Zips/pack.zip/sub")},
                                       out),
              tb::noErr);
    EXPECT_EQ(Joined(Listing(destination)), "one.txt sub sub/two.txt");
    EXPECT_EQ(ReadAll(destination / "sub" / "two.txt"), "22");

    AlertScript alerts(34, {1});
    // deep lies in inner.zip, which is itself only an entry of pack.zip and has no file of its own
    // on the disk, hence the file-not-found error.
    EXPECT_EQ(ACIExpandArchivedEntries(c, nullptr, {FindItem(c, v, "Zips/pack.zip/inner.zip/deep")}, out),
              tb::fnfErr);
    EXPECT_EQ(alerts.count(34), 1);
    // The refused call must leave the results of the first one as they were.
    EXPECT_EQ(Joined(Listing(destination)), "one.txt sub sub/two.txt");
}

// ---------------------------------------------------------------------------
// StuffIt through unar

class StuffItExpansion : public ::testing::Test {
protected:
    void SetUp() override {
        // Both tools are needed, lsar to open the archive and unar to expand it. A skip in SetUp
        // also keeps the test body from running.
        if (std::system("command -v unar >/dev/null 2>&1") != 0 || std::system("command -v lsar >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "unar is not installed";
        ArchiveEntrySpec first, second;
        first.name = "Read Me";
        first.dataLength = first.storedData = 120;
        second.name = "Second file";
        second.type = tb::FourCC("PICT");
        second.creator = tb::FourCC("ttxt");
        // The two lengths, 120 and 333, differ, so the size of the expanded file tells which entry
        // it came from.
        second.dataLength = second.storedData = 333;
        const Bytes image = StuffItImage({first, second}, false).bytes;
        sitPath_ = (fs::path(temp_.path()) / "classic.sit").string();
        std::ofstream(sitPath_, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), image.size());
        DiskSpec disk;
        disk.name = "Disk";
        // Names and sizes repeat those of the image written above. The kind given here is the one
        // whose expansion goes through unar.
        disk.items = {Archive("classic.sit", kStuffItXArchiveType, {File("Read Me", 120), File("Second file", 333)})};
        volume_ = catalog_.AddDisk(disk);
        archive_ = FindItem(catalog_.info(), volume_, "classic.sit");
        destination_ = fs::path(temp_.path()) / "Destination";
        fs::create_directory(destination_);
    }

    TempDir temp_;
    CatalogBuilder catalog_;
    VolumeHandle volume_ = nullptr;
    DataPtr archive_;
    std::string sitPath_;
    fs::path destination_;
};

TEST_F(StuffItExpansion, AFileIsExpandedByUnar) {
    const DataPtr item = FindItem(catalog_.info(), volume_, "classic.sit/Second file");
    ASSERT_EQ(Expand(catalog_.info(), destination_, item, archive_, sitPath_), tb::noErr);
    // Just the chosen entry comes out; Read Me, in the same archive, must not appear.
    EXPECT_EQ(Joined(Listing(destination_)), "Second file");
    EXPECT_EQ(fs::file_size(destination_ / "Second file"), 333u);
}

TEST_F(StuffItExpansion, WithoutUnarTheKindIsRefused) {
    // lsar alone on PATH: the archive opens, but nothing can expand it.
    const fs::path bin = fs::path(temp_.path()) / "bin";
    fs::create_directory(bin);
    char* lsar = nullptr;
    // Asks the shell for the full path of lsar, which the link below needs, and strips the newline
    // from the answer. This has to happen while PATH is still the usual one.
    const std::string found = [&] {
        FILE* p = popen("command -v lsar", "r");
        char line[4096] = {};
        if (p && fgets(line, sizeof line, p)) lsar = line;
        if (p) pclose(p);
        std::string s = lsar ? lsar : "";
        while (!s.empty() && s.back() == '\n') s.pop_back();
        return s;
    }();
    fs::create_symlink(found, bin / "lsar");
    // Copied into a string before setenv, because the pointer getenv returns may not outlive the
    // change.
    const std::string savedPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    // From here on, commands are looked up only in bin, where lsar can be found and unar cannot.
    setenv("PATH", bin.c_str(), 1);
    AlertScript alerts(42, {1});
    const DataPtr item = FindItem(catalog_.info(), volume_, "classic.sit/Second file");
    const tb::OSErr err = Expand(catalog_.info(), destination_, item, archive_, sitPath_);
    // Put back before the results are checked. An ASSERT between the two setenv calls could leave
    // the test early and pass the short PATH on to later tests.
    setenv("PATH", savedPath.c_str(), 1);
    EXPECT_EQ(err, kArchiveKindRefusedErr);
    EXPECT_EQ(alerts.count(42), 1);
    EXPECT_TRUE(Listing(destination_).empty());
}

}  // namespace
