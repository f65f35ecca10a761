/*
 * Checks what the Get Info pane draws and which texts it shows for a file, a folder and the root
 * of a disk. The plain tests build a catalog without a window, find an item by its path, read its
 * record and ask for one field's text at a time. The drawing tests need a real window: OpenOver
 * builds a document, selects items and opens Get Info, Blank supplies a cleared picture, and
 * DifferingPixels or Inked judges what the window then draws into it. Preferences and prompt
 * strings that a test changes are put back at its end or in TearDown.
 */
#include "Sources/GetInfoWindow/getInfo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Sources/GetInfoWindow/getInfoWindowControls.h"
#include "Sources/Interface/selection.h"
#include "Sources/Palvek/filing.h"
#include "Sources/Palvek/filing_prefs.h"
#include "Sources/Palvek/utilities.h"
#include "Toolbox/Bundle.h"
#include "Toolbox/Controls.h"
#include "Toolbox/Drawing.h"
#include "tests/support/AppFixture.h"

using namespace qvtest;

namespace {

// A disk with a deep file (type, creator and version), a folder, and its root.
DiskSpec MixedDisk() {
    // The disk's only file, so every folder above it reports the same total of 5,000 bytes.
    ItemSpec file = File("final summary of the quarterly figures for the board.txt", 5000);
    file.type = tb::FourCC("TEXT");
    file.creator = tb::FourCC("ttxt");
    file.version = 0x01208000;  // 1.2, released
    file.note = "checked twice";
    ItemSpec deep = Folder("Quarterly Reports of the Year 2026 and the Years Before",
                           {Folder("Drafts Kept For The Auditors Until Further Notice", {file})});
    // Below the root lie Projects, the quarterly folder, the drafts folder, the file and Empty:
    // the five items the kGIUsed case expects. The serial number has five digits, so a thousands
    // separator would show up in it.
    DiskSpec disk = Disk("Office Backup Disk", 47110, {Folder("Projects", {deep}), Folder("Empty")});
    // Both dates lie past 2,147,483,647, the most a signed 32-bit number holds, so a signed
    // conversion on the way to the field would turn them negative.
    disk.created = 3'800'000'000u;
    disk.scanDate = 3'900'000'000u;
    return disk;
}

TEST(GetInfoUTF8Fields, ThePathShowsNamesMacRomanCannotHoldWhole) {
    CatalogBuilder b;
    // Written as UTF-8 bytes: two characters of three bytes each for the folder, and three of two
    // bytes each before the file's extension.
    const std::string photo = "\xE5\x86\x99\xE7\x9C\x9F", greek = "\xCE\x98\xCE\xB5\xCF\x83.txt";
    VolumeHandle v = b.AddDisk({"Disk", 1, 1'000'000, 0, 0, 0, 0, 1, "",
                                {NamedUTF8(Folder("", {NamedUTF8(File("", 5), greek)}), photo)}});
    // FindItem takes slashes and starts below the disk, while the path field answers with colons
    // and starts with the disk's name.
    const DataPtr item = FindItem(b.info(), v, photo + "/" + greek);
    ASSERT_NE(item.volume, nullptr);
    FileDirInfo record;
    GetFileData(item, record, 0);
    EXPECT_EQ(GIGetFieldTextUTF8(kGIPath, b.info(), item, record), "Disk:" + photo + ":" + greek);
    EXPECT_EQ(GIGetFieldTextUTF8(kGIType, b.info(), item, record), "TEXT");
}

// Opens Get Info over chosen items of MixedDisk and draws its pane into pictures the tests can
// compare. It owns those pictures and releases them in TearDown.
class GetInfoFields : public AppWindowsTest {
protected:
    void SetUp() override {
        AppWindowsTest::SetUp();
        savedPrefs = gPrefFlags;
        // One pane to start with, since the pictures from Blank are only one pane wide.
        gPrefFlags &= ~uint32_t(kPrefGetInfoTwoItems);
    }
    void TearDown() override {
        gPrefFlags = savedPrefs;
        for (tb::CGContextRef c : contexts) tb::CGContextRelease(c);
        AppWindowsTest::TearDown();
    }

    // The Get Info window over the items at the paths, in that order.
    void OpenOver(const std::vector<std::string>& paths) {
        // Returns void because gtest's ASSERT macros leave the enclosing function with a plain
        // return.
        CatalogBuilder b;
        b.AddDisk(MixedDisk());
        // Each its own document: a test window closed without questions leaves its file open.
        WindowRef parent = OpenBuiltCatalog(b, dir / ("fields" + std::to_string(++documents) + ".qvc"));
        CatalogWindowInfo* c = Catalog(parent);
        int32_t row = 0;
        for (const std::string& p : paths) {
            const DataPtr item = FindItem(c, c->volumeListHead, p);
            ASSERT_NE(item.volume, nullptr) << p;
            FileDirInfo record;
            GetFileData(item, record, c->scratchRefNum);
            // The rows are just 0, 1, 2 in the order of the paths. That order is what counts: the
            // pane opens on the first path and Step moves it to the second.
            AddASelection(c, parent, item, record, row++, true, 0, false);
        }
        DoGetInfo(GetWindowRecord(parent), parent);
        RunLoopUntilIdle();
        ASSERT_NE(getInfoWindow, nullptr);
    }

    // A pane-sized picture on the window's background, as the window clears it.
    tb::CGContextRef Blank() {
        tb::CGContextRef c = tb::CGBitmapContextCreate(kGIPaneWidth, kGIWindowHeight);
        contexts.push_back(c);
        tb::CGContextSetFillColorWithColor(
            c, tb::CGColorForRGB(tb::GetThemeBrushAsColor(tb::kThemeBrushModelessDialogBackgroundActive)));
        tb::CGContextFillRect(c, tb::CGRectMake(0, 0, kGIPaneWidth, kGIWindowHeight));
        return c;
    }

    // Works the down arrow of the pane's scroll bar, which moves the pane one item on in the
    // selection.
    static void Step(int16_t pane) { tb::TrackControlPart(GIWCGetScrollBarControl(pane), tb::kControlDownButtonPart); }

    // Counts pixels that differ in any colour channel, with no tolerance. Both pictures must have
    // the size Blank gives them.
    static int DifferingPixels(tb::CGContextRef a, tb::CGContextRef b) {
        int n = 0;
        for (int y = 0; y < kGIWindowHeight; ++y)
            for (int x = 0; x < kGIPaneWidth; ++x) {
                const tb::RGBColor p = tb::CGBitmapContextPixel(a, x, y), q = tb::CGBitmapContextPixel(b, x, y);
                n += p.red != q.red || p.green != q.green || p.blue != q.blue;
            }
        return n;
    }

    // Whether anything is drawn inside the rectangle (top, left, bottom, right).
    static bool Inked(tb::CGContextRef c, const tb::Rect& r) {
        // Channels are compared by their high byte only, so 0xEE00 and 0xEEEE count as the same
        // colour. The bottom and right edges are outside the rectangle.
        const tb::RGBColor bg = tb::GetThemeBrushAsColor(tb::kThemeBrushDialogBackgroundActive);
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) {
                const tb::RGBColor p = tb::CGBitmapContextPixel(c, x, y);
                if ((p.red >> 8) != (bg.red >> 8) || (p.green >> 8) != (bg.green >> 8) || (p.blue >> 8) != (bg.blue >> 8))
                    return true;
            }
        return false;
    }

    std::vector<tb::CGContextRef> contexts;
    uint32_t savedPrefs = 0;
    int documents = 0;
};

// Starts below the disk, as FindItem expects. The names must match those in MixedDisk letter for
// letter.
const std::string kDeepFile =
    "Projects/Quarterly Reports of the Year 2026 and the Years Before/Drafts Kept For The Auditors Until Further "
    "Notice/final summary of the quarterly figures for the board.txt";

TEST_F(GetInfoFields, SteppingToAnotherKindLeavesNothingOfTheFieldsItDoesNotDraw) {
    struct Case {
        const char* what;
        std::vector<std::string> items;
    };
    const Case cases[] = {
        {"file to volume: type, creator, version, size and path", {kDeepFile, ""}},
        {"volume to folder: every volume field", {"", "Projects"}},
        {"file to folder: type, creator and version", {kDeepFile, "Empty"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        OpenOver(k.items);
        tb::CGContextRef stepped = Blank();
        GIDrawWindowInContext(stepped, getInfoWindow);
        // The picture is deliberately not cleared between the two drawings. The second one has to
        // wipe whatever the first item had and this one lacks, or those pixels remain and differ
        // from the clean drawing.
        Step(0);
        GIDrawWindowInContext(stepped, getInfoWindow);
        // The same item drawn on a clean pane.
        tb::CGContextRef fresh = Blank();
        GIDrawWindowInContext(fresh, getInfoWindow);
        EXPECT_EQ(DifferingPixels(stepped, fresh), 0);
        CloseAllWindowsForTests();
    }
}

TEST_F(GetInfoFields, EachKindDrawsItsOwnFields) {
    // The places are shared between kinds: a file's type and a disk's scan date fall in the same
    // row, as do the Version and Free prompts. A true flag therefore says only that something is
    // drawn there, and the folder, with false for both rows, shows that they can stay bare.
    const tb::Rect typeOrScanned{277, 85, 295, 299};
    const tb::Rect invisibleBox{315, 215, 325, 225};
    const tb::Rect versionOrFreePrompt{83, 1, 98, 80};
    struct Case {
        std::string item;
        bool typeRow, invisible, versionRow;
    };
    const Case cases[] = {
        {kDeepFile, true, true, true},  // Type, Invisible, Version
        {"Projects", false, true, false},
        {"", true, false, true},  // Scanned, no Invisible box, Free
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.item);
        OpenOver({k.item});
        tb::CGContextRef c = Blank();
        GIDrawWindowInContext(c, getInfoWindow);
        EXPECT_EQ(Inked(c, typeOrScanned), k.typeRow);
        EXPECT_EQ(Inked(c, invisibleBox), k.invisible);
        EXPECT_EQ(Inked(c, versionOrFreePrompt), k.versionRow);
        CloseAllWindowsForTests();
    }
}

// Turns a Pascal string, whose first byte is its length, into a std::string. No terminating zero
// is looked for.
std::string Text(const unsigned char* s) { return std::string(reinterpret_cast<const char*>(s + 1), s[0]); }

TEST(GetInfoFieldTexts, ValuesComeFromTheItemAsThePaneShowsThem) {
    CatalogBuilder b;
    VolumeHandle v = b.AddDisk(MixedDisk());
    CatalogWindowInfo* c = b.info();
    const uint32_t saved = gPrefFlags;
    // With these two off, DateToString gives a date without time of day, the short form the last
    // checks measure against.
    gPrefFlags &= ~uint32_t(kPrefDatesWithTime | kPrefRelativeDates);
    struct Case {
        std::string item;
        GIField field;
        std::string expected;  // a whole text, or with a leading '*' its ending
    };
    const Case cases[] = {
        {kDeepFile, kGISize, "* (5,000 bytes)"},
        {"Projects", kGISize, "* (5,000 bytes), 3 items"},
        {"Projects/Quarterly Reports of the Year 2026 and the Years Before", kGISize, "* (5,000 bytes), 2 items"},
        {"Projects/Quarterly Reports of the Year 2026 and the Years Before/Drafts Kept For The Auditors Until "
         "Further Notice",
         kGISize, "*, 1 item"},
        {"Empty", kGISize, "* (0 bytes), 0 items"},
        {"", kGIUsed, "*, 5 items"},
        {"", kGISerial, "47110"},  // a number, never 47,110
        {"", kGILabeled, "Never"},
        {kDeepFile, kGIItemNotes, "checked twice"},
        {"Projects", kGIItemNotes, ""},  // no note: nothing, not the list's blank
        {kDeepFile, kGIType, "TEXT"},
        {kDeepFile, kGICreator, "ttxt"},
        {kDeepFile, kGIVersion, "1.2"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.item + " / " + std::to_string(k.field));
        const DataPtr spec = FindItem(c, v, k.item);
        ASSERT_NE(spec.volume, nullptr);
        FileDirInfo record;
        // No window is open here, so 0 stands where the window tests pass the document's
        // scratchRefNum.
        GetFileData(spec, record, 0);
        tb::Str255 text;
        GIGetFieldText(k.field, c, spec, record, text);
        const std::string got = Text(text);
        // Size texts begin with a rounded figure that is left open; only the ending is fixed. For
        // "* (5,000 bytes)" the text must end in " (5,000 bytes)" and have at least one character
        // before it. An expected text without characters goes to the exact comparison, because
        // index 0 then yields the null character.
        if (k.expected[0] == '*') {
            const std::string ending = k.expected.substr(1);
            EXPECT_TRUE(got.size() > ending.size() && got.compare(got.size() - ending.size(), ending.size(), ending) == 0)
                << got;
        } else {
            EXPECT_EQ(got, k.expected);
        }
    }
    // Dates show the time of day here even when the list leaves it out.
    const DataPtr root = FindItem(c, v, "");
    FileDirInfo record;
    GetFileData(root, record, 0);
    tb::Str255 created, listed;
    GIGetFieldText(kGICreated, c, root, record, created);
    DateToString(listed, record.created, false, false);
    // Element 0 is the length, so this asks whether the pane's text is the longer one. The colon
    // then shows that the extra part is a time.
    EXPECT_GT(created[0], listed[0]);
    EXPECT_NE(Text(created).find(':'), std::string::npos) << Text(created);
    gPrefFlags = saved;
}

TEST_F(GetInfoFields, AMissingPromptKeyShowsTheBuiltInText) {
    const char* key = "get info box strings serial number prompt";
    // Takes the key out of the English table, so that the lookup fails and GIGetPromptString has
    // to fall back on its own text.
    tb::RemoveStringForTests("en", key);
    tb::Str255 prompt;
    GIGetPromptString(kGISerial, prompt);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(prompt + 1), prompt[0]), "S/N:");
    tb::RemoveStringForTests("en", "get info box strings invisible prompt");
    GIGetPromptString(kGIInvisible, prompt);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(prompt + 1), prompt[0]), "Invisible");

    // A table that has the key wins.
    tb::AddStringsForTests("en", std::string(key) + " = Serial No.:");
    GIGetPromptString(kGISerial, prompt);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(prompt + 1), prompt[0]), "Serial No.:");
    tb::AddStringsForTests("en", std::string(key) + " = S/N:\nget info box strings invisible prompt = Invisible");
}

}  // namespace
