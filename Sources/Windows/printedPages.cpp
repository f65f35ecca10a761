// Printed list pages: header, column titles and rows, drawn with the same
// cell texts and icons as the window shows.
#include "Sources/Windows/printedPages.h"

#include <algorithm>
#include <cstdio>

#include "Sources/Drawing/display.h"
#include "Sources/Drawing/drawData.h"
#include "Sources/Palvek/filing_prefs.h"
#include "Sources/Palvek/utilities.h"
#include "Sources/Reports/reportLayout.h"
#include "Sources/Reports/reportWindow.h"
#include "Sources/Windows/windows.h"
#include "Toolbox/Bundle.h"
#include "Toolbox/Icons.h"
#include "Toolbox/Text.h"

namespace {

// Draws printed pages for two kinds of list, the catalog window and the report, straight into the
// graphics context it is given. A page header fills the strips down to the double rule, and rows
// are then placed from kPrintedHeaderHeight by their line number on the page, counted from 1.
// Catalog cells take their horizontal place from the window's own column frames, while report
// cells take theirs from fixed shares of the page width. Row text passes through one helper that
// condenses and clips it. The printing font, icon size and line height are read from globals at
// each call, so they must be set before drawing and stay unchanged for the whole page.
constexpr tb::CGColor kBlack{0, 0, 0, 1};
constexpr tb::CGColor kRuleGrey{136 / 255.0, 136 / 255.0, 136 / 255.0, 1};

std::string Localized(const char* key) {
    std::string text;
    tb::CopyLocalizedString(key, text);
    return text;
}

std::string Number(int64_t n) { return std::to_string(n); }

tb::TextStyle PrintingFont(int16_t face) {
    return tb::TextStyle{gPrintingCurrentFont, int16_t(gPrintingFontSize), face};
}

// The report's printing font: the list's printing font when the preferences
// say so, else the application font at 9 points.
int16_t ReportFontSize() { return (gPrefFlags & kPrefReportsUseListFont) ? int16_t(gPrintingFontSize) : 9; }
// The size comes from ReportFontSize, which also sets the row height, so text and row spacing
// change together with the preference.
tb::TextStyle ReportFont(int16_t face) {
    return tb::TextStyle{(gPrefFlags & kPrefReportsUseListFont) ? gPrintingCurrentFont : int16_t(1), ReportFontSize(),
                         face};
}

// One line cut at its end; condensed first when it does not fit and the
// preferences allow it.
void DrawFitted(tb::CGContextRef c, const tb::CGRect& box, const std::string& utf8, tb::TextStyle style,
                int16_t justification) {
    // Leaving here keeps a zero or negative width, as very narrow columns produce, away from the
    // measuring and clipping below.
    if (box.size.width <= 0 || utf8.empty()) return;
    // The text is measured in its original face and condensed only if that would be truncated. The
    // bit is added with OR, so a bold disk name or an italic alias keeps its face.
    if (!(gPrefFlags & kPrefNeverCondense) && tb::MeasureThemeTextUTF8(utf8, style, box.size.width).truncated)
        style.face = int16_t(style.face | tb::kFaceCondense);
    // The clip is confined to this save and restore pair. Without it, later cells would be cut to
    // this box as well.
    tb::CGContextSaveGState(c);
    tb::CGContextClipToRect(c, box);
    tb::DrawThemeTextUTF8(c, utf8, style, box, justification, kBlack);
    tb::CGContextRestoreGState(c);
}

// The half unit centres a line of width 1 on its row: for y = 32 it covers 32 to 33 instead of
// straddling two rows. The stroke colour and width stay set in the context afterwards.
void Rule(tb::CGContextRef c, tb::CGFloat x1, tb::CGFloat x2, tb::CGFloat y, const tb::CGColor& colour) {
    tb::CGContextSetStrokeColorWithColor(c, colour);
    tb::CGContextSetLineWidth(c, 1);
    tb::CGContextStrokeLineSegment(c, {x1, y + 0.5}, {x2, y + 0.5});
}

std::string PageIndicator(int32_t page, int32_t pages) {
    return Localized("printing string printing page indicator 1") + Number(page) +
           Localized("printing string printing page indicator 2") + Number(pages);
}

// The two strips and the grey rules every page begins with.
void DrawTitleStrips(tb::CGContextRef c, tb::CGFloat width, const std::string& title, const std::string& secondLeft,
                     const std::string& indicator, bool indicatorInTitle) {
    // Both strips are inset by 10 on each side and are 15 high, so they end at 30, just above the
    // grey rule at 32.
    const tb::CGRect strip1 = tb::CGRectMake(10, 0, width - 20, 15);
    const tb::CGRect strip2 = tb::CGRectMake(10, 15, width - 20, 15);
    tb::DrawThemeTextUTF8(c, title, tb::kSmallSystemFont, strip1, 1, kBlack);
    // Catalog pages put the indicator at the right of the title strip, leaving the whole second
    // strip for a path. Report pages put it on the second strip, opposite the item count.
    tb::DrawThemeTextUTF8(c, indicator, tb::kSmallSystemFont, indicatorInTitle ? strip1 : strip2, 2, kBlack);
    tb::DrawThemeTextUTF8(c, secondLeft, tb::kSmallSystemFont, strip2, 0, kBlack);
    Rule(c, 1, width - 2, 0, kRuleGrey);
    Rule(c, 1, width - 2, 32, kRuleGrey);
}

void DrawDoubleRule(tb::CGContextRef c, tb::CGFloat width) {
    Rule(c, 0, width, 51, kBlack);
    Rule(c, 0, width, 53, kBlack);
}

// The shown column of a kind, or null.
const ColumnHeader* ShownColumn(CatalogWindowInfo* cInfo, int16_t kind) {
    // Columns are stored by slot, not by kind, so the kind is translated first. It indexes the
    // table unchecked: callers must pass 0 to kColumnCount - 1. A slot out of range or not in use
    // counts as not shown.
    const int16_t slot = cInfo->columnSlotOfKind[kind];
    if (slot < 0 || slot >= kColumnCount) return nullptr;
    const ColumnHeader* h = &cInfo->columns[slot];
    return h->inUse ? h : nullptr;
}

int16_t NameTitleIndent(uint16_t iconSize) { return iconSize == 12 ? 40 : iconSize == 16 ? 42 : 49; }

// The depth of an item as its row indents it: inside a level, from the level's contents.
int32_t PrintedDepth(CatalogWindowInfo* cInfo, const FileDirInfo& record) {
    // With the open level's folder at depth 2, its direct contents have depth 3 and print at 3 -
    // (2 + 1) = 0. The clamp keeps shallower items from getting a negative indent.
    int32_t d = record.depth;
    if (cInfo->levelStack) d -= int32_t(cInfo->levelStack->depth) + 1;
    return std::max(d, 0);
}

}  // namespace

void PrintAStringInContext(tb::CGContextRef c, const tb::CGRect& box, const std::string& utf8, int16_t justification,
                           int16_t style) {
    // Only 2, right aligned, is passed on; any other justification becomes left.
    DrawFitted(c, box, utf8, PrintingFont(style), justification == 2 ? 2 : 0);
}

void PrintAColumnStringInContext(tb::CGContextRef c, CatalogWindowInfo* cInfo, const unsigned char* text,
                                 tb::CGFloat top, tb::CGFloat bottom, int16_t headerNumber, int16_t style) {
    // Header numbers count from 1 and kinds from 0, so header number 1 is kind 0. A number out of
    // range, or a column that is not shown, draws nothing.
    const int16_t kind = int16_t(headerNumber - 1);
    if (kind < 0 || kind >= kColumnCount) return;
    const ColumnHeader* h = ShownColumn(cInfo, kind);
    if (!h) return;
    const tb::Rect frame = h->frame;
    const tb::CGRect box = tb::CGRectMake(frame.left, top, frame.right - frame.left, bottom - top);
    const bool right = kind == kColumnSize || kind == kColumnFree || kind == kColumnItems;
    PrintAStringInContext(c, box, tb::PStrToUTF8(text), right ? 2 : 0, style);
}

void PrintACatalogDataRowInContext(tb::CGContextRef c, CatalogWindowInfo* cInfo, const FileDirInfo& record,
                                   const DataPtr& spec, int32_t line, bool listed, tb::CGFloat) {
    const int32_t h = gCatalogPrintingLineHeight;
    const tb::CGFloat top = kPrintedHeaderHeight + tb::CGFloat(line - 1) * h;
    const tb::CGFloat bottom = top + h;
    if (const ColumnHeader* name = ShownColumn(cInfo, kColumnName)) {
        const tb::Rect frame = name->frame;
        const int32_t s = gNewPrintingIconSize;
        const int32_t m = int32_t(top + bottom) / 2;
        const int32_t d = PrintedDepth(cInfo, record);
        // Each level indents by four thirds of the icon size, after 18 units that hold the 16-unit
        // triangle. With 16-unit icons at depth 2 this gives 18 + 128 / 3 = 60, and the name
        // starts at 60 + 16 + 5 = 81 from the column's left edge. Multiplying before dividing
        // keeps rounding from adding up over the levels.
        const int32_t iconLeft = frame.left + 18 + (4 * d * s) / 3;
        const tb::CGRect triangle = tb::CGRectMake(frame.left, m - 8, 16, 16);
        const tb::CGRect icon = tb::CGRectMake(iconLeft, m - s / 2, s, s);
        const tb::CGFloat textLeft = iconLeft + s + 5;
        const tb::CGRect text = tb::CGRectMake(textLeft, top, frame.right - textLeft, h);
        // When deep indenting or a narrow column leaves 19 units or less for the name, a single
        // ellipsis at the right of the column replaces triangle, icon and name.
        if (text.size.width <= 19) {
            PrintAStringInContext(c, tb::CGRectMake(frame.left, top, frame.right - frame.left, h), "\xE2\x80\xA6", 2,
                                  0);
        } else {
            DDLoadListIcons();
            // The triangle needs both a container and a caller that prints the row as part of a
            // list; its direction follows kFDExpanded.
            if (listed && (record.flags & kFDContainer)) {
                tb::IconRef t =
                    DDDisclosureTriangleIcon((record.flags & kFDExpanded) ? kTriangleExpanded : kTriangleCollapsed);
                if (t) tb::PlotIconRefInContext(c, triangle, tb::kAlignAbsoluteCenter, tb::kTransformNone, nullptr, t);
            }
            if (tb::IconRef i = DDGetIcon(cInfo, spec, record)) {
                tb::RGBColor colour;
                tb::Str255 labelName;
                // The label number sits in the flag bits from bit 7 up. The colour is handed on
                // only when GetLabel succeeds, so an unset colour is not read.
                const bool labelled = tb::GetLabel(int16_t((record.flags & kFDLabelMask) >> 7), colour, labelName);
                tb::PlotIconRefInContext(c, icon, tb::kAlignNone, tb::kTransformNone, labelled ? &colour : nullptr, i);
                // The reference from DDGetIcon is given back after plotting, which this function
                // does not do for the triangle and lock icons.
                tb::ReleaseIconRef(i);
            }
            // The disk root test comes first, so a root prints bold even if its alias flag is set.
            const int16_t face = IsVolumeRootItem(record)       ? tb::kFaceBold
                                 : (record.flags & kFDAlias) ? tb::kFaceItalic
                                                              : 0;
            PrintAStringInContext(c, text, GetItemNameUTF8(cInfo, spec, record), 0, face);
        }
    }
    // Kind 0 is left out because the name cell has been drawn above.
    for (int16_t kind = 1; kind < kColumnCount; ++kind) {
        const ColumnHeader* column = ShownColumn(cInfo, kind);
        if (!column) continue;
        if (kind == kColumnLocked) {
            // This column holds an icon rather than text, so it moves on to the next kind whether
            // or not the item is locked.
            if (!(record.flags & kFDLocked)) continue;
            DDLoadListIcons();
            const tb::Rect frame = column->frame;
            const tb::CGRect box = tb::CGRectMake(frame.left, (top + bottom) / 2 - 8, 16, 16);
            if (g_lockIcon) tb::PlotIconRefInContext(c, box, tb::kAlignAbsoluteCenter, tb::kTransformNone, nullptr, g_lockIcon);
            continue;
        }
        Str255 text;
        // A zero length byte makes this an empty Pascal string, which prints as a blank cell if
        // nothing is written into it.
        text[0] = 0;
        GetColumnText(cInfo, kind, spec, record, text, false);
        PrintAColumnStringInContext(c, cInfo, text, top, bottom, int16_t(kind + 1), 0);
    }
}

void PrintCatalogPageHeader(tb::CGContextRef c, CatalogWindowInfo* cInfo, tb::CGFloat width, int32_t page,
                            int32_t pages) {
    std::string where;
    // Inside a level the second strip names the folder being shown; at the top level it says that
    // all disks are listed.
    if (cInfo->levelStack) {
        tb::Str255 path;
        path[0] = 0;
        GetPathString(cInfo, cInfo->levelStack->spec, path);
        where = tb::PStrToUTF8(path);
    } else {
        where = Localized("misc string all disks");
    }
    DrawTitleStrips(c, width, GetWindowFileNameUTF8(HeaderOf(cInfo)), where, PageIndicator(page, pages), true);
    for (int16_t kind = 0; kind < kColumnCount; ++kind) {
        const ColumnHeader* column = ShownColumn(cInfo, kind);
        if (!column) continue;
        const tb::Rect frame = column->frame;
        // Titles are kept within 1 and width - 1. On a page 500 wide, a column from 480 to 560 is
        // cut at 499, and one starting at 510 ends up with right below left and is skipped.
        tb::CGFloat left = std::max<tb::CGFloat>(frame.left, 1);
        const tb::CGFloat right = std::min<tb::CGFloat>(frame.right, width - 1);
        // The name title is moved in past the space that triangle and icon take in the rows. This
        // comes after the clamp, so a name column narrower than the indent gets no title.
        if (kind == kColumnName) left += NameTitleIndent(gNewPrintingIconSize);
        if (right <= left) continue;
        const tb::CGRect box = tb::CGRectMake(left, 32, right - left, 19);
        const std::string title = Localized(("column header " + Number(kind + 1)).c_str());
        const bool rightAligned = kind == kColumnSize || kind == kColumnFree || kind == kColumnItems;
        tb::CGContextSaveGState(c);
        tb::CGContextClipToRect(c, box);
        tb::DrawThemeTextUTF8(c, title, tb::kSmallSystemFont, box, rightAligned ? 2 : 0, kBlack);
        tb::CGContextRestoreGState(c);
    }
    DrawDoubleRule(c, width);
}

// A row holds two lines of text. At 9 points it is 2 * 9 + 9 = 27 high; the minimum of 20 takes
// effect only at sizes of 5 or less.
int16_t ReportPrintingLineHeight() { return int16_t(std::max(20, 2 * ReportFontSize() + 9)); }

void DrawReportColumnTextInContext(tb::CGContextRef c, const std::string& utf8, tb::CGFloat top, tb::CGFloat bottom,
                                   bool portFont, tb::CGFloat left, tb::CGFloat width, int16_t alignment) {
    // Six units of the width are kept free as a gap before the next column, so a column of 6 or
    // less draws nothing.
    const tb::CGRect box = tb::CGRectMake(left, top, width - 6, bottom - top);
    // Rows use the report font and may be condensed. Titles use the small system font and are only
    // clipped.
    if (portFont) {
        DrawFitted(c, box, utf8, ReportFont(0), alignment);
    } else if (box.size.width > 0) {
        tb::CGContextSaveGState(c);
        tb::CGContextClipToRect(c, box);
        tb::DrawThemeTextUTF8(c, utf8, tb::kSmallSystemFont, box, alignment, kBlack);
        tb::CGContextRestoreGState(c);
    }
}

// The shares add up to 100 and divide the width less 46: 30 at the left for the icon and 16 at the
// right. For w = 546 the widths are 200, 50, 130, 60 and 60, starting at 30, 230, 280, 410 and 470
// and ending at 530.
ReportPrintColumns ReportPrintColumnsFor(int32_t w) {
    ReportPrintColumns out{};
    static const int32_t kShare[5] = {40, 10, 26, 12, 12};
    int32_t left = 30;
    for (int i = 0; i < 5; ++i) {
        out.left[i] = left;
        out.width[i] = (kShare[i] * w - kShare[i] * 46) / 100;
        left += out.width[i];
    }
    return out;
}

void PrintReportPageHeader(tb::CGContextRef c, ReportWindowInfo*, tb::CGFloat width, int32_t page, int32_t pages,
                           int32_t printed) {
    // Only a count of exactly 1 takes the singular suffix; 0 takes the plural.
    const std::string count = Number(printed) + Localized(printed == 1 ? "suffix string item in list suffix"
                                                                       : "suffix string items in list suffix");
    DrawTitleStrips(c, width, Localized("misc string search report title"), count, PageIndicator(page, pages), false);
    static const char* const kTitles[5] = {"SRW header string header name", "SRW header string header size",
                                           "SRW header string header kind", "SRW header string header created",
                                           "SRW header string header modified"};
    // Rows compute their columns from the same truncated width, which keeps titles above their
    // cells. The size column, index 1, is right aligned in both.
    const ReportPrintColumns columns = ReportPrintColumnsFor(int32_t(width));
    for (int i = 0; i < 5; ++i)
        DrawReportColumnTextInContext(c, Localized(kTitles[i]), 32, 51, false, columns.left[i], columns.width[i],
                                      i == 1 ? 2 : 0);
    DrawDoubleRule(c, width);
}

// The index picks the item in the report and the line its place on the page, so the caller
// restarts line at 1 on a new page while index runs on.
void PrintReportRow(tb::CGContextRef c, ReportWindowInfo* r, int32_t index, int32_t line, tb::CGFloat width) {
    CatalogWindowInfo* cInfo = r->sourceInfo;
    const int32_t h = ReportPrintingLineHeight();
    const int32_t s = ReportFontSize();
    const tb::CGFloat top = kPrintedHeaderHeight + tb::CGFloat(line - 1) * h;
    const tb::CGFloat bottom = top + h;
    ReportItem entry;
    RGetItemInfo(r, index, entry);
    FileDirInfo record;
    // A report can lack a source window; the record is then read with reference number 0.
    GetFileData(entry.spec, record, cInfo ? cInfo->scratchRefNum : 0);
    if (tb::IconRef icon = DDGetIcon(cInfo, entry.spec, record)) {
        tb::RGBColor colour;
        tb::Str255 labelName;
        const bool labelled = tb::GetLabel(int16_t((record.flags & kFDLabelMask) >> 7), colour, labelName);
        // The icon spans 6 to 22, inside the left margin of 30, and is centred on the whole
        // two-line row.
        tb::PlotIconRefInContext(c, tb::CGRectMake(6, top + (h - 16) / 2, 16, 16), tb::kAlignNone, tb::kTransformNone,
                                 labelled ? &colour : nullptr, icon);
        tb::ReleaseIconRef(icon);
    }
    const ReportPrintColumns columns = ReportPrintColumnsFor(int32_t(width));
    // The upper line takes the font size plus 6, which is 15 of the 27 units at 9 points. The
    // lower line has the same height measured up from the bottom, so the two boxes share 3 units.
    const tb::CGFloat lineBottom = top + s + 6;
    tb::Str255 text;
    auto cell = [&](int i, const std::string& utf8, int16_t alignment) {
        DrawReportColumnTextInContext(c, utf8, top, lineBottom, true, columns.left[i], columns.width[i], alignment);
    };
    cell(0, GetItemNameUTF8(cInfo, entry.spec, record), 0);
    // One buffer serves several cells. Clearing its length keeps the previous text from printing
    // again if the next call writes nothing; each cell converts the buffer before it is reused.
    text[0] = 0;
    GetSizeString(cInfo, entry.spec, record, text, false);
    cell(1, tb::PStrToUTF8(text), 2);
    text[0] = 0;
    GetKindString(cInfo, entry.spec, record, text);
    cell(2, tb::PStrToUTF8(text), 0);
    const bool relative = (gPrefFlags & kPrefRelativeDates) != 0;
    DateToShortString(text, record.created, false, relative);
    cell(3, tb::PStrToUTF8(text), 0);
    DateToShortString(text, record.modified, false, relative);
    cell(4, tb::PStrToUTF8(text), 0);
    std::string second;
    text[0] = 0;
    // A label report shows the disk's label text on the second line; other reports show the item's
    // path.
    if (r->windowType == labelReportType) {
        GetDiskLabelString(cInfo, record, *entry.spec.volume, text);
        second = Localized("printing string printing label template indicator") + tb::PStrToUTF8(text);
    } else {
        GetPathString(cInfo, entry.spec, text);
        second = Localized("printing string printing path indicator") + tb::PStrToUTF8(text);
    }
    // The second line ignores the columns and runs from 30 across the page, since a path can be
    // far longer than the name column is wide.
    DrawReportColumnTextInContext(c, second, bottom - s - 6, bottom, true, 30, width - 30, 0);
}
