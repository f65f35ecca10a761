// Label positions on the sheets.
// Calls the sheet layout in use and the start label.
#include "Sources/Labels/labelPrinting.h"

#include "Sources/Labels/labelDrawing.h"
#include "Sources/Labels/labelFiles.h"
#include "Sources/Labels/labelSheetDialogs.h"

namespace {

// Positions before the start label on the first sheet, in 32 bits: a
// count of labels past 32,767 stays positive.
int64_t StartOffset(const LabelSheetLayout& l) {
    LClampStartLabel(l);
    return int64_t(startLabel.v) * l.sheetColumns + startLabel.h;
}

int64_t PerSheet(const LabelSheetLayout& l) { return int64_t(l.sheetColumns ? l.sheetColumns : 1) * (l.sheetRows ? l.sheetRows : 1); }

}  // namespace

void LPFindLabelLocation(int32_t label, int32_t& column, int32_t& row, int32_t& page) {
    const LabelSheetLayout& l = currentLabelSheetLayout;
    const int64_t columns = l.sheetColumns ? l.sheetColumns : 1, rows = l.sheetRows ? l.sheetRows : 1;
    const int64_t n = int64_t(label) + StartOffset(l);
    column = int32_t(n % columns);
    const int64_t r = n / columns;
    page = int32_t(r / rows + 1);
    row = int32_t(r % rows);
}

int32_t LPFirstLabelOfSheet(int32_t page, int32_t labelTotal) {
    if (page < 1) return labelTotal;
    const LabelSheetLayout& l = currentLabelSheetLayout;
    const int64_t first = int64_t(page - 1) * PerSheet(l) - (page == 1 ? 0 : StartOffset(l));
    return first >= labelTotal ? labelTotal : int32_t(first);
}

int32_t LPSheetCount(int32_t labelTotal) {
    if (labelTotal <= 0) return 0;
    int32_t column = 0, row = 0, page = 0;
    LPFindLabelLocation(labelTotal - 1, column, row, page);
    return page;
}

tb::Rect LPLabelCellRect(const LabelSheetLayout& l, const PrintTweak& t, int32_t i, int32_t j) {
    const float u = l.sheetUnits ? kPointsPerCentimetre : kPointsPerInch;
    const double f = t.tweakUnits ? 28.3464566929 : 72.0;
    int16_t h = int16_t(double(t.horizontalOffset) * f), v = int16_t(double(t.verticalOffset) * f);
    if (!t.horizontalPositive) h = int16_t(-h);
    if (!t.verticalPositive) v = int16_t(-v);
    const float fi = float(i), fj = float(j);
    tb::Rect r;
    r.top = int16_t((l.topMargin + fi * (l.labelHeight + l.verticalGap)) * u + float(v));
    r.bottom = int16_t((l.topMargin + fi * l.verticalGap + (fi + 1) * l.labelHeight) * u + float(v));
    r.left = int16_t((l.leftMargin + fj * (l.labelWidth + l.horizontalGap)) * u + float(h));
    r.right = int16_t((l.leftMargin + fj * l.horizontalGap + (fj + 1) * l.labelWidth) * u + float(h));
    return r;
}
