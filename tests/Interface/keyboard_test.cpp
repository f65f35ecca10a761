#include "Sources/Interface/keyboard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Sources/Drawing/display_levels.h"
#include "Sources/Interface/selection.h"
#include "Sources/Palvek/menus.h"
#include "Toolbox/Menus.h"
#include "tests/support/ClickWindow.h"

using namespace qvtest;

namespace {

using CatalogKeys = ClickWindowTest;

TEST_F(CatalogKeys, ArrowsMoveAndExtendTheSelectionAndStopAtTheEnds) {
    WindowRef w = OpenDisks(4);
    Key(w, tb::kDownArrowCharCode);
    EXPECT_EQ(Selected(w), (std::vector<int32_t>{0}));
    Key(w, tb::kUpArrowCharCode);  // at the first line nothing changes
    EXPECT_EQ(Selected(w), (std::vector<int32_t>{0}));
    Key(w, tb::kDownArrowCharCode, tb::shiftKey);
    Key(w, tb::kDownArrowCharCode, tb::shiftKey);
    EXPECT_EQ(Selected(w), (std::vector<int32_t>{0, 1, 2}));
    Key(w, tb::kDownArrowCharCode);
    EXPECT_EQ(Selected(w), (std::vector<int32_t>{3}));
    Key(w, tb::kDownArrowCharCode);
    EXPECT_EQ(Selected(w), (std::vector<int32_t>{3}));
    ClearSelectionList(Catalog(w), w, true);
    Key(w, tb::kUpArrowCharCode);  // nothing selected: the last line
    EXPECT_EQ(Selected(w), (std::vector<int32_t>{3}));
}

TEST_F(CatalogKeys, TabWalksNamesAndTypingSelectsTheFirstMatch) {
    WindowRef w = OpenDisks(12);  // Disk 0, Disk 1, Disk 10, Disk 11, Disk 2 ...
    Key(w, tb::kTabCharCode);     // nothing selected: the first name
    ASSERT_EQ(Selected(w).size(), 1u);
    const int32_t first = Selected(w)[0];
    Key(w, tb::kTabCharCode);
    ASSERT_EQ(Selected(w).size(), 1u);
    EXPECT_NE(Selected(w)[0], first);
    Key(w, tb::kTabCharCode, tb::shiftKey);
    EXPECT_EQ(Selected(w), (std::vector<int32_t>{first}));
    // "disk 2" typed quickly selects the line named so.
    const uint32_t t = 100000;
    for (const char ch : std::string("disk 2")) SelectString(Catalog(w), w, uint8_t(ch), t);
    ASSERT_EQ(Selected(w).size(), 1u);
    const int32_t disk2 = Selected(w)[0];
    EXPECT_EQ(NameOf(w, Catalog(w)->selectionHead->spec), "Disk 2");
    // A key 90 ticks later starts a new text: "d" matches the first line.
    SelectString(Catalog(w), w, 'd', t + 90);
    EXPECT_EQ(Selected(w), (std::vector<int32_t>{0}));
    EXPECT_NE(disk2, 0);
}

TEST_F(CatalogKeys, CtrlDownEntersTheOneSelectedContainerAndCtrlUpLeavesIt) {
    WindowRef w = OpenDisks(3);
    CatalogWindowInfo* c = Catalog(w);
    Key(w, tb::kDownArrowCharCode, tb::cmdKey);  // nothing selected: nothing to enter
    EXPECT_EQ(c->levelStack, nullptr);
    Click(w, NamePoint(w, 1));
    Key(w, tb::kDownArrowCharCode, tb::cmdKey);
    ASSERT_NE(c->levelStack, nullptr);
    EXPECT_EQ(NameOf(w, c->levelStack->spec), "Disk 1");
    EXPECT_EQ(c->lineCount, 2u);  // Docs and z
    EXPECT_TRUE(Selected(w).empty());
    EXPECT_NE(TitleOf(w).find("Disk 1"), std::string::npos);

    // Into Docs, a second level, then back up one level at a time.
    Click(w, NamePoint(w, 0));
    Key(w, tb::kDownArrowCharCode, tb::cmdKey);
    ASSERT_NE(c->levelStack, nullptr);
    EXPECT_EQ(NameOf(w, c->levelStack->spec), "Docs");
    EXPECT_EQ(c->lineCount, 2u);  // x and y
    Key(w, tb::kUpArrowCharCode, tb::cmdKey);
    ASSERT_NE(c->levelStack, nullptr);
    EXPECT_EQ(NameOf(w, c->levelStack->spec), "Disk 1");
    EXPECT_EQ(Selected(w), (std::vector<int32_t>{0}));  // the folder left is selected
    Key(w, tb::kUpArrowCharCode, tb::cmdKey);
    EXPECT_EQ(c->levelStack, nullptr);
    EXPECT_EQ(c->lineCount, 3u);
    EXPECT_EQ(Selected(w), (std::vector<int32_t>{1}));
    Key(w, tb::kUpArrowCharCode, tb::cmdKey);  // at All Disks nothing changes
    EXPECT_EQ(c->levelStack, nullptr);
    EXPECT_EQ(Selected(w), (std::vector<int32_t>{1}));

    // Items > Open does what Ctrl-Down does.
    MAdjustMenus();
    ASSERT_TRUE(tb::ChooseMenuItem(kItemsMenuID, 2, 0));
    RunLoopUntilIdle();
    ASSERT_NE(c->levelStack, nullptr);
    EXPECT_EQ(NameOf(w, c->levelStack->spec), "Disk 1");
}

}  // namespace
