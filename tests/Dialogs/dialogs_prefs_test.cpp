// The preferences dialogs, loaded from their resources and driven as a user
// would, with the preferences file in a folder of the test's own.
#include "Sources/Dialogs/dialogs_prefs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Sources/Palvek/filing_prefs.h"
#include "Sources/Palvek/utilities_draw.h"
#include "Toolbox/Dialogs.h"
#include "Toolbox/Drawing.h"
#include "Toolbox/Fonts.h"
#include "Toolbox/Icons.h"
#include "Toolbox/Text.h"
#include "tests/support/AppFixture.h"
#include "tests/support/DialogRun.h"
#include "tests/support/ListedVolumes.h"
#include "tests/support/TempDir.h"
#include "tests/support/TreeBuilder.h"

using namespace qvtest;

namespace {

// The text is stored with its length in the first byte and the characters after it.
std::string PText(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

// The caller keeps the text within 255 bytes and within the buffer; neither is checked here.
void SetP(unsigned char* p, const std::string& text) {
    p[0] = uint8_t(text.size());
    std::memcpy(p + 1, text.data(), text.size());
}

// The dialogs with catalog windows open and the preferences file kept apart.
class PrefsDialogs : public AppWindowsTest {
protected:
    // The configuration folder is redirected before any dialog can save, and the defaults are set
    // so that each test starts from the same globals.
    void SetUp() override {
        AppWindowsTest::SetUp();
        // An unset variable leaves savedConfig empty, which tells TearDown to unset it again
        // rather than set it to an empty text.
        if (const char* old = std::getenv("XDG_CONFIG_HOME")) savedConfig = old;
        setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
        SetDefaultPreferences();
    }
    // Undoes SetUp in reverse and resets the globals, so that neither the path nor a changed
    // preference reaches the next test.
    void TearDown() override {
        if (savedConfig.empty()) unsetenv("XDG_CONFIG_HOME");
        else setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);
        SetDefaultPreferences();
        AppWindowsTest::TearDown();
    }
    std::string PrefsPath() const { return config / "quorvane/quorvane.prefs"; }
    // Whether the file on disk holds the globals as they stand.
    bool SavedAsTheyStand() const {
        // A missing file reads as empty and fails the size test below, so "not saved" and "saved
        // with other values" both give false.
        std::ifstream in(PrefsPath(), std::ios::binary);
        const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        uint8_t image[kPrefsFixedSize];
        BuildPreferencesImage(image);
        // Compares just the fixed part; the file may hold more after it.
        return file.size() >= kPrefsFixedSize && std::memcmp(file.data(), image, kPrefsFixedSize) == 0;
    }
    // The folder starts empty for each test, so a file that opens means something was saved during
    // this test.
    bool Saved() const { return std::ifstream(PrefsPath()).good(); }

    TempDir config;
    std::string savedConfig;
};

// The entry of a font popup showing another family than `number`'s.
int16_t OtherFamilyEntry(tb::DialogRef d, int16_t popup, int16_t number) {
    // Popup entries count from 1, which leaves 0 free to mean that no other family was found.
    for (int16_t i = 1; i <= tb::CountDialogPopupItems(d, popup); ++i)
        if (tb::FontNumberForFontName(tb::GetDialogPopupItemText(d, popup, i)) != number) return i;
    return 0;
}

// Chooses in a font popup a family other than `current`'s, named into `chosen`.
DialogAction ChooseOtherFamily(int16_t popup, const int16_t& current, std::string& chosen) {
    // `current` is held by reference and read when the action runs, not when it is made. It and
    // `chosen` must therefore outlive the dialog run.
    return [popup, &current, &chosen](tb::DialogRef d) {
        const int16_t entry = OtherFamilyEntry(d, popup, current);
        // A failed assertion leaves just this action, not the test, so the popup is not changed
        // with entry 0.
        ASSERT_GT(entry, 0);
        chosen = tb::GetDialogPopupItemText(d, popup, entry);
        tb::DialogTestChoosePopupItem(d, popup, entry);
    };
}

}  // namespace

TEST_F(PrefsDialogs, CreatorIsFourCharactersPaddedWithSpaces) {
    struct Case {
        const char* typed;
        tb::OSType stored;
    };
    // Short texts are filled up with spaces on the right: "ab" gains two and an empty text becomes
    // four. A full four-character text is stored as typed.
    const Case cases[] = {{"ab", tb::FourCC("ab  ")}, {"R*ch", tb::FourCC("R*ch")}, {"", tb::FourCC("    ")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        DialogRun run({Expect([](tb::DialogRef d) { EXPECT_EQ(tb::GetDialogItemText(d, 5), "ttxt"); }),
                       Text(5, c.typed), Click(1)});
        // Setting this after the run is built is early enough, since the actions are not carried
        // out until the dialog is open.
        textCreator = tb::FourCC("ttxt");
        DoPreferencesDialog(nullptr, nullptr);
        EXPECT_EQ(textCreator, c.stored);
        // The file must match the creator just stored, so one left by the previous case does not
        // pass.
        EXPECT_TRUE(SavedAsTheyStand());
    }
}

// Entry 4 of the popup opens a second dialog on top of the first, so the actions that follow go to
// the inner one until its OK is accepted. Only then do they reach the main dialog again.
TEST_F(PrefsDialogs, OtherIndentationIsStoredOnOkAndShownInThePopup) {
    SetP(indentChars, " ");
    // The entry shows the chosen characters in parentheses after a no-break space.
    const std::string shown = "Other…\u00a0(->)";
    DialogRun run({Choose(8, 4),
                   Expect([](tb::DialogRef d) { EXPECT_EQ(tb::GetDialogItemText(d, 4), " "); }),
                   Text(4, ""), Click(1),       // refused: the dialog stays
                   Text(4, "->"), Click(1),
                   Expect([&](tb::DialogRef d) {
                       EXPECT_EQ(tb::GetDialogItemValue(d, 8), 4);
                       EXPECT_EQ(tb::GetDialogPopupItemText(d, 8, 4), shown);
                       // The inner OK changes what the popup shows; the global waits for the OK of
                       // the main dialog.
                       EXPECT_EQ(PText(indentChars), " ");  // not before OK
                   }),
                   Click(1)});
    DoPreferencesDialog(nullptr, nullptr);
    // Had the empty text been accepted, the inner dialog would have closed early and the later
    // texts would have gone to the wrong dialog.
    EXPECT_EQ(run.done(), 8u);
    EXPECT_EQ(PText(indentChars), "->");
    EXPECT_TRUE(SavedAsTheyStand());

    // The popup shows the stored characters the next time.
    DialogRun again({Expect([&](tb::DialogRef d) {
                         EXPECT_EQ(tb::GetDialogItemValue(d, 8), 4);
                         EXPECT_EQ(tb::GetDialogPopupItemText(d, 8, 4), shown);
                     }),
                     Click(2)});
    DoPreferencesDialog(nullptr, nullptr);
}

TEST_F(PrefsDialogs, CancelKeepsTheIndentationWhateverWasChosen) {
    struct Case {
        const char* what;
        std::vector<DialogAction> actions;
    };
    // The first case accepts the inner dialog and cancels the main one, the second opens no inner
    // dialog, and the third cancels both.
    const std::vector<Case> cases = {
        {"other characters", {Choose(8, 4), Text(4, "::"), Click(1), Click(2)}},
        {"a tab", {Choose(8, 1), Click(2)}},
        {"other, cancelled twice", {Choose(8, 4), Text(4, "x"), Click(2), Click(2)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetP(indentChars, "--");
        DialogRun run(c.actions);
        DoPreferencesDialog(nullptr, nullptr);
        EXPECT_EQ(run.done(), c.actions.size());
        EXPECT_EQ(PText(indentChars), "--");
        // No case may write the file, so this stays meaningful through the whole loop although the
        // folder is shared.
        EXPECT_FALSE(Saved());
    }
}

TEST_F(PrefsDialogs, OptionsAndSeparatorAreStoredOnOk) {
    // With these values three boxes are on and two are off. At least two of the ticked ones stand
    // for a bit that is clear, so unticking them sets it.
    gPrefFlags = 0;
    openLastUsedFiles = 1;
    rememberWindowPositions = 0;
    exportUsingCommas = 0;
    DialogRun run({Expect([](tb::DialogRef d) {
                       for (int16_t item : {16, 17, 18}) EXPECT_EQ(tb::GetDialogItemValue(d, item), 1) << item;
                       for (int16_t item : {15, 19}) EXPECT_EQ(tb::GetDialogItemValue(d, item), 0) << item;
                   }),
                   Click(15), Click(16), Click(17), Click(18), Click(19), Choose(10, 2), Click(1)});
    DoPreferencesDialog(nullptr, nullptr);
    EXPECT_EQ(rememberWindowPositions, 1);
    EXPECT_EQ(openLastUsedFiles, 0);
    EXPECT_EQ(exportUsingCommas, 1);
    // Comparing the whole word also shows that the two settings kept in globals of their own left
    // no bit here.
    EXPECT_EQ(gPrefFlags, kPrefNoSplash | kPrefEmptyTrashWithoutAsking | kPrefOpenReadOnly);
}

TEST_F(PrefsDialogs, UnmountedTemporaryVolumeSurvivesOkUnlessOneIsPicked) {
    TempDir volumes;
    std::filesystem::create_directories(volumes / "Spare");
    ListedVolumes listed;
    listed.Add(volumes / "Spare");
    struct Case {
        const char* what;
        const char* saved;
        std::vector<DialogAction> actions;
        const char* after;
    };
    // A saved name with no mounted volume is kept, and so is an empty one. "SPARE" finds the
    // mounted "Spare" whatever the case of its letters and is stored in the volume's own spelling.
    const std::vector<Case> cases = {
        {"not mounted, OK", "Gone Disk", {Click(1)}, "Gone Disk"},
        {"none chosen yet, OK", "", {Click(1)}, ""},
        {"not mounted, a volume picked", "Gone Disk", {Choose(12, 1), Click(1)}, "Spare"},
        {"mounted, OK", "SPARE", {Click(1)}, "Spare"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetP(gTemporaryDataVolumeName, c.saved);
        // A marker value: it must still be there when the saved name was kept.
        gTemporaryDataVolumeCrDate = 77;
        DialogRun run(c.actions);
        DoPreferencesDialog(nullptr, nullptr);
        EXPECT_EQ(PText(gTemporaryDataVolumeName), c.after);
        // True for the first two cases. In the other two the name is taken from the mounted
        // volume, so the marker says nothing about them.
        if (std::string(c.after) == c.saved) {
            EXPECT_EQ(gTemporaryDataVolumeCrDate, 77u);
        }
    }
}

// Hilite 255 is a dimmed button and 0 an active one. Both copy buttons must follow whether a
// catalog window was handed to the dialog.
TEST_F(PrefsDialogs, CopyButtonsNeedACatalogInFront) {
    struct Case {
        const char* what;
        bool catalog;
        int16_t hilite;
    };
    const Case cases[] = {{"no window", false, 255}, {"a catalog", true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WindowRef w = c.catalog ? OpenTestCatalog("front.qvc") : nullptr;
        DialogRun run({Expect([&](tb::DialogRef d) {
                           EXPECT_EQ(tb::GetDialogItemHilite(d, 16), c.hilite);
                           EXPECT_EQ(tb::GetDialogItemHilite(d, 17), c.hilite);
                       }),
                       Click(2)});
        DoDefaultsPreferencesDialog(w ? GetWindowRecord(w) : nullptr, w);
        EXPECT_EQ(run.done(), 2u);
    }
}

TEST_F(PrefsDialogs, CopyButtonsActAtOnceWhateverEndsTheDialog) {
    WindowRef w = OpenTestCatalog("front.qvc");
    // Alert 69 is answered with item 1 and alert 70 with item 2, one for each button clicked.
    AlertScript alerts({{69, {1}}, {70, {2}}});
    DialogRun run({Click(16), Click(17), Click(2)});
    DoDefaultsPreferencesDialog(GetWindowRecord(w), w);
    EXPECT_EQ(alerts.shown(), (std::vector<int16_t>{69, 70}));
    // The dialog ended with Cancel, so this save came from the button and not from OK.
    EXPECT_TRUE(SavedAsTheyStand());  // the catalog's settings became the defaults, and were saved
}

TEST_F(PrefsDialogs, DefaultsStoreTheWindowSizeSteps) {
    // The sizes are stored from 0 and the popup entries count from 1: a stored 1 shows as entry 2,
    // and choosing entry 3 stores 2.
    defaultWindowSize[0] = 1;
    defaultWindowSize[1] = 2;
    DialogRun run({Expect([](tb::DialogRef d) {
                       EXPECT_EQ(tb::GetDialogItemValue(d, 5), 2);
                       EXPECT_EQ(tb::GetDialogItemValue(d, 7), 3);
                   }),
                   Choose(5, 3), Choose(7, 1), Click(1)});
    DoDefaultsPreferencesDialog(nullptr, nullptr);
    EXPECT_EQ(defaultWindowSize[0], 2);
    EXPECT_EQ(defaultWindowSize[1], 0);
    EXPECT_TRUE(SavedAsTheyStand());
}

TEST_F(PrefsDialogs, DefaultTemplateAndLayoutComeFromTheirFolders) {
    TempDir data;
    // The type and creator of the files are kept in extended attributes, so the lists cannot be
    // set up without them. Skipping here comes before the environment is changed.
    if (!XattrsSupported(data.path())) GTEST_SKIP() << "no extended attributes here";
    const std::string savedData = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
    setenv("XDG_DATA_HOME", data.path().c_str(), 1);
    TreeBuilder tree(data.path());
    // 42 characters, more than the 31 that the preference keeps.
    const std::string longName = "A Template Whose Name Runs Past Thirty-One";
    for (const std::string& name : {std::string("Alpha"), std::string("Beta"), longName}) {
        tree.File("quorvane/label-templates/" + name, 4);
        tree.SetFinderInfo("quorvane/label-templates/" + name, FinderInfoSpec{FourCC("LTMP"), FourCC("qVoR"), 0});
    }
    tree.File("quorvane/label-sheets/Avery", 4);
    tree.SetFinderInfo("quorvane/label-sheets/Avery", FinderInfoSpec{FourCC("LPAG"), FourCC("qVoR"), 0});
    // Sorted, the long name comes first, then Alpha, then Beta, so "BETA" must show as entry 3.
    // "Gone" matches no layout and falls back on entry 1.
    SetP(defaultLabelTemplate, "BETA");
    SetP(defaultLabelSheetLayout, "Gone");
    DialogRun run({Expect([&](tb::DialogRef d) {
                       EXPECT_EQ(tb::CountDialogPopupItems(d, 10), 3);
                       EXPECT_EQ(tb::GetDialogItemValue(d, 10), 3);  // by name, case ignored
                       EXPECT_EQ(tb::GetDialogItemValue(d, 13), 1);  // the saved one is gone: the first
                   }),
                   Choose(10, 1), Click(1)});
    DoDefaultsPreferencesDialog(nullptr, nullptr);
    // The stored name is cut to "A Template Whose Name Runs Past".
    EXPECT_EQ(PText(defaultLabelTemplate), longName.substr(0, 31));
    // Nothing was chosen in this popup; OK stored the entry it had fallen back on.
    EXPECT_EQ(PText(defaultLabelSheetLayout), "Avery");
    // The checks above do not end the test when they fail, so the variable is put back in that
    // case too.
    if (savedData.empty()) unsetenv("XDG_DATA_HOME");
    else setenv("XDG_DATA_HOME", savedData.c_str(), 1);
}

TEST_F(PrefsDialogs, PrintingFontAloneSavesAndRedrawsNoWindow) {
    WindowRef a = OpenTestCatalog("a.qvc"), b = OpenTestCatalog("b.qvc");
    // Lets the new windows finish their first layout, so that a mark found later comes from the
    // dialog.
    RunLoopUntilIdle();
    ASSERT_EQ(Catalog(a)->needsSetUpList, 0);
    ASSERT_EQ(Catalog(b)->needsSetUpList, 0);
    const int16_t listFont = gCurrentFont;
    gPrintingFontSize = 9;
    std::string chosen;
    // Entry 7 of the size popup is 24 points.
    DialogRun run({ChooseOtherFamily(8, gPrintingCurrentFont, chosen), Choose(9, 7), Click(1)});
    DoFontIconSettingsDialog(GetWindowRecord(b), b);
    EXPECT_EQ(gPrintingCurrentFont, tb::FontNumberForFontName(chosen));
    EXPECT_EQ(gPrintingFontSize, 24);
    EXPECT_EQ(gCurrentFont, listFont);
    // Read before the loop runs again, since running it could clear the marks and hide an unwanted
    // redraw.
    EXPECT_EQ(Catalog(a)->needsSetUpList, 0);
    EXPECT_EQ(Catalog(b)->needsSetUpList, 0);
    EXPECT_TRUE(SavedAsTheyStand());
}

TEST_F(PrefsDialogs, ListFontRedrawsEveryCatalogWindow) {
    WindowRef a = OpenTestCatalog("a.qvc"), b = OpenTestCatalog("b.qvc");
    RunLoopUntilIdle();
    // Taken with the old font after the layout has settled, as the measure for the smaller pages
    // expected below.
    const int16_t rowsA = Catalog(a)->pane1PageLines, rowsB = Catalog(b)->pane1PageLines;
    ASSERT_GT(rowsA, 0);
    std::string chosen;
    DialogRun run({ChooseOtherFamily(4, gCurrentFont, chosen), Choose(5, 7), Click(1)});
    DoFontIconSettingsDialog(GetWindowRecord(b), b);
    EXPECT_EQ(gCurrentFont, tb::FontNumberForFontName(chosen));
    EXPECT_EQ(gFontSize, 24);
    EXPECT_TRUE(SavedAsTheyStand());
    // Both windows are laid out again: taller rows, fewer of them to a page.
    RunLoopUntilIdle();
    EXPECT_LT(Catalog(a)->pane1PageLines, rowsA);
    EXPECT_LT(Catalog(b)->pane1PageLines, rowsB);
}

// The Other size field takes three digits: 1024 cannot be typed, 999 is the largest size.
TEST_F(PrefsDialogs, OtherSizeTakesOneTo999AndCancelKeepsTheWorkingSize) {
    // 9 points is entry 2 of the size popup; entry 9 is Other, which opens the inner dialog.
    gFontSize = 9;
    DialogRun run({Expect([](tb::DialogRef d) { EXPECT_EQ(tb::GetDialogItemValue(d, 5), 2); }),
                   Choose(5, 9),
                   Expect([](tb::DialogRef d) { EXPECT_EQ(tb::GetDialogItemText(d, 4), "9"); }),
                   Text(4, "0"), Click(1), Text(4, "102"),
                   [](tb::DialogRef d) {
                       // The caret stands after the third digit with nothing selected, so the key
                       // would make 1024 if the field took a fourth digit.
                       tb::SelectDialogItemText(d, 4, 3, 3);
                       tb::DialogTestPressKey(d, '4', false);
                   },
                   Expect([](tb::DialogRef d) { EXPECT_EQ(tb::GetDialogItemText(d, 4), "102"); }),
                   Text(4, "999"), Click(1),
                   Expect([](tb::DialogRef d) {
                       // The dialog works on gFISCTextSize, and the size of the lists changes no
                       // earlier than the main OK.
                       EXPECT_EQ(gFISCTextSize, 999);
                       EXPECT_EQ(tb::GetDialogItemValue(d, 5), 9);
                   }),
                   Choose(5, 9), Text(4, "12"), Click(2),
                   Expect([](tb::DialogRef) { EXPECT_EQ(gFISCTextSize, 999); }),
                   Choose(5, 4),
                   Expect([](tb::DialogRef) { EXPECT_EQ(gFISCTextSize, 12); }),
                   Click(2)});
    DoFontIconSettingsDialog(nullptr, nullptr);
    // The refused "0" kept the inner dialog open for the texts after it, and both inner endings
    // returned to the main dialog, so all 18 actions found their place.
    EXPECT_EQ(run.done(), 18u);
    // The working size had reached 12 by then.
    EXPECT_EQ(gFontSize, 9);  // the main dialog was cancelled
    EXPECT_FALSE(Saved());
}

TEST_F(PrefsDialogs, ListOptionsAndIconSizesAreStoredOnOk) {
    // Box 13 shows the opposite of this bit, so it starts unticked and its click clears the bit.
    // Box 14 is the other way round: ticked at first, its click sets the plain background.
    gPrefFlags = kPrefNeverCondense;
    gIconSize = 16;
    gNewPrintingIconSize = 16;
    DialogRun run({Expect([](tb::DialogRef d) {
                       EXPECT_EQ(tb::GetDialogItemValue(d, 13), 0);  // never condense: unchecked
                       EXPECT_EQ(tb::GetDialogItemValue(d, 14), 1);  // tinted background
                       EXPECT_EQ(tb::GetDialogItemValue(d, 6), 2);
                   }),
                   Click(12), Click(13), Click(14), Click(15), Click(16), Choose(6, 3), Choose(10, 1), Click(1)});
    DoFontIconSettingsDialog(nullptr, nullptr);
    // kPrefNeverCondense must be gone, and the four other boxes must each have added their bit.
    EXPECT_EQ(gPrefFlags, kPrefReportsUseListFont | kPrefPlainListBackground | kPrefDatesWithTime | kPrefRelativeDates);
    // Entry 3 of this popup is 32, while entry 1 of the printing popup is 12.
    EXPECT_EQ(gIconSize, 32);
    EXPECT_EQ(gNewPrintingIconSize, 12);
    EXPECT_TRUE(SavedAsTheyStand());
}

// The folder icon sits in the lower right of the item at the smaller sizes.
TEST(FontIconSamples, IconSampleShrinksToItsSize) {
    tb::IconRef folder = tb::GetIconRef(tb::FourCC("macs"), tb::FourCC("fldr"));
    if (!folder) GTEST_SKIP() << "the icon theme has no folder icon";
    // Fetched just to learn whether the theme has the icon, so it is given back at once.
    tb::ReleaseIconRef(folder);
    struct Case {
        int16_t size;
        int left, top, right, bottom;  // the drawn pixels lie inside
    };
    // At 16 the icon has to lie in columns 16 to 31 and rows 8 to 23. The area for 12 is 14 pixels
    // each way, which leaves 2 to spare.
    const Case cases[] = {{32, 0, 0, 32, 32}, {16, 16, 8, 32, 24}, {12, 18, 8, 32, 22}};
    // The expected background of the sample; pixels of another colour count as part of the icon.
    const tb::RGBColor grey = windowCompBkgnd;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        tb::CGContextRef ctx = tb::CGBitmapContextCreate(32, 32);
        ASSERT_NE(ctx, nullptr);
        FISDrawSampleIconInContext(ctx, tb::Rect{0, 0, 32, 32}, c.size);
        // Starts outside the bitmap, so the first drawn pixel sets all four edges and maxX stays
        // at -1 when there is none.
        int minX = 99, minY = 99, maxX = -1, maxY = -1;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                const tb::RGBColor p = tb::CGBitmapContextPixel(ctx, x, y);
                // The components have 16 bits; comparing the high bytes keeps small differences in
                // the low ones from counting as drawing.
                if (p.red >> 8 == grey.red >> 8 && p.green >> 8 == grey.green >> 8 && p.blue >> 8 == grey.blue >> 8)
                    continue;
                minX = std::min(minX, x), maxX = std::max(maxX, x);
                minY = std::min(minY, y), maxY = std::max(maxY, y);
            }
        // Released before the assertion, which would otherwise return from the test without doing
        // so.
        tb::CGContextRelease(ctx);
        ASSERT_GE(maxX, 0) << "nothing drawn";
        EXPECT_GE(minX, c.left);
        EXPECT_GE(minY, c.top);
        // The right and bottom edges of the area are exclusive: 31 is the last column allowed.
        EXPECT_LT(maxX, c.right);
        EXPECT_LT(maxY, c.bottom);
        // At 32 the drawing must span more than 16 pixels, at 12 more than 6.
        EXPECT_GT(maxX - minX, c.size / 2);  // drawn at about its size, not shrunk further
    }
}
