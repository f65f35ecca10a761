// Where labels sit on the label sheets: a label number's sheet, row and
// column from the start label, the first label of a sheet, the number of
// sheets a run fills, and a label's cell on the paper in points.
#pragma once

#include <cstdint>

#include "Sources/Labels/labelTypes.h"
#include "Sources/Palvek/filing_prefs.h"
#include "Toolbox/MacTypes.h"

// The place of label `label` (from 0) on the current layout's sheets:
// column and row from 0, page from 1. The start label is brought inside
// the layout first, so a start chosen on a larger layout cannot push
// labels past the sheet.
void LPFindLabelLocation(int32_t label, int32_t& column, int32_t& row, int32_t& page);
// The first label drawn on sheet `page` (from 1), found without walking
// the sheets before it; `labelTotal` when the sheet holds none.
int32_t LPFirstLabelOfSheet(int32_t page, int32_t labelTotal);
// The sheets `labelTotal` labels fill (the sheet of the last one); 0 for none.
int32_t LPSheetCount(int32_t labelTotal);
// The cell of the label at `row` and `column` in points from the paper's
// top-left corner, moved by the printer position.
tb::Rect LPLabelCellRect(const LabelSheetLayout& layout, const PrintTweak& tweak, int32_t row, int32_t column);
