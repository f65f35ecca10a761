// The sheet layout dialogs and the start label, driven as a user would,
// with the layouts folder of the test's own.
#include "Sources/Labels/labelSheetDialogs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Sources/Dialogs/dialogs.h"
#include "Sources/Labels/labelDrawing.h"
#include "Sources/Labels/labelFiles.h"
#include "Sources/Labels/labelServices.h"
#include "Sources/Palvek/menus.h"
#include "Sources/Palvek/utilities.h"
#include "Sources/Palvek/utilities_files.h"
#include "Sources/Palvek/utilities_folderMenus.h"
#include "Toolbox/Dialogs.h"
#include "Toolbox/Menus.h"
#include "tests/support/AppFixture.h"
#include "tests/support/DialogRun.h"
#include "tests/support/LabelItems.h"

using namespace qvtest;

namespace {

// Builds a Pascal string, length byte first, in one static buffer. The next call overwrites it, so
// the result must be used before P is called again, and the text may be at most 255 bytes long.
const unsigned char* P(const std::string& s) {
    static unsigned char buf[256];
    buf[0] = uint8_t(s.size());
    std::memcpy(buf + 1, s.data(), s.size());
    return buf;
}

// Gives each test a layouts folder holding one 2 x 2 layout, "Two Up", with the unnamed default
// layout current. The layout, its name, the start label and the separator are globals, so SetUp
// saves them and TearDown puts them back.
class SheetDialogs : public AppWindowsTest {
protected:
    void SetUp() override {
        AppWindowsTest::SetUp();
        savedLayout = currentLabelSheetLayout;
        tb::PStrCopy(savedName, currentLabelSheetLayoutName, sizeof savedName);
        savedStart = startLabel;
        savedSeparator = intlStuff[0];
        // The tests type and expect lengths such as 6.985, so the separator is fixed whatever the
        // machine's settings are.
        intlStuff[0] = '.';
        menu = tb::GetMenuHandle(kSheetLayoutMenuID);
        ASSERT_NE(menu, nullptr);
        LabelSheetLayout two;
        two.sheetRows = 2;
        two.sheetColumns = 2;
        ASSERT_TRUE(WriteLabelSheetLayoutToDisk(two, P("Two Up"), true));
        // The menu is filled from the folder, so it is loaded again once "Two Up" is on disk; a
        // test can then choose that layout as item 1.
        Reload();
        currentLabelSheetLayout = LabelSheetLayout();
        // An empty name means the built-in layout is current, which has no file to be written back
        // to.
        currentLabelSheetLayoutName[0] = 0;
        // The answer is read when an alert comes up, not here, so a dialog step can change it in
        // the middle of a run.
        SetAlertAnswerer([this](const AlertRequest& r) {
            alerts.push_back(r.number);
            return answer;
        });
    }
    void TearDown() override {
        SetAlertAnswerer(nullptr);
        intlStuff[0] = savedSeparator;
        startLabel = savedStart;
        currentLabelSheetLayout = savedLayout;
        tb::PStrCopy(currentLabelSheetLayoutName, savedName, sizeof currentLabelSheetLayoutName);
        // The test's folder is given up before the menu is reloaded, so that its layouts don't
        // stay in the menu for later tests.
        folders.reset();
        Reload();
        AppWindowsTest::TearDown();
    }
    void Reload() {
        tb::FSRef folder;
        ULoadLabelSheetMenu(menu, UFindLabelSheetFolder(false, folder) == tb::noErr ? &folder : nullptr, 1);
    }
    std::vector<std::string> Ticked() {
        std::vector<std::string> items;
        for (uint16_t i = 1; i <= tb::CountMenuItems(menu); ++i)
            if (tb::GetItemMark(menu, i) != 0) items.push_back(MenuText(kSheetLayoutMenuID, i));
        return items;
    }
    std::string CurrentName() {
        return std::string(reinterpret_cast<const char*>(currentLabelSheetLayoutName + 1),
                           currentLabelSheetLayoutName[0]);
    }

    // Held by pointer so that TearDown can end its life before the fixture itself is destroyed.
    std::unique_ptr<LabelFolders> folders = std::make_unique<LabelFolders>();
    tb::MenuRef menu = nullptr;
    LabelSheetLayout savedLayout;
    tb::Str31 savedName;
    tb::Point savedStart;
    uint8_t savedSeparator = '.';
    std::vector<int16_t> alerts;
    int16_t answer = 1;
};


}  // namespace

TEST(SheetPageSize, AddsLabelsGapsAndMargins) {
    LabelSheetLayout l;
    float w = 0, h = 0;
    LPSPageSize(l, w, h);
    EXPECT_NEAR(w, 8.29f, 1e-4);
    EXPECT_NEAR(h, 11.05f, 1e-4);
    l.sheetRows = 2;
    l.sheetColumns = 2;
    l.labelHeight = 4;
    l.labelWidth = 3;
    l.topMargin = l.leftMargin = l.bottomMargin = l.rightMargin = 0.5f;
    l.verticalGap = l.horizontalGap = 0.25f;
    LPSPageSize(l, w, h);
    // Two labels of 3, one gap of 0.25 and two margins of 0.5 make 7.25; the height is 2 x 4 +
    // 0.25 + 1 = 9.25.
    EXPECT_FLOAT_EQ(w, 7.25f);
    EXPECT_FLOAT_EQ(h, 9.25f);
    l.sheetColumns = 0;
    l.sheetRows = 0;
    LPSPageSize(l, w, h);
    // With no columns or rows only the margins are left. Counting gaps as columns minus one would
    // take 0.25 off and give 0.75.
    EXPECT_FLOAT_EQ(w, 1.0f);
    EXPECT_FLOAT_EQ(h, 1.0f);
}

TEST_F(SheetDialogs, RowsOutsideOneToAHundredAreRefused) {
    LabelSheetLayout layout;
    const uint32_t beeps = tb::SysBeepCount();
    {
        // A refused OK leaves the dialog open with the faulty field selected, so the run goes on
        // in the same dialog. Item 5 is the row count and item 24 the label height; 0, 101, an
        // empty count and "1.2.3" are each refused, while 100 is still accepted.
        DialogRun run({Text(5, "0"), Click(1), ExpectSelected(5), Text(5, "101"), Click(1), Text(5, ""), Click(1),
                       Text(5, "100"), Text(24, "1.2.3"), Click(1), ExpectSelected(24), Text(24, "1"), Click(1)});
        EXPECT_TRUE(DoLabelSheetSetupDialog(nullptr, nullptr, layout));
        EXPECT_EQ(run.done(), 13u);
    }
    // One beep at least for each of the four refused clicks.
    EXPECT_GE(tb::SysBeepCount() - beeps, 4u);
    EXPECT_EQ(layout.sheetRows, 100);
    EXPECT_FLOAT_EQ(layout.labelHeight, 1.0f);
    EXPECT_TRUE(alerts.empty());
}

TEST_F(SheetDialogs, UnitChangeConvertsLengthsButNotCounts) {
    LabelSheetLayout layout;
    {
        // Item 29 switches to centimetres: the height becomes 2.75 x 2.54 = 6.985, while the 4
        // rows are a count and stay as they are.
        DialogRun run({Click(29), ExpectText(5, "4"), ExpectText(24, "6.985"), ExpectText(10, "0.025"), Click(1)});
        EXPECT_TRUE(DoLabelSheetSetupDialog(nullptr, nullptr, layout));
    }
    EXPECT_EQ(layout.sheetUnits, 1);
    EXPECT_EQ(layout.sheetRows, 4);
    EXPECT_FLOAT_EQ(layout.labelHeight, 6.985f);
    const LabelSheetLayout before = layout;
    {
        // The units are switched back and the rows changed before Cancel, so any edit written
        // straight into the caller's layout would show in the comparison below.
        DialogRun run({Click(28), Text(5, "9"), Click(2)});
        EXPECT_FALSE(DoLabelSheetSetupDialog(nullptr, nullptr, layout));
    }
    EXPECT_EQ(std::memcmp(&layout, &before, sizeof layout), 0);
}

TEST_F(SheetDialogs, ANewLayoutIsWrittenMadeCurrentAndTicked) {
    {
        // "two up" names the layout there: the alert's default keeps the
        // name dialog open; the first button takes the name.
        answer = 2;
        // The first name differs from "Two Up" only in case and still counts as taken. The answer
        // changes to 1 only after that alert has been answered. Item 4 belongs to the name dialog,
        // item 7 to the layout dialog that follows it.
        DialogRun run({ExpectText(4, "New Sheet Layout"), Text(4, "two up"), Click(1),
                       Expect([this](tb::DialogRef) { answer = 1; }), Text(4, "Three:Up"), Click(1),
                       Text(7, "3"), Click(1)});
        LDoNewSheetLayout(nullptr, nullptr);
        EXPECT_EQ(run.done(), 8u);
    }
    EXPECT_EQ(alerts, std::vector<int16_t>{65});
    // The colon typed in the name is replaced by a hyphen, in the current name as well as in the
    // file's.
    EXPECT_EQ(CurrentName(), "Three-Up");
    EXPECT_EQ(currentLabelSheetLayout.sheetColumns, 3);
    EXPECT_EQ(Ticked(), std::vector<std::string>{"Three-Up"});
    LabelSheetLayout read;
    ASSERT_TRUE(ReadLabelSheetLayoutFromDisk(&read, P("Three-Up")));
    EXPECT_EQ(read.sheetColumns, 3);

    // Cancel in the layout dialog writes nothing.
    {
        DialogRun run({Text(4, "Never"), Click(1), Click(2)});
        LDoNewSheetLayout(nullptr, nullptr);
    }
    EXPECT_FALSE(ReadLabelSheetLayoutFromDisk(&read, P("Never")));
    EXPECT_EQ(CurrentName(), "Three-Up");
}

TEST_F(SheetDialogs, EditingWritesANamedLayoutButNeverTheBuiltInOne) {
    {
        DialogRun run({Text(5, "7"), Click(1)});
        // False although OK was clicked: the new row count goes into the current layout in memory,
        // but no file is written.
        EXPECT_FALSE(LDoEditLabelSheetLayout(nullptr, nullptr));
    }
    EXPECT_EQ(currentLabelSheetLayout.sheetRows, 7);
    EXPECT_EQ(std::filesystem::directory_iterator(folders->sheets()) != std::filesystem::directory_iterator(), true);
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(folders->sheets())) files.push_back(e.path().filename());
    // Only the file from SetUp is there, so the edit did not create one for the unnamed layout.
    EXPECT_EQ(files, std::vector<std::string>{"Two Up"});

    LDoChooseLabelSheetLayout(1);
    ASSERT_EQ(CurrentName(), "Two Up");
    {
        DialogRun run({ExpectText(5, "2"), Text(7, "5"), Click(1)});
        EXPECT_TRUE(LDoEditLabelSheetLayout(nullptr, nullptr));
    }
    // Read back from disk, since the current layout in memory would show 5 columns even if nothing
    // had been saved.
    LabelSheetLayout read;
    ASSERT_TRUE(ReadLabelSheetLayoutFromDisk(&read, P("Two Up")));
    EXPECT_EQ(read.sheetColumns, 5);
}

TEST_F(SheetDialogs, TheStartLabelIsPickedOnTheMiniatureAndCancelRestoresIt) {
    currentLabelSheetLayout.sheetRows = 4;
    currentLabelSheetLayout.sheetColumns = 3;
    // Starts on row 5, past the last row (3) of this layout, so the dialog opens with a start
    // label that isn't on the sheet. In the point, v is the row and h the column, both counted
    // from 0.
    startLabel = tb::Point{5, 1};
    // A click in the middle of the cell of row 2, column 2.
    auto clickCell = [](int r, int k) {
        return [r, k](tb::DialogRef d) {
            const tb::Rect item = tb::GetDialogItemRect(d, 4);
            // The sheet is laid out 15 points inside the dialog item. The same inset is needed
            // here, or the computed cells would not lie under the ones on screen.
            const tb::Rect box{int16_t(item.top + 15), int16_t(item.left + 15), int16_t(item.bottom - 15),
                               int16_t(item.right - 15)};
            const tb::Rect cell = LSPCellRect(box, currentLabelSheetLayout, r, k, 3);
            // A press as the mouse makes it, which the window under the item gets.
            EXPECT_TRUE(tb::DialogTestClickAt(
                d, tb::Point{int16_t((cell.top + cell.bottom) / 2), int16_t((cell.left + cell.right) / 2)}));
        };
    };
    {
        // The start label is checked while the dialog is still open: a click changes the global at
        // once, without waiting for OK. That is why Cancel has to put the old value back.
        DialogRun run({[](tb::DialogRef) { tb::DialogServeEvents(1); }, clickCell(2, 2),
                       Expect([](tb::DialogRef) {
                           EXPECT_EQ(startLabel.v, 2);
                           EXPECT_EQ(startLabel.h, 2);
                       }),
                       Click(1)});
        LStartPrintingFromDialog(nullptr, nullptr);
    }
    EXPECT_EQ(startLabel.v, 2);
    EXPECT_EQ(startLabel.h, 2);
    {
        // The click moves the start label to row 0, column 1; after Cancel it is at 2, 2 again, as
        // the first run left it.
        DialogRun run({clickCell(0, 1), Click(2)});
        LStartPrintingFromDialog(nullptr, nullptr);
    }
    EXPECT_EQ(startLabel.v, 2);
    EXPECT_EQ(startLabel.h, 2);
}

// Row and column are limited separately to the last index. With 4 rows and 3 columns, row 5
// becomes 3 while column 1 stays, and 7, 5 becomes 3, 2. There is no fixture here, so the test
// restores the global itself.
TEST(StartLabel, IsBroughtInsideTheLayout) {
    const tb::Point saved = startLabel;
    LabelSheetLayout l;  // 4 rows, 3 columns
    startLabel = tb::Point{5, 1};
    LClampStartLabel(l);
    EXPECT_EQ(startLabel.v, 3);
    EXPECT_EQ(startLabel.h, 1);
    startLabel = tb::Point{7, 5};
    LClampStartLabel(l);
    EXPECT_EQ(startLabel.v, 3);
    EXPECT_EQ(startLabel.h, 2);
    startLabel = saved;
}
