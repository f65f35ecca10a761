// The preferences file: the version-5 image against the layout, the older
// versions, damaged and hostile files, where the file lies, and the list of
// catalogs to reopen.
#include "Sources/Palvek/filing_prefs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "Sources/Dialogs/dialogs.h"
#include "Sources/Windows/windows.h"
#include "Toolbox/Aliases.h"
#include "Toolbox/Folders.h"
#include "Toolbox/Fonts.h"
#include "Toolbox/Volumes.h"
#include "tests/support/CatalogBuilder.h"
#include "tests/support/DocumentBuilder.h"
#include "tests/support/PrefsFileBuilder.h"
#include "tests/support/TempDir.h"

using qvtest::PrefsFileBuilder;
using qvtest::ReadFileBytes;
using qvtest::TempDir;
using qvtest::WriteFileBytes;

namespace {

// Writes the current globals out as the fixed part of a preferences file. Comparing two such
// images checks every stored setting at once, including neighbours that a test did not mean to
// change. The reopen list is not part of it.
std::vector<uint8_t> GlobalsImage() {
    std::vector<uint8_t> image(kPrefsFixedSize);
    BuildPreferencesImage(image.data());
    return image;
}

// Stores a length byte and then the text, without a terminating zero. Nothing is cut here, so the
// caller must pass at most 255 characters and a buffer with room for one byte more than the text.
void SetPString(unsigned char* s, const std::string& text) {
    s[0] = uint8_t(text.size());
    std::memcpy(s + 1, text.data(), text.size());
}

bool Exists(const std::string& path) {
    struct stat st;
    // lstat looks at the entry itself, so a symbolic link whose target is gone still counts as
    // existing.
    return lstat(path.c_str(), &st) == 0;
}

// Preferences in a folder of the test's own, the program's folder another.
class PrefsFileTest : public ::testing::Test {
protected:
    // Both places where preferences are looked for are pointed at temporary folders before
    // anything is loaded, so the user's own settings are neither read nor overwritten. The image
    // of the defaults is taken right after the reset and serves as the reference for later
    // comparisons.
    void SetUp() override {
        if (const char* old = std::getenv("XDG_CONFIG_HOME")) savedConfig = old;
        setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
        tb::SetApplicationFolderForTesting(app.path());
        gHaveAqua = true;
        SetDefaultPreferences();
        defaults = GlobalsImage();
        // Alerts are answered at once with item 1 and their numbers recorded. No test waits for a
        // user, and each can check which alerts came up, or that none did.
        SetAlertAnswerer([this](const AlertRequest& r) {
            alerts.push_back(r.number);
            return int16_t(1);
        });
    }
    void TearDown() override {
        tb::SetApplicationFolderForTesting("");
        // An empty saved value stands for a variable that was not set, so it is removed again
        // instead of being set to an empty string.
        if (savedConfig.empty()) unsetenv("XDG_CONFIG_HOME");
        else setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);
        SetDefaultPreferences();
    }
    std::string PrefsPath() const { return config / "quorvane/quorvane.prefs"; }
    std::string AltPath() const { return config / "quorvane/Quorvane Preferences"; }
    // The folder is made first because these tests write the file directly, without the save that
    // would otherwise create it.
    void PutPrefs(const std::vector<uint8_t>& bytes) {
        std::filesystem::create_directories(config / "quorvane");
        WriteFileBytes(PrefsPath(), bytes);
    }
    // The image of the defaults with one change.
    std::vector<uint8_t> DefaultsWith(const std::function<void()>& change) {
        // Resetting before the change makes the image independent of what the test did earlier.
        // The second reset keeps the change out of the globals, so only the returned bytes carry
        // it.
        SetDefaultPreferences();
        change();
        std::vector<uint8_t> image = GlobalsImage();
        SetDefaultPreferences();
        return image;
    }

    TempDir config, app;
    std::string savedConfig;
    std::vector<uint8_t> defaults;
    std::vector<int16_t> alerts;
};

// Gives the stored settings values that differ from one another where their ranges allow it, so
// that two exchanged fields or a forgotten one show up in the saved bytes. Flags and numbers use
// unequal bytes to expose a wrong byte order.
void SetNonDefaultValues() {
    gPrefFlags = 0x80C40001;
    gScanFlags = 0x12345678;
    gCurrentFont = tb::kTimesFont;
    gFontSize = 14;
    gIconSize = 32;
    gPrintingCurrentFont = tb::kGenevaFont;
    gPrintingFontSize = 11;
    gNewPrintingIconSize = 12;
    gFileSortNum = 7;
    gVolumeSortNum = 15;
    gFSortDescending = 1;
    gVSortDescending = 1;
    gShowRuler = 0;
    gIncludeTime = 1;
    for (int k = 0; k < kColumnCount; ++k) {
        defaultHeaderWidth[k] = uint16_t(20 + k);
        defaultHeaderVisible[k] = k % 3 == 0;
    }
    // This comes after the loop so that the rebuilt headers can take up the widths and visible
    // flags just set. The save test later copies these headers into its expected file.
    BuildDefaultColumnHeaders();
    SetPString(defaultLabelTemplate, "Floppy label");
    SetPString(defaultLabelSheetLayout, "Avery 5160");
    openLastUsedFiles = 0;
    rememberWindowPositions = 1;
    defaultWindowSize[0] = 2;
    defaultWindowSize[1] = 0;
    exportUsingCommas = 1;
    textCreator = tb::FourCC("BBEd");
    SetPString(indentChars, "--");
    gExportOptions[0] = 0;
    gExportOptions[1] = 0;
    // Bytes 2 and 3 of the export options together hold one 16-bit number in host order. memcpy
    // puts it there without assuming that the byte array is aligned for it.
    const uint16_t scope = 2;
    std::memcpy(gExportOptions + 2, &scope, 2);
    gExportOptions[4] = 3;
    gAutoFilterFlags = 0x01020304;
    gDupFileFlags = 0x0A0B0C0D;
    printTweak = {0.25f, -1.5f, 1, 0, 1, 0};
    printMode = 2;
    gTemporaryDataVolumeCrDate = 0xB0000001;
    // Seventy characters are more than the 63 the file can hold, so the save has to cut the name.
    SetPString(gTemporaryDataVolumeName, std::string(70, 'S'));
}

TEST_F(PrefsFileTest, SaveOfEveryGlobalMatchesTheLayoutAndReadsBack) {
    SetNonDefaultValues();
    // The expected file is put together field by field from the builder's own layout, not from the
    // code under test. An offset that is wrong in the same way in both save and load would pass a
    // round trip but not this comparison.
    PrefsFileBuilder b(5);
    b.Set("gPrefFlags", 0x80C40001).Set("gScanFlags", 0x12345678).Set("gCurrentFont", tb::kTimesFont).Set("gFontSize", 14);
    b.Set("gIconSize", 32).Set("gPrintingCurrentFont", tb::kGenevaFont).Set("gPrintingFontSize", 11);
    b.Set("gNewPrintingIconSize", 12).Set("gFileSortNum", 7).Set("gVolumeSortNum", 15);
    b.Set("gFSortDescending", 1).Set("gVSortDescending", 1).Set("gShowRuler", 0).Set("gIncludeTime", 1);
    for (int k = 0; k < kColumnCount; ++k) b.Width(k, uint16_t(20 + k)).Visible(k, k % 3 == 0);
    for (int s = 0; s < kColumnCount; ++s) b.Slot(s, gDefaultCHeaders[s]);
    b.SetString("defaultLabelTemplate", "Floppy label").SetString("defaultLabelSheetLayout", "Avery 5160");
    b.Set("openLastUsedFiles", 0).Set("rememberWindowPositions", 1).Set("heightStep", 2).Set("widthStep", 0);
    b.Set("exportUsingCommas", 1).Set("textCreator", tb::FourCC("BBEd")).SetString("indentChars", "--");
    b.Set("export0", 0).Set("export1", 0).Set("exportScope", 2).Set("export4", 3);
    b.Set("gAutoFilterFlags", 0x01020304).Set("gDupFileFlags", 0x0A0B0C0D);
    b.SetPrintTweak(0.25f, -1.5f, 1, 0, 1).Set("printMode", 2);
    b.Set("gTemporaryDataVolumeCrDate", 0xB0000001).SetString("gTemporaryDataVolumeName", std::string(63, 'S'));

    ASSERT_EQ(SavePreferencesFile(), tb::noErr);
    const std::vector<uint8_t> saved = ReadFileBytes(PrefsPath());
    ASSERT_EQ(saved.size(), 746u);
    EXPECT_EQ(saved, b.bytes());
    // The file starts with version 5 and the stored length 0x02EA, which is 746, both big-endian.
    // The version is repeated at 738, and for that check the first four of these bytes are used
    // again.
    const uint8_t head[8] = {0, 0, 0, 5, 0, 0, 0x02, 0xEA};
    EXPECT_EQ(std::memcmp(saved.data(), head, 8), 0);
    EXPECT_EQ(std::memcmp(saved.data() + 738, head, 4), 0);

    // The image is taken before the globals are reset, so the load has to bring every value back
    // from the file. The 70-character name does not spoil the equality, because building an image
    // cuts it to 63 both times.
    const std::vector<uint8_t> before = GlobalsImage();
    SetDefaultPreferences();
    ASSERT_EQ(LoadPreferencesFile(), tb::noErr);
    EXPECT_EQ(GlobalsImage(), before);
    EXPECT_EQ(gTemporaryDataVolumeName[0], 63);  // a longer name comes back cut
    EXPECT_EQ(printTweak.horizontalOffset, -1.5f);
    EXPECT_EQ(gRulerHeight, 0);  // no status bar: new windows take no ruler
    EXPECT_EQ(gStatusHeight, 16);
    EXPECT_TRUE(alerts.empty());
}

// Versions 1 to 4, each with the fields its layout holds.
TEST_F(PrefsFileTest, OlderVersionsSetTheirFieldsAndKeepTheOthers) {
    for (uint32_t version = 1; version <= 4; ++version) {
        SCOPED_TRACE("version " + std::to_string(version));
        PrefsFileBuilder b(version);
        // Versions before 4 know kinds 0 to 15 only. Widths are 100 plus the kind, which makes it
        // visible below whether a width came from the file or from the defaults.
        const int columns = version >= 4 ? 18 : 16;
        for (int k = 0; k < columns; ++k) b.Width(k, uint16_t(100 + k));
        b.Visible(1, 1);
        // This slot agrees with the rest of the file: the size column is kind 1, its header number
        // is kind + 1 = 2, its width is 100 + 1 = 101, and the frame spans 106 - 5 = 101.
        ColumnHeader size{};
        size.inUse = 1;
        size.headerNumber = 2;
        size.kind = kColumnSize;
        size.width = 101;
        size.frame = {1, 5, 16, 106};
        b.Slot(0, size);
        b.Set("gShowRuler", 1).Set("gCurrentFont", 4).Set("gFontSize", 12).Set("gFileSortNum", 3);
        b.Set("gVolumeSortNum", 4).SetString("defaultLabelTemplate", "T").Set("openLastUsedFiles", 0);
        b.Set("textCreator", tb::FourCC("R*ch")).SetString("indentChars", "\t").Set("heightStep", 0);
        b.Set("widthStep", 1).Set("rememberWindowPositions", 1).Set("gAutoFilterFlags", 0x11);
        b.Set("gDupFileFlags", 0x22).Set("exportScope", 1);
        if (version >= 3) b.Set("gPrintingCurrentFont", tb::kCourierFont).Set("gPrintingFontSize", 10).Set("gIconSize", 32);
        if (version >= 3) b.Set("gNewPrintingIconSize", 12);
        if (version >= 2) b.SetPrintTweak(0.5f, 0.75f, 1, 1, 0);
        if (version == 4) b.Set("gPrefFlags", 0x01000000).Set("gScanFlags", 0x00000400);
        if (version == 4) b.Set("gTemporaryDataVolumeCrDate", 77).SetString("gTemporaryDataVolumeName", "Work");
        // Versions 1 to 3 keep a single flags word, which loading spreads over gPrefFlags and
        // gScanFlags. Version 4 stores the two words separately.
        if (version <= 3) b.Set("oldFlags", (1u << 30) | (1u << 28) | (1u << 13) | (1u << 10));
        PutPrefs(b.bytes());

        SetDefaultPreferences();
        // The globals are given values other than the defaults before the load. Afterwards it can
        // be told apart whether a field was read, reset by the loader or left alone. The flag bits
        // added here have no counterpart in the old flags word.
        gPrefFlags |= 1;
        gScanFlags |= 0x801;
        gIconSize = 32;
        printMode = 2;
        gExportOptions[4] = 3;
        printTweak.verticalOffset = 1.0f;
        ASSERT_EQ(LoadPreferencesFile(), tb::noErr);

        EXPECT_EQ(gCurrentFont, 4);
        EXPECT_EQ(gFontSize, 12);
        EXPECT_EQ(gFileSortNum, 3);
        EXPECT_EQ(gVolumeSortNum, 4);
        EXPECT_EQ(defaultLabelTemplate[0], 1);
        EXPECT_EQ(openLastUsedFiles, 0);
        EXPECT_EQ(textCreator, tb::FourCC("R*ch"));
        EXPECT_EQ(indentChars[1], '\t');
        EXPECT_EQ(defaultWindowSize[0], 0);
        EXPECT_EQ(defaultWindowSize[1], 1);
        EXPECT_EQ(rememberWindowPositions, 1);
        EXPECT_EQ(gAutoFilterFlags, 0x11u);
        EXPECT_EQ(gDupFileFlags, 0x22u);
        // The older layouts do not hold this option either, but unlike printMode it is reset: the
        // 3 set before the load becomes 0.
        EXPECT_EQ(gExportOptions[4], 0);
        EXPECT_EQ(printMode, 2);  // no older version holds it
        EXPECT_EQ(defaultHeaderWidth[15], 115);
        EXPECT_EQ(defaultHeaderWidth[16], version >= 4 ? 116 : 40);  // kinds 16 and 17 are new in version 4
        EXPECT_EQ(defaultHeaderWidth[17], version >= 4 ? 117 : 200);
        // Only kind 1 was marked visible in the file, so kind 0 is hidden even though the defaults
        // may show it.
        EXPECT_EQ(defaultHeaderVisible[0], 0);
        EXPECT_EQ(gDefaultCHeaders[0].kind, kColumnSize);
        EXPECT_EQ(gDefaultCHeaders[1].inUse, 0);
        if (version >= 3) {
            EXPECT_EQ(gPrintingCurrentFont, tb::kCourierFont);
            EXPECT_EQ(gPrintingFontSize, 10);
            EXPECT_EQ(gIconSize, 32);
            EXPECT_EQ(gNewPrintingIconSize, 12);
        } else {
            // Versions 1 and 2 have no printing fields. The printing font and size are taken from
            // the screen font, 4 and 12, and both icon sizes become 16, even though gIconSize was
            // 32 before the load.
            EXPECT_EQ(gPrintingCurrentFont, 4);
            EXPECT_EQ(gPrintingFontSize, 12);
            EXPECT_EQ(gIconSize, 16);
            EXPECT_EQ(gNewPrintingIconSize, 16);
        }
        // Version 1 has no print offsets and leaves the 1.0 set before the load. From version 2
        // on, the 0.5 in the file replaces it.
        EXPECT_EQ(printTweak.verticalOffset, version >= 2 ? 0.5f : 1.0f);
        if (version == 4) {
            // Version 4 replaces both flag words whole, so the bits added before the load are
            // gone.
            EXPECT_EQ(gPrefFlags, 0x01000000u);
            EXPECT_EQ(gScanFlags, 0x00000400u);
            EXPECT_EQ(gTemporaryDataVolumeCrDate, 77u);
            EXPECT_EQ(gTemporaryDataVolumeName[0], 4);
        } else {
            // Old bits 30, 28, 13 and 10 set scan bits 31 and 29 and preference
            // bits 22 and 20; the other mapped bits clear; unmapped bits stay.
            EXPECT_EQ(gPrefFlags, 0x02580001u);
            // Bits 31 and 29 come from old bits 30 and 28. Bits 28, 20 and 14 are from the
            // defaults, and 11 and 0 were added before the load; no old bit maps to those five, so
            // they stay.
            EXPECT_EQ(gScanFlags, 0xB0104801u);
            EXPECT_EQ(gTemporaryDataVolumeName[0], 0);
        }
        EXPECT_TRUE(alerts.empty());
    }
}

TEST(PrefsOldFlags, EachOldBitSetsOrClearsItsBits) {
    struct Case {
        int oldBit;
        uint32_t prefs, scan;  // the bits it sets
    };
    // Many old bits move up by one place in the scan word, but not all: 11 goes to 13, and 17 sets
    // both 18 and 16. Bits 31, 13, 12 and 10 go to the preference word instead. The last rows are
    // old bits that set nothing.
    const Case cases[] = {{31, 1u << 31, 0},       {30, 0, 1u << 31}, {29, 0, 1u << 30}, {28, 0, 1u << 29},
                          {26, 0, 1u << 27},       {25, 0, 1u << 26}, {24, 0, 1u << 25}, {23, 0, 1u << 24},
                          {22, 0, 1u << 23},       {21, 0, 1u << 22}, {20, 0, 1u << 21}, {18, 0, 1u << 19},
                          {17, 0, (1u << 18) | (1u << 16)},           {16, 0, 1u << 17}, {14, 0, 1u << 15},
                          {13, 1u << 22, 0},       {12, 1u << 21, 0}, {11, 0, 1u << 13}, {10, 1u << 20, 0},
                          {27, 0, 0},              {19, 0, 0},        {15, 0, 0},        {9, 0, 0},
                          {0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.oldBit);
        uint32_t prefs = 0, scan = 0;
        // With one old bit set and both words zero, just its own targets may appear. For old bit
        // 17 the scan word becomes 0x00050000.
        const uint32_t word = 1u << c.oldBit;
        LoadOldBitFlags(&prefs, &scan, &word);
        EXPECT_EQ(prefs, c.prefs);
        EXPECT_EQ(scan, c.scan);
        // The reverse case starts with both words full and every old bit set except this one. Its
        // targets must be cleared, not merely left unset: for old bit 17 the scan word becomes
        // 0xFFFAFFFF.
        prefs = scan = 0xFFFFFFFF;
        const uint32_t none = ~word;
        LoadOldBitFlags(&prefs, &scan, &none);
        EXPECT_EQ(prefs, ~c.prefs);
        EXPECT_EQ(scan, ~c.scan);
    }
}

TEST_F(PrefsFileTest, Version5TrailingFieldsFollowTheStoredLength) {
    struct Case {
        uint32_t length;
        uint16_t printMode;
        uint8_t export4;
    };
    // The version trailer ends at 742, the shortest length accepted. A length of 744 adds the two
    // bytes of printMode, and 745 adds the byte of export option 4. A field beyond the stored
    // length is ignored even though the builder wrote a value for it.
    const Case cases[] = {{742, 1, 0}, {744, 2, 0}, {745, 2, 3}, {746, 2, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        PrefsFileBuilder b(5);
        b.Set("gFontSize", 12).Set("printMode", 2).Set("export4", 3).StoredLength(c.length);
        PutPrefs(b.bytes());
        SetDefaultPreferences();
        // Neither value is what a missing field should give. With length 742 the loader must
        // therefore set printMode to 1 and the option to 0, not just leave them as they are.
        printMode = 2;
        gExportOptions[4] = 5;
        ASSERT_EQ(LoadPreferencesFile(), tb::noErr);
        EXPECT_EQ(gFontSize, 12);
        EXPECT_EQ(printMode, c.printMode);
        EXPECT_EQ(gExportOptions[4], c.export4);
    }
    EXPECT_TRUE(alerts.empty());
}

// Files that cannot be used: the user is told, the defaults stay, the file is
// not touched and nothing is reopened from it; the first save keeps it aside once.
TEST_F(PrefsFileTest, MalformedFilesAreKeptAndTheDefaultsStay) {
    std::vector<std::vector<uint8_t>> files;
    PrefsFileBuilder good(5);
    good.Set("gFontSize", 12);
    // The cuts reach from an empty file, through the header and fields of different kinds, to 741
    // bytes, one short of the end of the trailer. None of them may apply the part that was still
    // readable.
    std::vector<size_t> cuts = {0, 4, 8, 10, 46, 64, 66, 390, 398, 400, 404, 424, 428, 460, 461, 493, 498, 502,
                                508, 514, 522, 530, 542, 546, 610, 738, 741};
    for (size_t cut : cuts) files.emplace_back(good.bytes().begin(), good.bytes().begin() + long(cut));
    for (uint32_t version = 1; version <= 4; ++version) {
        std::vector<uint8_t> old = PrefsFileBuilder(version).bytes();
        // A version 1 to 4 file is spoiled in two ways: its last byte is missing, or its trailer
        // names the next version and so disagrees with the start of the file.
        old.pop_back();
        files.push_back(old);
        files.push_back(PrefsFileBuilder(version).Trailer(version + 1).bytes());
    }
    // A stored length of 741 is one less than version 5 needs, although the bytes themselves are
    // all there.
    files.push_back(PrefsFileBuilder(5).StoredLength(741).bytes());
    files.push_back(PrefsFileBuilder(5).Trailer(4).bytes());
    for (uint32_t version : {0u, 6u, 0xFFFFFFFFu}) {
        std::vector<uint8_t> bytes = good.bytes();
        // Only the first and last byte of the version are replaced and the middle two stay zero,
        // so the last value is written as FF 00 00 FF. That is no known version either.
        bytes[0] = uint8_t(version >> 24);
        bytes[3] = uint8_t(version);
        files.push_back(bytes);
    }
    for (size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE("file " + std::to_string(i) + ", " + std::to_string(files[i].size()) + " bytes");
        // The folder is cleared for each file, so that a copy kept aside in an earlier round
        // cannot change the name chosen in this one.
        std::filesystem::remove_all(config / "quorvane");
        PutPrefs(files[i]);
        alerts.clear();
        SetDefaultPreferences();
        // The result code is not checked here. What counts is the single alert, the unchanged
        // defaults and the untouched file.
        LoadPreferencesFile();
        EXPECT_EQ(alerts, std::vector<int16_t>{kPrefsUnreadableAlert});
        EXPECT_EQ(GlobalsImage(), defaults);
        EXPECT_EQ(ReadFileBytes(PrefsPath()), files[i]);
        EXPECT_TRUE(CollectLastFiles().empty());

        // The first save moves the unusable bytes to the .damaged name and writes a full file of
        // 746 bytes. By the second save the current file is sound, so no further copy is made and
        // the first one keeps its contents.
        ASSERT_EQ(SavePreferencesFile(), tb::noErr);
        EXPECT_EQ(ReadFileBytes(PrefsPath() + ".damaged"), files[i]);
        EXPECT_EQ(ReadFileBytes(PrefsPath()).size(), 746u);
        ASSERT_EQ(SavePreferencesFile(), tb::noErr);
        EXPECT_FALSE(Exists(PrefsPath() + ".damaged-2"));
        EXPECT_EQ(ReadFileBytes(PrefsPath() + ".damaged"), files[i]);
    }
}

// A value out of its range keeps its default; the rest of the file applies.
TEST_F(PrefsFileTest, MalformedValuesKeepTheirDefaults) {
    struct Case {
        const char* what;
        std::function<void(PrefsFileBuilder&)> damage;
    };
    // The returned lambda captures by value because it runs long after this call has ended. The
    // field name is a pointer to a string literal, which lives as long as the program.
    auto set = [](const char* field, uint32_t v) { return [=](PrefsFileBuilder& b) { b.Set(field, v); }; };
    // 0x7FFF, or the nearest number below it that no installed family took.
    uint16_t unknownFont = 0x7FFF;
    while (tb::IsKnownFontNumber(int16_t(unknownFont))) --unknownFont;
    // Only the length byte is changed and the text behind it stays. Each length used is one or
    // more above what its field can hold, such as 32 for a field of 31 characters.
    auto length = [](const char* field, uint8_t n) { return [=](PrefsFileBuilder& b) { b.SetLengthByte(field, n); }; };
    auto slot = [](int s, uint8_t inUse, int16_t kind, int16_t number) {
        return [=](PrefsFileBuilder& b) {
            ColumnHeader h{};
            h.inUse = inUse;
            h.kind = kind;
            h.headerNumber = number;
            b.Slot(s, h);
        };
    };
    const Case cases[] = {
        {"icon size 24", set("gIconSize", 24)},
        {"printing icon size 0", set("gNewPrintingIconSize", 0)},
        {"font size 0", set("gFontSize", 0)},
        {"font size 1000", set("gFontSize", 1000)},
        {"font size 1024", set("gFontSize", 1024)},
        {"font size 1025", set("gFontSize", 1025)},
        {"printing font size 1024", set("gPrintingFontSize", 1024)},
        {"printing font size 2000", set("gPrintingFontSize", 2000)},
        {"font 0x7FFF", set("gCurrentFont", unknownFont)},
        {"font -1", set("gCurrentFont", 0xFFFF)},
        {"printing font 0x7FFF", set("gPrintingCurrentFont", unknownFont)},
        {"file sort 17", set("gFileSortNum", 17)},
        {"volume sort 18", set("gVolumeSortNum", 18)},
        {"status bar 2", set("gShowRuler", 2)},
        {"include time 255", set("gIncludeTime", 255)},
        {"file descending 2", set("gFSortDescending", 2)},
        {"volume descending 9", set("gVSortDescending", 9)},
        {"open last 7", set("openLastUsedFiles", 7)},
        {"commas 2", set("exportUsingCommas", 2)},
        {"remember 3", set("rememberWindowPositions", 3)},
        {"export header 2", set("export0", 2)},
        {"export indent 4", set("export1", 4)},
        {"window height 3", set("heightStep", 3)},
        {"window width -1", set("widthStep", 0xFFFF)},
        {"print mode 0", set("printMode", 0)},
        {"print mode 3", set("printMode", 3)},
        {"template length 32", length("defaultLabelTemplate", 32)},
        {"sheet length 255", length("defaultLabelSheetLayout", 255)},
        {"indent length 5", length("indentChars", 5)},
        {"volume name length 64", length("gTemporaryDataVolumeName", 64)},
        {"tweak NaN", [](PrefsFileBuilder& b) { b.SetPrintTweak(std::nanf(""), 0, 1, 1, 1); }},
        {"tweak infinite", [](PrefsFileBuilder& b) { b.SetPrintTweak(0, INFINITY, 1, 1, 1); }},
        {"visible byte 2", [](PrefsFileBuilder& b) { b.Visible(kColumnName, 2); }},
        {"column kind 18", slot(0, 1, 18, 19)},
        {"column kind -1", slot(0, 1, -1, 0)},
        {"header number not kind + 1", slot(0, 1, kColumnName, 5)},
        {"a kind twice", slot(4, 1, kColumnSize, 2)},
        {"in use 2", slot(0, 2, kColumnName, 1)},
    };
    // One good change, font size 12, proves that the rest of the file was applied. If the loader
    // gave up on the whole file, the image would show the default size instead.
    const std::vector<uint8_t> expected = DefaultsWith([] { gFontSize = 12; });
    const std::vector<uint8_t> expectedIcons = DefaultsWith([] { gIconSize = 32; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A sound file of the defaults with one good change, then the damage.
        const bool fontCase = std::strstr(c.what, "font size") == c.what;
        // The font size cases overwrite the very field that carries the good change, so they start
        // from the image with icon size 32. The test looks at the start of the description, so the
        // printing font size cases still use the usual image.
        PrefsFileBuilder b = PrefsFileBuilder::FromBytes(fontCase ? expectedIcons : expected);
        c.damage(b);
        PutPrefs(b.bytes());
        SetDefaultPreferences();
        // A bad value is not a bad file: the load succeeds and no alert appears.
        ASSERT_EQ(LoadPreferencesFile(), tb::noErr);
        // Comparing the whole image shows that the damaged field fell back to its default and that
        // no other field moved with it.
        EXPECT_EQ(GlobalsImage(), fontCase ? expectedIcons : expected);
    }
    EXPECT_TRUE(alerts.empty());
}

// The ends of the range the fonts and icons dialog sets, and the fonts it
// offers, are taken as they stand.
TEST_F(PrefsFileTest, TheSizesAndFontsTheDialogSetsAreTaken) {
    const std::vector<std::string> families = tb::ListFontFamilies();
    // front and back may not be called on an empty list, so the test stops here if no family is
    // installed.
    ASSERT_FALSE(families.empty());
    struct Case {
        uint16_t size, printingSize;
        int16_t font, printingFont;
    };
    const Case cases[] = {
        {kSmallestFontSize, kLargestFontSize, tb::kCourierFont, tb::kApplicationFont},
        {kLargestFontSize, 24, tb::FontNumberForFontName(families.front()), tb::FontNumberForFontName(families.back())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        PrefsFileBuilder b(5);
        b.Set("gFontSize", c.size).Set("gPrintingFontSize", c.printingSize);
        // Font numbers are signed in memory and 16 bits wide in the file. The cast passes a
        // negative number on as its 16-bit pattern instead of widening it to 32 bits.
        b.Set("gCurrentFont", uint16_t(c.font)).Set("gPrintingCurrentFont", uint16_t(c.printingFont));
        PutPrefs(b.bytes());
        SetDefaultPreferences();
        ASSERT_EQ(LoadPreferencesFile(), tb::noErr);
        EXPECT_EQ(gFontSize, c.size);
        EXPECT_EQ(gPrintingFontSize, c.printingSize);
        EXPECT_EQ(gCurrentFont, c.font);
        EXPECT_EQ(gPrintingCurrentFont, c.printingFont);
    }
}

// A reopen list that lies: the settings still apply and the list gives what is sound, bounded.
TEST_F(PrefsFileTest, MalformedReopenListsEndTheList) {
    const std::string doc = app / "X.qvc";
    // The document must exist before an alias to it can be made, and the list only returns
    // documents that can still be found. Its contents do not matter here.
    WriteFileBytes(doc, {1, 2, 3});
    tb::FSRef docRef;
    ASSERT_EQ(tb::FSPathMakeRef(doc, docRef), tb::noErr);
    std::vector<uint8_t> alias;
    ASSERT_EQ(tb::FSNewAliasMinimal(docRef, alias), tb::noErr);
    std::vector<uint8_t> pastEnd = alias;
    pastEnd[4] = 0x01;  // claims 256 bytes more than there are
    std::vector<uint8_t> sizeZero = alias;
    // Bytes 4 and 5 hold the size of the alias, high byte first. With a size of zero a reader
    // could not move on to the next entry, so it has to stop there.
    sizeZero[4] = sizeZero[5] = 0;
    // This alias gives its own size as 12, which matches its bytes. It can therefore be stepped
    // over although its kind is not understood, and the entry after it is still found.
    const std::vector<uint8_t> macAlias = {0, 0, 0, 0, 0, 12, 0, 2, 'a', 'b', 'c', 'd'};

    struct Case {
        const char* what;
        std::function<void(PrefsFileBuilder&)> list;
        size_t found;
    };
    // Each entry is a flag byte followed by an alias. A wrong flag or size ends the list, since
    // the start of the next entry is no longer certain: a sound entry behind the bad one is not
    // returned, but those in front of it are.
    const Case cases[] = {
        {"size past the end", [&](PrefsFileBuilder& b) { b.Entry(0, pastEnd); }, 0},
        {"size 0", [&](PrefsFileBuilder& b) { b.Entry(0, sizeZero).Entry(0, alias); }, 0},
        {"flag 2", [&](PrefsFileBuilder& b) { b.Entry(2, alias).Entry(0, alias); }, 0},
        {"torn last entry", [&](PrefsFileBuilder& b) {
             // The raw bytes are a flag and the first three bytes of an alias, too few to hold a
             // size. The complete entry before them still counts.
             b.Entry(1, alias).Raw({0, 'q', 'v', 'D'});
         }, 1},
        {"an alias of another kind is skipped", [&](PrefsFileBuilder& b) {
             b.Entry(0, macAlias).Entry(1, alias);
         }, 1},
        {"10,000 entries", [&](PrefsFileBuilder& b) {
             // The number of documents returned stops at kMaxReopenEntries however long the list
             // is. Repeated entries are not merged, so 10,000 copies of one alias do reach that
             // limit.
             for (int i = 0; i < 10000; ++i) b.Entry(0, alias);
         }, size_t(kMaxReopenEntries)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PrefsFileBuilder b(5);
        b.Set("gFontSize", 12);
        c.list(b);
        PutPrefs(b.bytes());
        SetDefaultPreferences();
        ASSERT_EQ(LoadPreferencesFile(), tb::noErr);
        EXPECT_EQ(gFontSize, 12);
        std::vector<ReopenDocument> found = CollectLastFiles();
        EXPECT_EQ(found.size(), c.found);
        for (const ReopenDocument& d : found) EXPECT_EQ(d.ref.path, docRef.path);
        // Loading and collecting only read. Even a list with errors stays in the file byte for
        // byte.
        EXPECT_EQ(ReadFileBytes(PrefsPath()), b.bytes());
    }
    // A stored length pointing inside the fixed part gives no list at all.
    PrefsFileBuilder inside(4);
    inside.Set("gFontSize", 12);
    std::vector<uint8_t> bytes = inside.bytes();
    // The stored length becomes 0x0100, which is 256. A sound entry is still added at the true end
    // of the file, so a reader that ignored the stored length would find it and fail the check
    // below.
    bytes[6] = 0x01;
    bytes[7] = 0x00;
    bytes.push_back(0);
    bytes.insert(bytes.end(), alias.begin(), alias.end());
    PutPrefs(bytes);
    ASSERT_EQ(LoadPreferencesFile(), tb::noErr);
    EXPECT_TRUE(CollectLastFiles().empty());
    EXPECT_TRUE(alerts.empty());
}

TEST_F(PrefsFileTest, NoFileKeepsTheDefaultsAndTheFirstSaveMakesItInAPrivateFolder) {
    // This folder does not exist, so the save has to create it as well as the program's folder
    // inside it.
    const std::string base = config / "not yet";
    setenv("XDG_CONFIG_HOME", base.c_str(), 1);
    // A missing file is an ordinary first start: the load reports it through its result, and no
    // alert is shown.
    EXPECT_EQ(LoadPreferencesFile(), tb::fnfErr);
    EXPECT_EQ(GlobalsImage(), defaults);
    EXPECT_TRUE(CollectLastFiles().empty());
    ASSERT_EQ(SavePreferencesFile(), tb::noErr);
    EXPECT_EQ(ReadFileBytes(base + "/quorvane/quorvane.prefs").size(), 746u);
    struct stat st;
    ASSERT_EQ(stat((base + "/quorvane").c_str(), &st), 0);
    // Only the owner may enter the folder, which keeps other users away from the settings and the
    // paths in the reopen list.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(alerts.empty());
}

// A save that cannot make its new file leaves the old one as it was.
TEST_F(PrefsFileTest, AFailedSaveKeepsThePreviousFile) {
    const std::vector<uint8_t> old = PrefsFileBuilder(5).Set("gFontSize", 13).bytes();
    PutPrefs(old);
    WriteFileBytes(config / "quorvane/.quorvane.prefs.saving", {});
    // Together with the plain name this takes all the names a save tries for its new file, up to
    // number 99. With none free the save gives up with dupFNErr before the old file is touched.
    for (int n = 1; n < 100; ++n)
        WriteFileBytes(config / ("quorvane/.quorvane.prefs.saving-" + std::to_string(n)), {});
    gFontSize = 20;
    EXPECT_EQ(SavePreferencesFile(), tb::dupFNErr);
    EXPECT_EQ(ReadFileBytes(PrefsPath()), old);
    // Freeing number 7 alone is enough for the next save. The file written under that name then
    // becomes the preferences file, so the name is free again afterwards.
    std::filesystem::remove(config / "quorvane/.quorvane.prefs.saving-7");
    ASSERT_EQ(SavePreferencesFile(), tb::noErr);
    EXPECT_FALSE(Exists(config / "quorvane/.quorvane.prefs.saving-7"));
    SetDefaultPreferences();
    ASSERT_EQ(LoadPreferencesFile(), tb::noErr);
    EXPECT_EQ(gFontSize, 20);
}

TEST_F(PrefsFileTest, AFileInTheProgramsFolderIsReadAndWrittenThere) {
    // Just by being there, a file in the program's folder becomes the one in use. Saving goes back
    // to the same place, and no second file appears in the user's configuration folder.
    WriteFileBytes(app / "quorvane.prefs", PrefsFileBuilder(5).Set("gFontSize", 13).bytes());
    ASSERT_EQ(LoadPreferencesFile(), tb::noErr);
    EXPECT_EQ(gFontSize, 13);
    gFontSize = 15;
    ASSERT_EQ(SavePreferencesFile(), tb::noErr);
    SetDefaultPreferences();
    ASSERT_EQ(LoadPreferencesFile(), tb::noErr);
    EXPECT_EQ(gFontSize, 15);
    EXPECT_FALSE(Exists(PrefsPath()));
    // The new file is written beside the one it replaces, so no leftover may remain in this
    // folder.
    EXPECT_FALSE(Exists(app / ".quorvane.prefs.saving"));
}

TEST_F(PrefsFileTest, TheAlternativeNameIsReadUntilTheCurrentNameIsSaved) {
    std::filesystem::create_directories(config / "quorvane");
    WriteFileBytes(AltPath(), PrefsFileBuilder(5).Set("gFontSize", 13).bytes());
    ASSERT_EQ(LoadPreferencesFile(), tb::noErr);
    EXPECT_EQ(gFontSize, 13);
    ASSERT_EQ(SavePreferencesFile(), tb::noErr);
    ASSERT_TRUE(Exists(PrefsPath()));

    // The alternative file now holds 20 while the current name holds 13. Reading 13 shows that the
    // alternative is ignored once the current name exists, even if it was written later.
    WriteFileBytes(AltPath(), PrefsFileBuilder(5).Set("gFontSize", 20).bytes());
    SetDefaultPreferences();
    ASSERT_EQ(LoadPreferencesFile(), tb::noErr);
    EXPECT_EQ(gFontSize, 13);

    // The alternative name in the program's folder loses to the current name here too.
    WriteFileBytes(app / "Quorvane Preferences", PrefsFileBuilder(5).Set("gFontSize", 21).bytes());
    SetDefaultPreferences();
    ASSERT_EQ(LoadPreferencesFile(), tb::noErr);
    EXPECT_EQ(gFontSize, 13);
}

// Catalogs X, Y and Z (Z read-only) are recorded in the order they close;
// untitled and imported catalogs are not.
TEST_F(PrefsFileTest, RecordedCatalogsComeBackInTheirOrder) {
    struct Doc {
        const char* name;
        bool titled, readOnly, imported;
    };
    const Doc docs[] = {{"X.qvc", true, false, false}, {"Y.qvc", true, false, false}, {"Z.qvc", true, true, false},
                        {"untitled", false, false, false}, {"old.ctlg", true, false, true}};
    auto recordAll = [&] {
        // Each catalog gets a new record, so no reference or flag carries over to the next one. An
        // untitled catalog keeps an empty documentRef, which is how it is told apart from a saved
        // one.
        for (const Doc& d : docs) {
            CatalogWindowInfo record;
            record.readOnly = d.readOnly;
            record.importedOldFormat = d.imported;
            if (d.titled) {
                WriteFileBytes(app / d.name, {0});
                ASSERT_EQ(tb::FSPathMakeRef(app / d.name, record.documentRef), tb::noErr);
            }
            RecordWindowFile(&record, nullptr);
        }
    };
    recordAll();  // no preferences file yet: nothing is made
    EXPECT_FALSE(Exists(PrefsPath()));

    // Recording adds to an existing file and never creates one, so a save has to come first. From
    // then on each call appends its catalog behind the earlier ones.
    ASSERT_EQ(SavePreferencesFile(), tb::noErr);
    recordAll();
    std::vector<ReopenDocument> found = CollectLastFiles();
    // Three of the five remain: the untitled catalog has no file to reopen, and the imported one
    // is left out although it has one.
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].ref.path, app / "X.qvc");
    EXPECT_EQ(found[1].ref.path, app / "Y.qvc");
    EXPECT_EQ(found[2].ref.path, app / "Z.qvc");
    EXPECT_FALSE(found[0].readOnly);
    // The read-only state is stored with the entry, so the catalog can be reopened in the same
    // way.
    EXPECT_TRUE(found[2].readOnly);

    // A document that went away is skipped.
    std::filesystem::remove(app / "Y.qvc");
    EXPECT_EQ(CollectLastFiles().size(), 2u);

    // The next save empties the list; with the option off nothing is recorded.
    openLastUsedFiles = 0;
    // A save writes just the 746 bytes of the fixed part, which drops the three entries recorded
    // before. The size check at the end shows that nothing was added after it.
    ASSERT_EQ(SavePreferencesFile(), tb::noErr);
    recordAll();
    EXPECT_TRUE(CollectLastFiles().empty());
    EXPECT_EQ(ReadFileBytes(PrefsPath()).size(), 746u);
}

TEST_F(PrefsFileTest, ADamagedFileIsNeverWrittenTo) {
    // Everything in this file is in order except the trailer, which says 9 where the start says 5.
    const std::vector<uint8_t> bad = PrefsFileBuilder(5).Trailer(9).bytes();
    PutPrefs(bad);
    LoadPreferencesFile();
    EXPECT_EQ(alerts, std::vector<int16_t>{kPrefsUnreadableAlert});
    CatalogWindowInfo record;
    WriteFileBytes(app / "X.qvc", {0});
    ASSERT_EQ(tb::FSPathMakeRef(app / "X.qvc", record.documentRef), tb::noErr);
    // The same call adds an entry to a sound file when the reopen option has its default. Here the
    // load found the file unusable, so recording must leave it alone.
    RecordWindowFile(&record, nullptr);
    EXPECT_EQ(ReadFileBytes(PrefsPath()), bad);
}

TEST(PrefsStoredNames, ANameCutToItsFieldMatchesTheLongerName) {
    struct Case {
        std::string stored, name;
        size_t max;
        bool matches;
    };
    const std::string cut(63, 'v');
    // A stored name shorter than the limit has to match completely, ignoring case. One that fills
    // the limit may have been cut, so it also matches longer names that begin with it. The last
    // two rows show the difference: 31 characters fill a field of 31 but not one of 63.
    const Case cases[] = {
        {"", "", 63, true},
        {"Scratch", "Scratch", 63, true},
        {"Scratch", "Scratch disk", 63, false},
        {"Scratch", "scratch", 63, true},
        {"Scratch", "Scratchy", 63, false},
        {cut, cut + "olume", 63, true},
        {cut, cut, 63, true},
        {cut, std::string(62, 'v'), 63, false},
        {cut, std::string(62, 'v') + "x" + "olume", 63, false},
        {std::string(31, 't'), std::string(31, 't') + "emplate", 31, true},
        {std::string(31, 't'), std::string(31, 't') + "emplate", 63, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored + " / " + c.name);
        tb::Str255 stored, name;
        SetPString(stored, c.stored);
        SetPString(name, c.name);
        EXPECT_EQ(StoredPrefNameMatches(stored, c.max, name), c.matches);
    }
}

// Scratch files go to the volume the preferences name, found again after a
// restart by the name the file kept.
TEST(PrefsStoredNames, TheScratchVolumeIsFoundByItsNameCutInTheFile) {
    TempDir dir;
    // The name has 63 + 7 = 70 characters, so the preferences can keep only its first 63, all of
    // them the same letter.
    const std::string name = std::string(63, 'v') + "olume 2";
    std::filesystem::create_directory(dir / name);
    // Both variables have to be set before the refresh, which is when the list of volumes is read
    // again. The second one keeps the machine's real volumes out of the test.
    setenv("QUORVANE_VOLUMES", (dir / name).c_str(), 1);
    setenv("QUORVANE_ONLY_LISTED_VOLUMES", "1", 1);
    tb::FSRefreshVolumes();
    for (bool sameStart : {true, false}) {
        SCOPED_TRACE(sameStart);
        // Both names are 63 characters long and so count as possibly cut. The first is the true
        // beginning of the volume's name, while the second differs in its last character and must
        // not match.
        SetPString(gTemporaryDataVolumeName, sameStart ? name.substr(0, 63) : std::string(62, 'v') + "x");
        qvtest::CatalogBuilder b;
        ASSERT_EQ(NewTempFile(b.info()), tb::noErr);
        // Searching backwards from position 0 can only match at the very start, so this asks
        // whether the path begins with the volume's folder. The slash keeps a folder with a longer
        // name from matching.
        EXPECT_EQ(b.info()->scratchFileRef.path.rfind(dir / name + "/", 0) == 0, sameStart)
            << b.info()->scratchFileRef.path;
        // The scratch file is deleted in every round, before its volume's folder is removed below.
        DeleteTempFile(b.info());
    }
    std::filesystem::remove_all(dir / name);
    unsetenv("QUORVANE_VOLUMES");
    unsetenv("QUORVANE_ONLY_LISTED_VOLUMES");
    // The volumes are read again after the variables are gone, and the stored name is emptied.
    // Otherwise later tests in this process would look for a volume that no longer exists.
    tb::FSRefreshVolumes();
    gTemporaryDataVolumeName[0] = 0;
}

}  // namespace
