// The pages of a printed list: the page header, the column titles and the
// rows of a catalog list or of a report. Coordinates are points from the top
// left of the printable page, y growing downward; `width` is the page's.
#pragma once

#include <cstdint>
#include <string>

#include "Sources/Palvek/dataMem.h"
#include "Toolbox/Drawing.h"

struct CatalogWindowInfo;
struct ReportWindowInfo;

// The rows start below the header, 54 points from the page's top.
constexpr int16_t kPrintedHeaderHeight = 54;

// One row of a catalog list at line `line` (from 1) of the page; `listed`:
// the rows are printed as the window lists them (triangles shown).
void PrintACatalogDataRowInContext(tb::CGContextRef c, CatalogWindowInfo* cInfo, const FileDirInfo& record,
                                   const DataPtr& spec, int32_t line, bool listed, tb::CGFloat width);
// A cell text in the column of kind headerNumber - 1, between its frame's
// edges and the row's top and bottom, justified as that kind is.
void PrintAColumnStringInContext(tb::CGContextRef c, CatalogWindowInfo* cInfo, const unsigned char* text,
                                 tb::CGFloat top, tb::CGFloat bottom, int16_t headerNumber, int16_t style);
// A text in a box in the printing font: right-aligned for justification 2,
// else left; condensed when it does not fit, unless the preferences say never.
void PrintAStringInContext(tb::CGContextRef c, const tb::CGRect& box, const std::string& utf8,
                           int16_t justification, int16_t style);
// The catalog page's header, drawn after its rows.
void PrintCatalogPageHeader(tb::CGContextRef c, CatalogWindowInfo* cInfo, tb::CGFloat width, int32_t page,
                            int32_t pages);

// The height of a report row: max(20, 2 x S + 9).
int16_t ReportPrintingLineHeight();
// A text in the box (top, left, bottom, left + width - 6), alignment 0 left,
// 1 centre, 2 right; in the report's printing font when `portFont`, else
// the small system font.
void DrawReportColumnTextInContext(tb::CGContextRef c, const std::string& utf8, tb::CGFloat top, tb::CGFloat bottom,
                                   bool portFont, tb::CGFloat left, tb::CGFloat width, int16_t alignment);
// The left edges and widths of the report's five columns for a page `width` wide.
struct ReportPrintColumns {
    int32_t left[5];
    int32_t width[5];
};
ReportPrintColumns ReportPrintColumnsFor(int32_t width);
void PrintReportPageHeader(tb::CGContextRef c, ReportWindowInfo* r, tb::CGFloat width, int32_t page, int32_t pages,
                           int32_t printed);
void PrintReportRow(tb::CGContextRef c, ReportWindowInfo* r, int32_t index, int32_t line, tb::CGFloat width);
