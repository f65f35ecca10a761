#include "Sources/Drawing/windowComponents.h"

#include <gtest/gtest.h>

#include "Sources/Windows/windows.h"

namespace {
bool operator==(const tb::Rect& a, const tb::Rect& b) {
    return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}
}  // namespace

TEST(PaneRectangles, OneAndTwoPanesWithAndWithoutTheStatusBar) {
    struct Case {
        int16_t listTop, splitY;
        tb::Rect upper, lower, both;
    };
    // A content area 300 high and 500 wide.
    const Case cases[] = {
        {46, 0, {46, 0, 285, 485}, {3, 0, 285, 485}, {46, 0, 285, 485}},
        {50, 0, {50, 0, 285, 485}, {3, 0, 285, 485}, {50, 0, 285, 485}},
        {16, 0, {16, 0, 285, 485}, {3, 0, 285, 485}, {16, 0, 285, 485}},
        {46, 150, {46, 0, 150, 485}, {153, 0, 285, 485}, {46, 0, 285, 485}},
    };
    for (const Case& c : cases) {
        CatalogWindowInfo info;
        info.windowBounds = {40, 60, 340, 560};
        info.listTop = c.listTop;
        info.splitY = c.splitY;
        tb::Rect r;
        WCGetPaneQDRect(&info, nullptr, 0, r);
        EXPECT_TRUE(r == c.upper) << c.listTop << "/" << c.splitY;
        if (c.splitY) {
            WCGetPaneQDRect(&info, nullptr, 1, r);
            EXPECT_TRUE(r == c.lower);
        }
        WCGetBothPaneQDRect(&info, nullptr, r);
        EXPECT_TRUE(r == c.both);
    }
}

TEST(PaneRectangles, JustificationOfEachColumnKind) {
    EXPECT_EQ(WCJustificationForColumn(kColumnName), 3);
    EXPECT_EQ(WCJustificationForColumn(kColumnSize), 2);
    EXPECT_EQ(WCJustificationForColumn(kColumnKind), 0);
    EXPECT_EQ(WCJustificationForColumn(kColumnFree), 2);
    EXPECT_EQ(WCJustificationForColumn(kColumnItems), 2);
    EXPECT_EQ(WCJustificationForColumn(kColumnLocked), 1);
    EXPECT_EQ(WCJustificationForColumn(kColumnComment), 0);
    EXPECT_EQ(WCJustificationForColumn(18), 3);  // out of range: the default
    EXPECT_EQ(WCJustificationForColumn(-1), 3);
}
