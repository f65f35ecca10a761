/*
 * Runs the text exports into a file in a temporary folder and compares that file byte for byte. A
 * small catalog of two disks is built in memory, the selection or the shown level is set on its
 * window record, and one export call writes the whole result. The cases cover catalog windows,
 * path lists and search reports, names outside Mac Roman, output of several megabytes, and a write
 * that fails halfway. The selection list and level stack hold plain pointers to objects owned by
 * the tests, so they have to be cleared before those objects or the catalog go away.
 */
#include "Sources/MoreInterface/utilization_export.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Sources/Drawing/display.h"
#include "Sources/Interface/selection.h"
#include "Sources/Palvek/filing_prefs.h"
#include "Sources/Reports/reportWindow.h"
#include "Sources/Windows/windows.h"
#include "Toolbox/FinderInfo.h"
#include "tests/support/CatalogBuilder.h"
#include "tests/support/TempDir.h"
#include "tests/support/UnicodeNames.h"

using namespace qvtest;

namespace {

// Binary mode keeps tabs and line ends as written. A file that cannot be opened also reads as an
// empty string, so an expected "" does not by itself prove that the file exists.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class ExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        CatalogWindowInfo* c = b.info();
        // All column slots are emptied so that only Name is exported and the expected texts stay
        // short. The fourth value of a slot is the column kind plus one, the fifth the kind
        // itself.
        for (auto& column : c->columns) column = {};
        c->columns[0] = {1, 0, 0, kColumnName + 1, kColumnName, 80, {}};
        DiskSpec one{"One", 1, 1'000'000, 0, 0, 0, 0, 1, "", {}};
        one.items = {Folder("Closed", {File("inner", 1), Folder("Deep", {File("deeper", 1)})}), File("a\tb", 1)};
        v1 = b.AddDisk(one);
        v2 = b.AddDisk({"Two", 2, 1'000'000, 0, 0, 0, 0, 1, "", {File("z", 1)}});
        target = tb::FSRef{dir / "out.txt"};
    }
    void TearDown() override {
        // The entries belong to this fixture and a level may be a local of the test body, already
        // gone by now. Without this the catalog, destroyed after the entries, would be left with
        // dangling pointers.
        b.info()->selectionHead = b.info()->selectionTail = nullptr;
        b.info()->levelStack = nullptr;
    }
    void Select(VolumeHandle volume, const std::string& path) {
        entries.push_back(std::make_unique<SelectionEntry>());
        entries.back()->spec = FindItem(b.info(), volume, path);
        // Line numbers are simply 1, 2, 3 in the order of the calls, not the items' real lines in
        // the window, so items should be selected from top to bottom.
        entries.back()->line = int32_t(entries.size());
        InsertSelectionIntoList(b.info(), entries.back().get());
    }
    CatalogBuilder b;
    VolumeHandle v1 = nullptr, v2 = nullptr;
    TempDir dir;
    tb::FSRef target;
    std::vector<std::unique_ptr<SelectionEntry>> entries;
};

TEST_F(ExportTest, AllBelowTheLevelTakesClosedFoldersAndStopsAtTheLevelsEnd) {
    // With no level on the stack the export covers both disks, and it goes into folders that are
    // not expanded. The tab in "a\tb" is written as a blank, since a tab would start a new field.
    ASSERT_EQ(ExportTextToFile(b.info(), target, kExportAllBelowLevel, true, false, false), tb::noErr);
    EXPECT_EQ(ReadAll(target.path), "Name\nOne\nClosed\ninner\nDeep\ndeeper\na b\nTwo\nz\n");
    tb::FSCatalogInfo info;
    ASSERT_EQ(tb::FSGetCatalogInfo(target, info), tb::noErr);
    EXPECT_EQ(info.finderInfo.fdType, tb::FourCC("TEXT"));
    // A newly made file gets the creator from the preferences; the failed-write test below shows
    // that an existing file keeps its own.
    EXPECT_EQ(info.finderInfo.fdCreator, textCreator);

    // Inside the folder "Closed": its subtree, indented below the level, and
    // nothing of its next sibling.
    HierarchyLevel level;
    // The level sits at depth 1, so its children at depth 2 get no indentation and "deeper" at
    // depth 3 gets one unit. indentChars is a Pascal string: length 1, then the dot.
    level.spec = FindItem(b.info(), v1, "Closed");
    level.depth = 1;
    b.info()->levelStack = &level;
    indentChars[0] = 1;
    indentChars[1] = '.';
    ASSERT_EQ(ExportTextToFile(b.info(), target, kExportAllBelowLevel, false, true, false), tb::noErr);
    EXPECT_EQ(ReadAll(target.path), "inner\nDeep\n.deeper\n");
}

TEST_F(ExportTest, SelectionAndPathListWriteTheSelectedItems) {
    Select(v1, "Closed/inner");
    Select(v1, "Closed/Deep/deeper");
    Select(v2, "z");
    ASSERT_EQ(ExportTextToFile(b.info(), target, kExportSelection, false, false, false), tb::noErr);
    EXPECT_EQ(ReadAll(target.path), "inner\ndeeper\nz\n");
    ASSERT_EQ(ExportPathListToFile(b.info(), target), tb::noErr);
    EXPECT_EQ(ReadAll(target.path), "\nOne:Closed:inner\nOne:Closed:Deep:deeper\nTwo:z\n\n")
        << "a header and footer of one blank are empty lines";
}

TEST_F(ExportTest, NamesMacRomanCannotHoldAreExportedWholeAsUTF8) {
    CatalogBuilder photos;
    CatalogWindowInfo* c = photos.info();
    for (auto& column : c->columns) column = {};
    c->columns[0] = {1, 0, 0, kColumnName + 1, kColumnName, 80, {}};
    c->columns[1] = {1, 0, 0, kColumnPath + 1, kColumnPath, 80, {}};
    VolumeHandle v = ScanUnicodeNamesDisk(c, dir / "Photos");
    ASSERT_NE(v, nullptr);
    // Without a level the indentation equals the depth: none for the disk, one dot for folders,
    // two for the files inside them. Only the Name field is indented; the Path field stays plain.
    indentChars[0] = 1;
    indentChars[1] = '.';
    ASSERT_EQ(ExportTextToFile(c, target, kExportAllBelowLevel, false, true, false), tb::noErr);
    // The two folders come in the order of the folder listing (their Mac
    // Roman names are alike, their bytes are not).
    EXPECT_EQ(ReadAll(target.path), "Photos\tPhotos\n." + kPhotoFolderOld + "\tPhotos:" + kPhotoFolderOld + "\n.." +
                                        kKoreanFile + "\tPhotos:" + kPhotoFolderOld + ":" + kKoreanFile + "\n." +
                                        kPhotoFolder + "\tPhotos:" + kPhotoFolder + "\n.." + kGreekFile +
                                        "\tPhotos:" + kPhotoFolder + ":" + kGreekFile +
                                        "\n.plain.txt\tPhotos:plain.txt\n");
    // Select() works on the fixture's own catalog, so the entry for this second one is made by
    // hand.
    entries.push_back(std::make_unique<SelectionEntry>());
    entries.back()->spec = FindItem(c, v, kPhotoFolderOld + "/" + kKoreanFile);
    InsertSelectionIntoList(c, entries.back().get());
    ASSERT_EQ(ExportPathListToFile(c, target), tb::noErr);
    EXPECT_EQ(ReadAll(target.path), "\nPhotos:" + kPhotoFolderOld + ":" + kKoreanFile + "\n\n");
    // The local catalog is destroyed at the end of this body, before TearDown, which clears only
    // the fixture's catalog; its list has to be emptied here.
    c->selectionHead = c->selectionTail = nullptr;
}

TEST_F(ExportTest, ALargeExportEqualsTheSameLinesWrittenAtOnce) {
    std::vector<ItemSpec> files;
    std::string expected = "Big\n";
    // The names take 108,890 digits and 24,000 times 120 letters; with a line end each and the
    // disk's line that makes 3,012,894 bytes, which one small buffer could not hold.
    for (int i = 0; i < 24000; ++i) {
        std::string name = std::to_string(i) + std::string(120, 'x');
        expected += name + "\n";
        files.push_back(File(name, 1));
    }
    CatalogBuilder big;
    for (auto& column : big.info()->columns) column = {};
    big.info()->columns[0] = {1, 0, 0, kColumnName + 1, kColumnName, 80, {}};
    big.AddDisk({"Big", 3, 1'000'000, 0, 0, 0, 0, 1, "", files});
    ASSERT_EQ(ExportTextToFile(big.info(), target, kExportAllBelowLevel, false, false, false), tb::noErr);
    const std::string written = ReadAll(target.path);
    EXPECT_GT(written.size(), 2'900'000u);
    // Comparing inside EXPECT_TRUE keeps a failure from printing both strings of three megabytes.
    EXPECT_TRUE(written == expected);
}

TEST_F(ExportTest, AFailedWriteLeavesTheOldFileWholeAndNoNewFile) {
    {
        std::ofstream old(target.path);
        old << "old contents";
    }
    tb::FinderInfo info;
    info.fdType = tb::FourCC("TEXT");
    info.fdCreator = tb::FourCC("R*ch");
    ASSERT_EQ(tb::WriteFinderInfo(target, info), tb::noErr);

    std::vector<ItemSpec> files;
    // These lines come to about 2.1 million bytes, far above the limit of 100,000 set below, so
    // the export has to fail partway through.
    for (int i = 0; i < 20000; ++i) files.push_back(File(std::to_string(i) + std::string(100, 'y'), 1));
    b.AddDisk({"Big", 3, 1'000'000, 0, 0, 0, 0, 1, "", files});

    rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    // A write past RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default. Once ignored,
    // the write returns an error instead, and that is what the export must report.
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered; an unprivileged process could not raise the hard limit
    // again.
    small.rlim_cur = 100'000;
    setrlimit(RLIMIT_FSIZE, &small);
    const tb::OSErr err = ExportTextToFile(b.info(), target, kExportAllBelowLevel, false, false, false);
    // The limit is lifted before the signal handling is restored, so the default action is never
    // in force under the small limit. Both are back before the first expectation can fail.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_NE(err, tb::noErr);
    EXPECT_EQ(ReadAll(target.path), "old contents");
    size_t files_in_folder = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        // Names starting with "._" are the usual companion files for Finder information and do not
        // count as exports.
        if (entry.path().filename().string().rfind("._", 0) != 0) ++files_in_folder;
    }
    EXPECT_EQ(files_in_folder, 1u) << "the half-written file is gone";

    // A successful export over it keeps its type and creator.
    ASSERT_EQ(ExportTextToFile(b.info(), target, kExportSelection, false, false, false), tb::noErr);
    EXPECT_EQ(ReadAll(target.path), "");
    tb::FSCatalogInfo after;
    ASSERT_EQ(tb::FSGetCatalogInfo(target, after), tb::noErr);
    EXPECT_EQ(after.finderInfo.fdCreator, tb::FourCC("R*ch"));
}

}  // namespace

namespace {

// A report's rows written in their order: all of them with the report's
// titles first, or the selected ones, and the path list of the selection.
TEST_F(ExportTest, AReportWritesItsRowsInRowOrderInItsSevenFields) {
    // The rows run against catalog order, disk Two before disk One, so a sorted result would show.
    // The second value of a ReportItem marks the row as selected, and selectedCount has to agree
    // with those marks.
    ReportWindowInfo r;
    r.windowType = searchReportType;
    r.sourceInfo = b.info();
    const DataPtr rows[] = {FindItem(b.info(), v2, "z"), FindItem(b.info(), v1, "Closed/inner")};
    r.reportItems = tb::NewHandleClear(sizeof rows / sizeof rows[0] * sizeof(ReportItem));
    r.itemCount = 2;
    RItems(&r)[0] = ReportItem{rows[0], 0};
    RItems(&r)[1] = ReportItem{rows[1], 1};
    r.selectedCount = 1;
    ASSERT_EQ(ExportReportTextToFile(&r, target, kExportShownRows, true, true), tb::noErr);
    const std::string all = ReadAll(target.path);
    // The fixture shows only the Name column, yet all seven titles appear: a report does not use
    // the catalog window's columns.
    EXPECT_EQ(all.substr(0, all.find('\n')), "Name\tSize\tKind\tCreated\tModified\tSerial\tPath");
    EXPECT_NE(all.find("\nz\t1 byte"), std::string::npos) << all;  // exact: in bytes
    EXPECT_NE(all.find("\t2\tTwo:z\n"), std::string::npos) << all;
    EXPECT_LT(all.find("Two:z"), all.find("One:Closed:inner"));
    ASSERT_EQ(ExportReportTextToFile(&r, target, kExportSelection, false, false), tb::noErr);
    const std::string selected = ReadAll(target.path);
    EXPECT_EQ(selected.substr(0, 6), "inner\t");
    // Without titles the one selected row is the whole file, hence a single line end.
    EXPECT_EQ(std::count(selected.begin(), selected.end(), '\n'), 1);
    ASSERT_EQ(ExportReportPathListToFile(&r, target), tb::noErr);
    EXPECT_EQ(ReadAll(target.path), "\nOne:Closed:inner\n\n");
    // The test allocated the row handle, so it also frees it.
    tb::DisposeHandle(r.reportItems);
}

}  // namespace
