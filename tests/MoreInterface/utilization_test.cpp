/*
 * Checks the Copy and Copy Path commands at two levels: the commands themselves, read back from
 * the desktop clipboard, and the collecting functions beneath them, read as plain text. Selected
 * items become lines of fields in the order of the shown columns, or full paths with colons. The
 * collected text ends every line with a carriage return, while the clipboard gets UTF-8 with line
 * feeds between the lines and none at the end. The separator and indentation settings are global,
 * so the fixture saves and restores them.
 */
#include "Sources/MoreInterface/utilization.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Sources/Interface/selection.h"
#include "Sources/MoreInterface/utilization_lines.h"
#include "Sources/Palvek/filing_prefs.h"
#include "Sources/Windows/windows.h"
#include "Toolbox/Dialogs.h"
#include "tests/support/CatalogBuilder.h"
#include "Sources/Reports/reportWindow.h"
#include "tests/support/ClipboardLock.h"
#include "tests/support/TempDir.h"
#include "tests/support/UnicodeNames.h"
#include "Sources/Palvek/utilities.h"
#include "Toolbox/Text.h"

using namespace qvtest;

namespace {

class CopyTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedCommas = exportUsingCommas;
        std::memcpy(savedIndent, indentChars, sizeof savedIndent);
    }
    void TearDown() override {
        exportUsingCommas = savedCommas;
        std::memcpy(indentChars, savedIndent, sizeof savedIndent);
    }
    // Shows the given columns, by kind, in this order.
    void ShowColumns(std::vector<int16_t> kinds) {
        // Unused slots are cleared first so that no default column gets into the expected text.
        // The list must not be longer than the number of slots.
        CatalogWindowInfo* c = b.info();
        for (auto& column : c->columns) column = {};
        for (size_t i = 0; i < kinds.size(); ++i)
            c->columns[i] = {1, 0, 0, int16_t(kinds[i] + 1), kinds[i], 80, {}};
    }
    void Select(VolumeHandle volume, const std::string& path) {
        entries.push_back(std::make_unique<SelectionEntry>());
        entries.back()->spec = FindItem(b.info(), volume, path);
        // A path that is not found ends this helper before the insertion, so the list gets no
        // entry without a volume.
        ASSERT_NE(entries.back()->spec.volume, nullptr) << path;
        entries.back()->line = int32_t(entries.size());
        InsertSelectionIntoList(b.info(), entries.back().get());
    }
    void TearDownSelection() {
        b.info()->selectionHead = b.info()->selectionTail = nullptr;
    }
    // The list holds plain pointers to the entries, and members are destroyed in reverse order,
    // entries before the catalog. Emptying the list here, before either goes, leaves the catalog
    // nothing dangling.
    ~CopyTest() override { TearDownSelection(); }

    // Being the first member, the lock is taken before the others are made and released after they
    // are gone.
    ClipboardLock clipboard;  // Copy puts text on the desktop clipboard
    CatalogBuilder b;
    std::vector<std::unique_ptr<SelectionEntry>> entries;
    uint8_t savedCommas = 0;
    tb::Str4 savedIndent = {};
};

TEST_F(CopyTest, CopyPutsTitlesThenOneLinePerItemOnTheDesktopClipboard) {
    // Byte 0x8E is é in Mac Roman; the clipboard text below has it as UTF-8.
    VolumeHandle v = b.AddDisk({"Disk", 7, 1'000'000, 0, 0, 0, 0, 1, "", {Folder("Folder", {File("Caf\x8E", 10), File("b.txt", 20)})}});
    ShowColumns({kColumnName, kColumnPath});
    Select(v, "Folder/Caf\x8E");
    Select(v, "Folder/b.txt");

    DoCopy(b.info(), true);
    EXPECT_EQ(tb::DialogTestClipboardText(), "Name\tPath\nCafé\tDisk:Folder:Café\nb.txt\tDisk:Folder:b.txt");

    DoCopy(b.info(), false);
    EXPECT_EQ(tb::DialogTestClipboardText(), "Café\tDisk:Folder:Café\nb.txt\tDisk:Folder:b.txt");

    DoCopyPath(b.info());
    EXPECT_EQ(tb::DialogTestClipboardText(), "Disk:Folder:Café\nDisk:Folder:b.txt");
}

TEST_F(CopyTest, NamesMacRomanCannotHoldAreCopiedWholeAsUTF8) {
    TempDir temp;
    VolumeHandle v = ScanUnicodeNamesDisk(b.info(), temp / "Photos");
    ASSERT_NE(v, nullptr);
    ShowColumns({kColumnName, kColumnPath});
    Select(v, kPhotoFolder + "/" + kGreekFile);
    Select(v, kPhotoFolderOld + "/" + kKoreanFile);
    // A selected folder gives one line of its own, without its contents and without a colon at the
    // end of its path.
    Select(v, kPhotoFolderOld);
    const std::string greekPath = "Photos:" + kPhotoFolder + ":" + kGreekFile;
    const std::string koreanPath = "Photos:" + kPhotoFolderOld + ":" + kKoreanFile;
    DoCopy(b.info(), false);
    EXPECT_EQ(tb::DialogTestClipboardText(), kGreekFile + "\t" + greekPath + "\n" + kKoreanFile + "\t" + koreanPath +
                                                 "\n" + kPhotoFolderOld + "\tPhotos:" + kPhotoFolderOld);
    DoCopyPath(b.info());
    EXPECT_EQ(tb::DialogTestClipboardText(), greekPath + "\n" + koreanPath + "\nPhotos:" + kPhotoFolderOld);

    // A name of 255 characters of three bytes each comes whole; the Path
    // column cuts at 255 characters, not bytes.
    std::string longName;
    // Alternates the first two characters of the folder name, three bytes each, giving 255
    // characters in 765 bytes.
    for (int i = 0; i < 255; ++i) longName += kPhotoFolder.substr(3 * (i % 2), 3);
    VolumeHandle w = b.AddDisk({"E", 8, 1'000'000, 0, 0, 0, 0, 1, "", {NamedUTF8(File("", 1), longName)}});
    // The list is emptied before the entries it points to are freed; the other order would leave
    // it with dangling pointers for the next Select.
    TearDownSelection();
    entries.clear();
    Select(w, longName);
    std::string text;
    ASSERT_TRUE(CollectCopyText(b.info(), false, text));
    Str255 ellipsis;
    UGetLocalizedPString("character string ellipsis", ellipsis);
    // The disk name and colon make the path 257 characters, two over the limit. It is cut to 255
    // less the length of the ellipsis, which is then appended, while the Name field keeps all 255.
    const std::string path = "E:" + longName;
    EXPECT_EQ(text, longName + "\t" + path.substr(0, tb::UTF8PrefixBytes(path, 255 - ellipsis[0])) +
                        tb::PStrToUTF8(ellipsis) + "\r");
}

TEST_F(CopyTest, SeparatorsAndLineEndsInsideAFieldBecomeBlanks) {
    VolumeHandle v = b.AddDisk({"Disk", 7, 1'000'000, 0, 0, 0, 0, 1, "", {File("a\tb,c\rd", 1)}});
    ShowColumns({kColumnName, kColumnLocked, kColumnPath});
    Select(v, "a\tb,c\rd");
    std::string text;
    ASSERT_TRUE(CollectCopyText(b.info(), false, text));
    // With tabs as separators the tab and the carriage return in the name become blanks and the
    // comma stays. The file is not locked, so the middle field is empty but keeps its separator.
    EXPECT_EQ(text, "a b,c d\t\tDisk:a b,c d\r");
    exportUsingCommas = 1;
    ASSERT_TRUE(CollectCopyText(b.info(), true, text));
    // Now the comma is the separator and turns into a blank inside the fields as well.
    EXPECT_EQ(text, "Name,Locked,Path\ra b c d,,Disk:a b c d\r");
    ASSERT_TRUE(CollectPathText(b.info(), text));
    // A path line has a single field, so its comma stays even while commas are the chosen
    // separator.
    EXPECT_EQ(text, "Disk:a b,c d\r");
}

TEST_F(CopyTest, LongestLinesAndPathsComeWhole) {
    const std::string folder(100, 'f'), file(152, 'x');
    VolumeHandle v = b.AddDisk({"D", 7, 1'000'000, 0, 0, 0, 0, 1, "", {Folder(folder, {File(file, 1)})}});
    Select(v, folder + "/" + file);
    std::string text;
    ASSERT_TRUE(CollectPathText(b.info(), text));
    EXPECT_EQ(text, "D:" + folder + ":" + file + "\r");
    // 2 + 100 + 1 + 152 gives a path of 255 characters, and the line end makes 256.
    EXPECT_EQ(text.size(), 256u);

    // Every slot showing a 255-character name: one line of 18 fields.
    const std::string name(255, 'n');
    VolumeHandle w = b.AddDisk({"E", 8, 1'000'000, 0, 0, 0, 0, 1, "", {File(name, 1)}});
    TearDownSelection();
    entries.clear();
    Select(w, name);
    // Each field takes 255 characters and a separator or line end, so the line is 18 * 256 = 4,608
    // bytes, which the line buffer must hold.
    for (auto& column : b.info()->columns) column = {1, 0, 0, 1, kColumnName, 80, {}};
    ASSERT_TRUE(CollectCopyText(b.info(), false, text));
    std::string expected;
    for (int i = 0; i < kColumnCount; ++i) expected += name + (i + 1 < kColumnCount ? "\t" : "\r");
    EXPECT_EQ(text, expected);
}

TEST_F(CopyTest, IndentationCountsLevelsBelowTheShownLevel) {
    VolumeHandle v = b.AddDisk({"Disk", 7, 1'000'000, 0, 0, 0, 0, 1, "", {Folder("A", {Folder("B", {File("c", 1)})})}});
    ShowColumns({kColumnName});
    // A Pascal string of length 2: each level of indentation is two blanks.
    indentChars[0] = 2;
    indentChars[1] = indentChars[2] = ' ';
    const DataPtr spec = FindItem(b.info(), v, "A/B/c");
    FileDirInfo record;
    GetFileData(spec, record, 0);
    uint8_t buffer[kMaxTextLineBytes];
    int32_t length = 0;
    // The first of the two flags turns indentation on. At depth 3 that makes 3 * 2 = 6 blanks; the
    // second call, with it off, gives the bare name.
    ConstructScrapLine(b.info(), spec, record, buffer, length, true, false);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), size_t(length)), "      c") << "depth 3 at the top level";
    ConstructScrapLine(b.info(), spec, record, buffer, length, false, false);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), size_t(length)), "c");
}

}  // namespace

namespace {

TEST_F(CopyTest, CopyPathInASearchReportCopiesTheSelectedRowsInRowOrder) {
    VolumeHandle v = b.AddDisk({"Disk", 7, 1'000'000, 0, 0, 0, 0, 1, "", {Folder("F", {File("a", 1), File("b", 2)})}});
    ReportWindowInfo r;
    r.windowType = searchReportType;
    r.sourceInfo = b.info();
    r.reportItems = tb::NewHandleClear(3 * sizeof(ReportItem));
    r.itemCount = 3;
    // The rows are out of catalog order and F, between the selected two, is not selected; b before
    // a in the result shows that the row order counts.
    RItems(&r)[0] = ReportItem{FindItem(b.info(), v, "F/b"), 1};
    RItems(&r)[1] = ReportItem{FindItem(b.info(), v, "F"), 0};
    RItems(&r)[2] = ReportItem{FindItem(b.info(), v, "F/a"), 1};
    // Has to match the number of rows marked with 1 above.
    r.selectedCount = 2;
    DoReportCopyPath(&r);
    EXPECT_EQ(tb::DialogTestClipboardText(), "Disk:F:b\nDisk:F:a");
    // A label report has no Copy Path.
    r.windowType = labelReportType;
    std::string text;
    ASSERT_TRUE(CollectReportPathText(&r, text));
    EXPECT_EQ(text, "Disk:F:b\rDisk:F:a\r");
    tb::DisposeHandle(r.reportItems);
}

}  // namespace
