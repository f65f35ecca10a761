// Label positions on the sheets and the cells of labels on the paper.
#include "Sources/Labels/labelPrinting.h"

#include <gtest/gtest.h>

#include "Sources/Labels/labelDrawing.h"
#include "Sources/Labels/labelFiles.h"

namespace {

// The layout and start label in use for one test.
class SheetPlaces : public ::testing::Test {
protected:
    void SetUp() override {
        savedLayout = currentLabelSheetLayout;
        savedStart = startLabel;
    }
    void TearDown() override {
        currentLabelSheetLayout = savedLayout;
        startLabel = savedStart;
    }
    void Use(uint16_t columns, uint16_t rows, int16_t startRow, int16_t startColumn) {
        currentLabelSheetLayout = LabelSheetLayout();
        currentLabelSheetLayout.sheetColumns = columns;
        currentLabelSheetLayout.sheetRows = rows;
        startLabel = tb::Point{startRow, startColumn};
    }
    LabelSheetLayout savedLayout;
    tb::Point savedStart;
};

struct Place {
    int32_t column, row, page;
    bool operator==(const Place&) const = default;
};

Place Find(int32_t label) {
    Place p{};
    LPFindLabelLocation(label, p.column, p.row, p.page);
    return p;
}

}  // namespace

TEST_F(SheetPlaces, LabelsFillFromTheStartLabelRowByRowAndSheetBySheet) {
    struct Case {
        uint16_t columns, rows;
        int16_t startRow, startColumn;
        int32_t label;
        Place place;
    };
    const Case cases[] = {
        {4, 5, 0, 3, 0, {3, 0, 1}},   {4, 5, 0, 3, 1, {0, 1, 1}},   {4, 5, 0, 3, 16, {3, 4, 1}},
        {4, 5, 0, 3, 17, {0, 0, 2}},  {3, 10, 1, 2, 0, {2, 1, 1}},  {3, 10, 1, 2, 1, {0, 2, 1}},
        {3, 10, 1, 2, 24, {2, 9, 1}}, {3, 10, 1, 2, 25, {0, 0, 2}}, {10, 10, 0, 0, 40000, {0, 0, 401}},
        // Past 32,767 labels the numbers stay positive.
        {3, 4, 0, 0, 32768, {2, 2, 2731}},
        // A start label chosen on a larger layout is brought inside this one.
        {3, 4, 7, 5, 0, {2, 3, 1}},   {3, 4, 7, 5, 1, {0, 0, 2}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.columns << "x" << k.rows << " label " << k.label);
        Use(k.columns, k.rows, k.startRow, k.startColumn);
        EXPECT_EQ(Find(k.label), k.place);
    }
    EXPECT_EQ(startLabel.v, 3);
    EXPECT_EQ(startLabel.h, 2);
}

TEST_F(SheetPlaces, ASheetsFirstLabelIsFoundByArithmetic) {
    Use(2, 2, 1, 1);
    // Sheet 1 holds label 0 only; sheet 2 starts with label 1.
    EXPECT_EQ(LPFirstLabelOfSheet(1, 4), 0);
    EXPECT_EQ(LPFirstLabelOfSheet(2, 4), 1);
    EXPECT_EQ(LPFirstLabelOfSheet(3, 4), 4);
    EXPECT_EQ(LPSheetCount(4), 2);
    EXPECT_EQ(LPSheetCount(5), 2);
    EXPECT_EQ(LPSheetCount(6), 3);
    EXPECT_EQ(LPSheetCount(0), 0);
    Use(10, 3, 0, 0);
    for (int32_t sheet : {1, 2, 600, 667}) {
        const int32_t first = LPFirstLabelOfSheet(sheet, 20000);
        EXPECT_EQ(Find(first), (Place{0, 0, sheet})) << sheet;
        if (first > 0) {
            EXPECT_EQ(Find(first - 1).page, sheet - 1) << sheet;
        }
    }
    EXPECT_EQ(LPSheetCount(20000), 667);
}

TEST(LabelCells, CellsAreMeasuredFromThePaperEdgeAndMovedByThePrinterPosition) {
    LabelSheetLayout inches;
    inches.topMargin = 0.5f;
    inches.labelHeight = 1.0f;
    inches.verticalGap = 0.125f;
    PrintTweak none{};
    tb::Rect r = LPLabelCellRect(inches, none, 2, 0);
    EXPECT_EQ(r.top, 198);
    EXPECT_EQ(r.bottom, 270);
    PrintTweak up{0.1f, 0, 0, 1, 0, 0};
    r = LPLabelCellRect(inches, up, 2, 0);
    EXPECT_EQ(r.top, 191);
    EXPECT_EQ(r.bottom, 263);

    LabelSheetLayout cm;
    cm.sheetUnits = 1;
    cm.topMargin = 1.0f;
    cm.labelHeight = 2.0f;
    cm.verticalGap = 0.5f;
    r = LPLabelCellRect(cm, none, 1, 0);
    EXPECT_EQ(r.top, 99);
    EXPECT_EQ(r.bottom, 155);
}
