// The label number texts and the dialogs of a template's size, the printer
// position, a template's name and label copies, driven as a user would.
#include "Sources/Labels/labelDialogs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Sources/Dialogs/dialogs.h"
#include "Sources/Interface/selection.h"
#include "Sources/Palvek/filing_prefs.h"
#include "Sources/Palvek/menus.h"
#include "Sources/Palvek/utilities.h"
#include "Toolbox/Dialogs.h"
#include "Toolbox/Menus.h"
#include "tests/support/AppFixture.h"
#include "tests/support/DialogRun.h"
#include "tests/support/TempDir.h"

using namespace qvtest;

namespace {

// The locale's decimal separator for one test.
class Separator {
public:
    // The separator lives in the global intlStuff, so the old byte is kept here and the destructor
    // puts it back. That way a failing check or an early return cannot leave a comma behind for
    // later tests.
    explicit Separator(char c) : saved_(intlStuff[0]) { intlStuff[0] = uint8_t(c); }
    ~Separator() { intlStuff[0] = saved_; }

private:
    uint8_t saved_;
};

}  // namespace

TEST(LabelNumbers, TextsAreCheckedAndWrittenWithThreeDecimals) {
    // `normal` is the text expected after an accepted check. It stays empty for refused cases,
    // where the typed text itself is expected back.
    struct Case {
        char separator;
        const char* typed;
        bool valid;
        const char* normal;
    };
    // Accepted texts are rounded to three decimals, then lose trailing zeros but keep one fraction
    // digit: 2.7516 becomes 2.752 and 12 becomes 12.0. Rounding may carry into the whole part, as
    // 0.9996 gives 1.0 and 999.9999 gives 1000.0, although a typed 1234 is refused.
    const Case cases[] = {
        {'.', "3.14159", true, "3.142"}, {'.', "0.5", true, "0.5"},   {'.', "2.7516", true, "2.752"},
        {'.', "2.7", true, "2.7"},       {'.', "12", true, "12.0"},    {'.', "", true, "0.0"},
        {'.', "0.9996", true, "1.0"},    {'.', "999.9999", true, "1000.0"}, {'.', "0.009", true, "0.009"},
        {'.', "1234", false, ""},        {'.', "1.2.3", false, ""},    {'.', "1,5", false, ""},
        {'.', "-1", false, ""},          {'.', "1e3", false, ""},
        {',', "2,5", true, "2,5"},       {',', "2.5", false, ""},      {',', "0,01", true, "0,01"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(1, k.separator) + " " + k.typed);
        Separator sep(k.separator);
        // The check rewrites its argument in place, so each case works on a copy.
        std::string text = k.typed;
        EXPECT_EQ(LCheckForValidFloat(text), k.valid);
        if (k.valid) EXPECT_EQ(text, k.normal);
        else EXPECT_EQ(text, k.typed);
    }
}

TEST(LabelNumbers, NormalTextsOfLengthsAndUnitRoundTrips) {
    Separator sep('.');
    struct Case {
        float value;
        const char* text;
    };
    for (const Case& k : {Case{2.75f, "2.75"}, Case{2.54f, "2.54"}, Case{3.0f, "3.0"}, Case{0.01f, "0.01"},
                          Case{0.9996f, "1.0"}, Case{6.985f, "6.985"}})
        EXPECT_EQ(Float2Str(k.value), k.text) << k.value;
    // Lengths survive a change of unit because the text is rounded to three decimals each time:
    // 2.75 inches times 2.54 is 6.985, and that converts back to 2.75 without a visible float
    // error.
    EXPECT_EQ(Float2Str(Str2Float("1.0") * kInchesToCentimetres), "2.54");
    EXPECT_EQ(Float2Str(Str2Float("2.54") * kCentimetresToInches), "1.0");
    EXPECT_EQ(Float2Str(Str2Float("2.75") * kInchesToCentimetres), "6.985");
    EXPECT_EQ(Float2Str(Str2Float("6.985") * kCentimetresToInches), "2.75");
    // A single fraction digit stands for hundreds of thousandths.
    EXPECT_FLOAT_EQ(Str2Float("1.5"), 1.5f);
}

// An empty text is accepted and becomes 0. A space or a decimal separator is refused, even when
// the value would be whole, and the text is then left as typed.
TEST(LabelNumbers, WholeNumbersAreDigitsOnly) {
    struct Case {
        const char* typed;
        bool valid;
        const char* after;
    };
    for (const Case& k : {Case{"", true, "0"}, Case{"12", true, "12"}, Case{"1 2", false, "1 2"},
                          Case{"1.0", false, "1.0"}}) {
        std::string text = k.typed;
        EXPECT_EQ(LCheckForValidInt(text), k.valid) << k.typed;
        EXPECT_EQ(text, k.after);
    }
}

// The second argument chooses centimetres. The boundary value itself differs by limit and unit: a
// length of 40.01 inches passes while 101.61 centimetres is refused, and an offset of 10.0 inches
// is refused while 25.4 centimetres passes.
TEST(LabelNumbers, LimitsCompareTheSinglePrecisionLength) {
    EXPECT_FALSE(LTemplateLengthTooLarge(Str2Float("40.01"), false));
    EXPECT_TRUE(LTemplateLengthTooLarge(Str2Float("40.011"), false));
    EXPECT_TRUE(LTemplateLengthTooLarge(Str2Float("101.61"), true));
    EXPECT_FALSE(LTemplateLengthTooLarge(Str2Float("101.609"), true));
    EXPECT_TRUE(LPrintOffsetTooLarge(Str2Float("10.0"), false));
    EXPECT_FALSE(LPrintOffsetTooLarge(Str2Float("9.999"), false));
    EXPECT_FALSE(LPrintOffsetTooLarge(Str2Float("25.4"), true));
    EXPECT_TRUE(LPrintOffsetTooLarge(Str2Float("25.401"), true));
}

namespace {

// The dialogs with windows of the running program, the preferences file in
// a folder of the test's own, and alerts answered and recorded.
class LabelDialogs : public AppWindowsTest {
protected:
    void SetUp() override {
        AppWindowsTest::SetUp();
        // The value is copied into a string because the pointer from getenv may no longer be valid
        // once setenv replaces the variable.
        if (const char* old = std::getenv("XDG_CONFIG_HOME")) savedConfig = old;
        setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
        SetDefaultPreferences();
        savedSeparator = intlStuff[0];
        intlStuff[0] = '.';
        // The lambda reads `answer` when an alert appears, not when it is installed, so a test can
        // change the reply between two dialogs.
        SetAlertAnswerer([this](const AlertRequest& r) {
            alerts.push_back(r.number);
            return answer;
        });
    }
    void TearDown() override {
        // The answerer captures this fixture, so it is removed first; left installed, it would
        // point to a destroyed object once the test ends.
        SetAlertAnswerer(nullptr);
        intlStuff[0] = savedSeparator;
        // An empty saved value stands for a variable that was not set, so it is removed rather
        // than set to an empty text.
        if (savedConfig.empty()) unsetenv("XDG_CONFIG_HOME");
        else setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);
        SetDefaultPreferences();
        AppWindowsTest::TearDown();
    }
    std::string PrefsPath() const { return config / "quorvane/quorvane.prefs"; }

    TempDir config;
    std::string savedConfig;
    uint8_t savedSeparator = '.';
    // Alert numbers in the order they were shown; an empty list proves that a refusal came without
    // an alert.
    std::vector<int16_t> alerts;
    // The button number returned for each alert until a test changes it.
    int16_t answer = 1;
};


// The heights are given from the bottom up, not from the top down. With no flags the lengths are
// inches and no outline is printed.
LabelTemplateDimensions Dims(float width, float b, float m, float t, uint16_t flags = 0) {
    LabelTemplateDimensions d;
    d.templateWidth = width;
    d.bottomHeight = b;
    d.middleHeight = m;
    d.topHeight = t;
    d.dimFlags = flags;
    return d;
}

}  // namespace

TEST_F(LabelDialogs, DimensionsRefuseATooTallTemplateAndTakeOneJustBelow) {
    LabelTemplateDimensions dim = Dims(2, 1, 1, 1);
    {
        // The first OK adds 20 + 20 + 0.02 = 40.02 inches, over the limit, so alert 74 appears and
        // the dialog stays open with field 8 selected. With 0.009 the sum is 40.009, which passes.
        DialogRun run({Text(8, "20"), Text(10, "20"), Text(12, "0.02"), Click(1), ExpectSelected(8),
                       Text(12, "0.009"), ExpectText(12, "0.009"), Click(1)});
        EXPECT_TRUE(LDoLabelTemplateDimensionsDialog(nullptr, nullptr, dim));
        // All eight steps must have run; otherwise the dialog closed before the refusal was tried.
        EXPECT_EQ(run.done(), 8u);
    }
    EXPECT_EQ(alerts, std::vector<int16_t>{74});
    EXPECT_FLOAT_EQ(dim.bottomHeight, 20.0f);
    EXPECT_FLOAT_EQ(dim.topHeight, 0.009f);
    EXPECT_FLOAT_EQ(dim.templateWidth, 2.0f);
}

TEST_F(LabelDialogs, DimensionsConvertUnitsAndCancelLeavesTheCallersCopy) {
    LabelTemplateDimensions dim = Dims(2.75f, 1, 0.5f, 0.25f);
    {
        // The second click on centimetres must not convert again, which would turn 6.985 into
        // about 17.742. Item 19 switches on the outline flag.
        DialogRun run({Click(15), ExpectText(5, "6.985"), ExpectText(8, "2.54"), Click(15), ExpectText(5, "6.985"),
                       Click(19), Click(1)});
        EXPECT_TRUE(LDoLabelTemplateDimensionsDialog(nullptr, nullptr, dim));
    }
    EXPECT_FLOAT_EQ(dim.templateWidth, 6.985f);
    EXPECT_EQ(dim.dimFlags, kLTDCentimetres | kLTDPrintOutline);
    {
        // The switch to inches and the bad text in field 8 touch only the dialog's own fields.
        // Cancel closes without checking them, and the caller's lengths and flags stay as they
        // were.
        DialogRun run({Click(14), ExpectText(5, "2.75"), Text(8, "x"), Click(2)});
        EXPECT_FALSE(LDoLabelTemplateDimensionsDialog(nullptr, nullptr, dim));
    }
    EXPECT_FLOAT_EQ(dim.templateWidth, 6.985f);
    EXPECT_EQ(dim.dimFlags, kLTDCentimetres | kLTDPrintOutline);
    // An invalid field stops OK until it is mended.
    const uint32_t beeps = tb::SysBeepCount();
    {
        DialogRun run({Text(5, "1.2.3"), Click(1), ExpectSelected(5), Text(5, "3"), Click(1)});
        EXPECT_TRUE(LDoLabelTemplateDimensionsDialog(nullptr, nullptr, dim));
    }
    // A malformed number is reported by a beep and by selecting the field; alert 74 is kept for a
    // template that is too tall.
    EXPECT_GT(tb::SysBeepCount(), beeps);
    EXPECT_FLOAT_EQ(dim.templateWidth, 3.0f);
    EXPECT_TRUE(alerts.empty());
}

TEST_F(LabelDialogs, PrinterPositionRefusesTenInchesAndSavesThePreferences) {
    // The vertical offset comes first and the horizontal one second, and both signs start at 0, so
    // the clicks on items 6 and 10 have something to change.
    printTweak = PrintTweak{1.0f, 0.5f, 0, 0, 0, 0};
    {
        DialogRun run({Text(7, "10.0"), Click(1), ExpectSelected(7), Text(7, "9.999"), Click(6), Click(10), Click(1)});
        LDoTweakPositionDialog(nullptr, nullptr);
    }
    // Unlike the height limit of a template, an offset that is too large is refused without an
    // alert.
    EXPECT_TRUE(alerts.empty());
    EXPECT_FLOAT_EQ(printTweak.verticalOffset, 9.999f);
    EXPECT_FLOAT_EQ(printTweak.horizontalOffset, 0.5f);
    EXPECT_EQ(printTweak.verticalPositive, 1);
    EXPECT_EQ(printTweak.horizontalPositive, 1);
    // The file holds the new offsets: reading it back gives them.
    printTweak = PrintTweak{};
    // The global was cleared just before, so the values checked below can only come from the file.
    ASSERT_EQ(LoadPreferencesFile(), tb::noErr);
    EXPECT_FLOAT_EQ(printTweak.verticalOffset, 9.999f);
    EXPECT_EQ(printTweak.verticalPositive, 1);

    // Centimetres: the fields convert, 25.4 is taken; Cancel changes nothing.
    {
        // 9.999 inches times 2.54 is 25.39746, shown as 25.397. Item 14 means centimetres here,
        // whereas in the dimensions dialog 14 is inches and 15 is centimetres.
        DialogRun run({Click(14), ExpectText(7, "25.397"), Text(7, "25.4"), Click(1)});
        LDoTweakPositionDialog(nullptr, nullptr);
    }
    EXPECT_EQ(printTweak.tweakUnits, 1);
    EXPECT_FLOAT_EQ(printTweak.verticalOffset, 25.4f);
    const PrintTweak before = printTweak;
    {
        DialogRun run({Text(7, "1"), Click(13), Click(2)});
        LDoTweakPositionDialog(nullptr, nullptr);
    }
    // Comparing the bytes covers the offsets, signs and unit at once, so a change of unit that
    // outlived Cancel would show.
    EXPECT_EQ(std::memcmp(&printTweak, &before, sizeof before), 0);
}

TEST_F(LabelDialogs, SaveAsReplacesColonsAndAsksBeforeTakingAnExistingName) {
    tb::MenuRef templates = tb::GetMenuHandle(kLabelTemplateMenuID);
    ASSERT_NE(templates, nullptr);
    // Counted before the extra item is appended, so that item sits at count + 1, where it is
    // deleted at the end.
    const uint16_t count = tb::CountMenuItems(templates);
    tb::AppendMenuItemText(templates, reinterpret_cast<const unsigned char*>("\x0bOld Diskett"));
    tb::Str31 name;
    // Five bytes: the length byte and the four letters.
    std::memcpy(name, "\x04Mine", 5);
    bool version1 = true;
    {
        // Not allowed: the box stays off whatever the flag said.
        DialogRun run({Expect([](tb::DialogRef d) { EXPECT_EQ(tb::GetDialogItemValue(d, 6), 0); }),
                       Text(4, ""), Click(1), Text(4, "old DISKETT"), Click(1), Text(4, "a:b"), Click(1)});
        // Answer 2 declines to replace the existing template. The name is matched without regard
        // to case, so "old DISKETT" raises alert 65 and the dialog stays open for another name.
        // The empty name before it is refused without an alert.
        answer = 2;
        EXPECT_TRUE(DoSaveLabelTemplateAsDialog(nullptr, nullptr, name, false, version1));
        EXPECT_EQ(run.done(), 7u);
    }
    EXPECT_EQ(alerts, std::vector<int16_t>{65});
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(name + 1), name[0]), "a-b");
    EXPECT_FALSE(version1);
    {
        // Answer 1 agrees to replace the template, so the same existing name now closes the
        // dialog.
        answer = 1;
        DialogRun run({Expect([](tb::DialogRef d) { EXPECT_EQ(tb::GetDialogItemValue(d, 6), 0); }), Click(6),
                       Text(4, "Old Diskett"), Click(1)});
        EXPECT_TRUE(DoSaveLabelTemplateAsDialog(nullptr, nullptr, name, true, version1));
    }
    EXPECT_TRUE(version1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(name + 1), name[0]), "Old Diskett");
    tb::DeleteMenuItems(templates, uint16_t(count + 1), 1);
}

TEST_F(LabelDialogs, CopiesRefuseZeroAndTooManyAndMoveTheLabelTotal) {
    WindowRef w = OpenTestCatalog("copies.qvc");
    CatalogWindowInfo* c = Catalog(w);
    ASSERT_NE(c, nullptr);
    VolumeHandle listed = c->volumeListHead;
    ASSERT_NE(listed, nullptr);
    VolumeHandle unlisted = listed->nextVolume;
    ASSERT_NE(unlisted, nullptr);
    // One disk has the top flag bit and counts towards the label total, the other does not. The
    // total of 1 set here has to agree with the listed disk's single copy, since the dialog
    // adjusts it from there.
    listed->labelCopies = 1;
    listed->volumeFlags |= 0x80000000u;
    unlisted->labelCopies = 1;
    unlisted->volumeFlags &= ~0x80000000u;
    c->labelTotal = 1;
    // The dialog works on the selection, so the old one is cleared first. A failed ASSERT inside
    // the lambda leaves only the lambda, not the test.
    auto selectOnly = [&](VolumeHandle v) {
        ClearSelectionList(c, w, false);
        FileDirInfo root;
        GetFileData(DataPtr{v, kRootOffset}, root, c->scratchRefNum);
        ASSERT_NE(AddASelection(c, w, DataPtr{v, kRootOffset}, root, 0, true, 0, false), nullptr);
    };
    selectOnly(listed);
    const uint32_t beeps = tb::SysBeepCount();
    {
        // Zero, 65536 (one more than 16 bits can hold) and "2x" each cause one beep and keep the
        // dialog open; then 3 is taken.
        DialogRun run({ExpectText(4, "1"), Text(4, "0"), Click(1), Text(4, "65536"), Click(1), Text(4, "2x"),
                       Click(1), Text(4, "3"), Click(1)});
        DoDiskLabelCopiesDialog(HeaderOf(c), w);
        EXPECT_EQ(run.done(), 9u);
    }
    EXPECT_EQ(tb::SysBeepCount() - beeps, 3u);
    EXPECT_EQ(listed->labelCopies, 3);
    // The total moves by the difference: 1 - 1 + 3 = 3.
    EXPECT_EQ(uint32_t{c->labelTotal}, 3u);
    EXPECT_EQ(c->savedState, 0);

    selectOnly(unlisted);
    {
        // 65535 is the largest count taken. This disk lacks the flag bit, so the total stays at 3.
        DialogRun run({Text(4, "65535"), Click(1)});
        DoDiskLabelCopiesDialog(HeaderOf(c), w);
    }
    EXPECT_EQ(unlisted->labelCopies, 65535);
    EXPECT_EQ(uint32_t{c->labelTotal}, 3u);
    {
        DialogRun run({Text(4, "7"), Click(2)});
        DoDiskLabelCopiesDialog(HeaderOf(c), w);
    }
    EXPECT_EQ(unlisted->labelCopies, 65535);
}
