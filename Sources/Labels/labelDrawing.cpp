// Label geometry and the drawing of one label item: shapes with their
// patterns, pictures, texts, info fields with a disk's values and file lists.
#include "Sources/Labels/labelDrawing.h"

#include <algorithm>
#include <cmath>

#include "Sources/Drawing/drawData.h"
#include "Sources/Windows/windows.h"
#include "Sources/LabelEditorWindow/labelEditorText.h"
#include "Sources/MoreInterface/operationStatus.h"
#include "Sources/Palvek/utilities.h"
#include "Toolbox/Text.h"

// Turns stored label lengths into point rectangles centred on the origin and paints label items
// into a graphics context. LDDrawItemList walks a linked list and hands each item to
// LDDrawItemInContext, which picks the shape, picture or text path by item kind. Text items
// combine their stored prefix with a bracketed field name in template mode, or with a value read
// from the disk's records otherwise; a file list instead runs its own catalog search and lays
// lines out in columns. LEMakeItem prepares items in the template-relative coordinates that the
// drawing reads.
tb::Point startLabel{};

namespace {

// Upper bound for the stroke width; DrawShape clamps stored values to 0 through 8 before using
// them.
constexpr int16_t kMaxLineWidth = 8;
// Highest pattern number passed on for strokes and fills. Stored numbers outside 0 through 38 are
// clamped to the nearer end, and 0 paints nothing.
constexpr int16_t kMaxPattern = 38;
constexpr float kRoundRectRadius = 8.0f;
constexpr int16_t kIconSize = 16;

// Gives a rectangle centred on the origin, with any odd point going to the right and bottom.
tb::Rect RectFromLengths(float width, float height, bool centimetres) {
    // Single precision throughout, as stored lengths are: the results must
    // not move by a point between machines.
    const float u = LDUnitPoints(centimetres);
    const float w = u * width, h = u * height;
    tb::Rect r;
    // The right edge is built from the already truncated left edge, so the full width survives.
    // For w = 101, left is -50.5 cut to -50 and right is 101 - 50 = 51, still 101 wide; truncating
    // both halves separately would give 100.
    r.left = LDSaturate16(w * -0.5f);
    r.right = LDSaturate16(w + float(r.left));
    r.top = LDSaturate16(h * -0.5f);
    r.bottom = LDSaturate16(h + float(r.top));
    return r;
}

// Bounds may have their corners in either order, as lines and items dragged backwards do; this
// yields the same area with a non-negative size. The subtraction is done in int, so even bounds at
// opposite ends of the 16-bit range do not overflow.
tb::CGRect NormalRect(const tb::Rect& b) {
    const double top = std::min(b.top, b.bottom), left = std::min(b.left, b.right);
    return tb::CGRectMake(left, top, std::abs(b.right - b.left), std::abs(b.bottom - b.top));
}

void Append(Str255 text, const unsigned char* more) { CatenatePStrings(text, more); }

void AppendKey(Str255 text, const char* key) {
    Str255 part;
    UGetLocalizedPString(key, part);
    Append(text, part);
}

// "column header N" of each info field kind; 0 for the separators.
int16_t FieldNameNumber(int16_t kind) {
    switch (kind) {
        case kInfoFileList: return 19;
        case kInfoName: return 1;
        case kInfoSerial: return 11;
        case kInfoFinderLabel: return 14;
        case kInfoCapacity: return 20;
        case kInfoUsed: return 21;
        case kInfoFree: return 8;
        case kInfoCreated: return 6;
        case kInfoModified: return 7;
        case kInfoScanDate: return 9;
        case kInfoLabelDate: return 22;
        case kInfoItems: return 10;
        case kInfoAllItems: return 23;
        case kInfoLocked: return 12;
        case kInfoItemNotes: return 16;
        case kInfoComment: return 18;
        default: return 0;
    }
}

void LongDate(uint32_t secs, Str255 text) {
    // Zero stands for an unset date and gets its own text instead of being formatted as a real
    // day.
    if (secs == 0) {
        UGetLocalizedPString("day string date time zero", text);
        return;
    }
    tb::UTF8ToPStr(UCarbonDateAsLongString(secs, true, false), text, sizeof(Str255));
}

void CountWithSuffix(uint64_t n, Str255 text) {
    UUInt64ToString(n, text);
    // The commas go in while the text is still digits only; the suffix is added afterwards. Only a
    // count of 1 takes the singular form, so 0 reads as plural.
    InsertCommasInNum(text);
    AppendKey(text, n == 1 ? "suffix string item suffix" : "suffix string items suffix");
}

// Strokes the item's outline and, when fill is true, paints its inside. Lines pass false, which
// forces fill pattern 0 whatever the item stores.
void DrawShape(CGContextRef c, CGrafPtr port, const LabelTemplateItem& item, bool fill) {
    tb::CGMutablePathRef path = LDPathForItem(port, item);
    const int16_t width = std::clamp<int16_t>(item.lineWidth, 0, kMaxLineWidth);
    const int16_t line = std::clamp<int16_t>(item.linePattern, 0, kMaxPattern);
    const int16_t fillPattern = fill ? std::clamp<int16_t>(item.fillPattern, 0, kMaxPattern) : 0;
    tb::CGContextSetLineWidth(c, width);
    // A zero width strokes nothing rather than a hairline.
    UStrokeAndFillPathWithQDSystemPatterns(c, path, width == 0 ? 0 : line, item.lineForeColor, item.lineBackColor,
                                           fillPattern, item.fillForeColor, item.fillBackColor);
    // LDPathForItem hands over ownership of the path, so it has to be released here.
    tb::CGPathRelease(path);
}

void DrawPicture(CGContextRef c, const LabelTemplateItem& item) {
    if (!item.itemData) return;
    // Pictures are PNG; anything else (old QuickDraw pictures) draws nothing.
    tb::CGImageRef image = tb::CGImageCreateWithPNGData(item.itemData->bytes, item.itemData->size);
    if (!image) return;
    tb::CGContextDrawImage(c, NormalRect(item.itemBounds), image);
    tb::CGImageRelease(image);
}

// Moves the text 2 points in from the top and left edges; right and bottom stay. The sum is formed
// in 32 bits and capped, so an edge near 32767 does not wrap to a negative coordinate.
tb::Rect TextBox(const LabelTemplateItem& item) {
    tb::Rect r = item.itemBounds;
    r.top = int16_t(std::min<int32_t>(r.top + 2, INT16_MAX));
    r.left = int16_t(std::min<int32_t>(r.left + 2, INT16_MAX));
    return r;
}

void DrawFileList(CGContextRef c, CGrafPtr port, const LabelTemplateItem& item, CatalogWindowInfo* cInfo,
                  const DataPtr& root, const FileListPrefs& prefs, ParmHandle filter) {
    // Zero columns (the settings dialog lets it through) draws as one.
    const int32_t columns = std::max<int32_t>(prefs.listColumns, 1);
    // j is the column, counted from 1, and r the row within it, counted from 0, as
    // LDFileListLineBox expects.
    int32_t j = 1, r = 0;
    DataPtr previous = root;
    const bool underlinedFace = (item.textStyle & kLabelUnderline) != 0;
    const bool condensedFace = (item.textStyle & kLabelCondense) != 0;
    for (;;) {
        // Each search resumes after the entry drawn last, starting from the root. An offset of 0
        // means no further match, and an aborted operation stops the list with the lines drawn so
        // far.
        const DataPtr next = DoSearchDirectory(cInfo, root, previous, filter);
        if (next.offset == 0 || longOperationAborted) break;
        FileDirInfo record;
        GetFileData(next, record, cInfo->scratchRefNum);
        const std::string name = GetItemNameUTF8(cInfo, next, record);
        // Entries at depth 1 are not indented and each deeper level adds 4 points, so depth 3
        // gives 8.
        const int32_t d = (prefs.listFlags & kFLIndentByDepth) ? 4 * (int32_t(record.depth) - 1) : 0;
        tb::Rect box = LDFileListLineBox(item, columns, j, r, d);
        tb::Rect inside;
        // A line must fit wholly inside the item: its intersection with the bounds has to equal
        // the box itself. When it doesn't, the same entry moves to the top of the next column, and
        // the list ends once the columns are used up.
        if (!USectQDRect(&box, &item.itemBounds, &inside) || !UEqualQDRect(&inside, &box)) {
            if (++j > columns) break;
            r = 0;
            box = LDFileListLineBox(item, columns, j, r, d);
        }
        uint16_t options = kLTOneLine;
        // The underline marks containers only when the item's own style is not underlined already.
        if ((prefs.listFlags & kFLUnderlineFolders) && (record.flags & kFDContainer) && !underlinedFace)
            options |= kLTUnderline;
        if (!condensedFace) options |= kLTCondenseWhenCut;
        LEDrawMultiLineUTF8StringWithAppendedIconInContext(c, port, item, name, nullptr, 0, box, options);
        ++r;
        previous = next;
    }
    // Every way out of the loop is a break, so the search buffer is cleared after a full list, a
    // filled item and an abort alike.
    ClearSearchBuffer();
}

void DrawTextItem(CGContextRef c, CGrafPtr port, const LabelTemplateItem& item, bool templateMode,
                  CatalogWindowInfo* cInfo, const DataPtr& root, const FileDirInfo& rootRecord,
                  const FileListPrefs& prefs, ParmHandle filter) {
    Str255 text;
    LDGetItemText(item, text);
    tb::IconRef icon = nullptr;
    std::string value;  // UTF-8: a disk's name may hold what Mac Roman cannot
    if (item.itemKind == kLabelInfoField) {
        // With real data the file list replaces the whole text item, so its stored text is not
        // drawn. Without a catalog or volume nothing appears.
        if (!templateMode && item.infoFieldKind == kInfoFileList) {
            if (cInfo && root.volume) DrawFileList(c, port, item, cInfo, root, prefs, filter);
            return;
        }
        if (templateMode && item.infoFieldKind == kInfoFileList) text[0] = 0;  // a file list has no prefix
        if (item.infoFieldKind == kInfoLocked) {
            DDLoadListIcons();
            // The locked field shows an icon after its prefix instead of a value: always in
            // template mode, otherwise only when the disk's record has the locked flag.
            if (templateMode || (rootRecord.flags & kFDLocked)) icon = g_lockIcon;
        } else if (templateMode) {
            LEGetFieldTempString(item, text);
        } else if (cInfo && root.volume) {
            value = LDGetInfoFieldValue(cInfo, item.infoFieldKind, root, rootRecord);
        }
    }
    // The prefix is converted to UTF-8 before the value is joined on, so characters of the value
    // outside Mac Roman survive. With no catalog the value is empty and the prefix stands alone.
    LEDrawMultiLineUTF8StringWithAppendedIconInContext(c, port, item, tb::PStrToUTF8(text) + value, icon,
                                                       icon ? kIconSize : 0, TextBox(item), 0);
}

}  // namespace

// Drops the fraction toward zero and pins values outside the 16-bit range to its ends. The checks
// come first because converting NaN or an out-of-range float to an integer is undefined in C++.
int16_t LDSaturate16(float points) {
    if (std::isnan(points)) return 0;
    if (points >= 32767.0f) return INT16_MAX;
    if (points <= -32768.0f) return INT16_MIN;
    return int16_t(points);
}

float LDUnitPoints(bool centimetres) { return centimetres ? kPointsPerCentimetre : kPointsPerInch; }

// The three heights are added before the conversion to points, so truncation happens on the total
// and not once per part.
tb::Rect LDCalculateTemplateRect(const LabelTemplateDimensions& dim) {
    return RectFromLengths(dim.templateWidth, dim.bottomHeight + dim.middleHeight + dim.topHeight,
                           (dim.dimFlags & kLTDCentimetres) != 0);
}

tb::Rect LDCalculateLabelSheetLabelRect(const LabelSheetLayout& layout) {
    return RectFromLengths(layout.labelWidth, layout.labelHeight, layout.sheetUnits != 0);
}

// Builds the item's outline in the coordinates of itemBounds. The caller owns the result and must
// release it; an unknown kind gives an empty path, not null.
tb::CGMutablePathRef LDPathForItem(CGrafPtr port, const LabelTemplateItem& item) {
    (void)port;  // y grows downward on the port and in the context alike
    tb::CGMutablePathRef path = tb::CGPathCreateMutable();
    const bool odd = (item.lineWidth & 1) != 0;
    tb::CGRect r = NormalRect(item.itemBounds);
    if (odd) {
        // Odd strokes centred on pixel centres cover whole pixels.
        r.origin.x += 0.5;
        r.origin.y += 0.5;
        // The size shrinks by 1 so that the far edges also land on pixel centres. Bounds from 10
        // to 20 with a 1-point line give a path from 10.5 to 19.5, whose stroke covers exactly 10
        // to 20. The floor at 0 keeps an empty item from getting a negative size.
        r.size.width = std::max(0.0, r.size.width - 1);
        r.size.height = std::max(0.0, r.size.height - 1);
    }
    const double shift = odd ? 0.5 : 0;
    const tb::Rect& b = item.itemBounds;
    switch (item.itemKind) {
        case kLabelInfoField:
        case kLabelText:
        case kLabelRectangle:
        case kLabelPicture:
            tb::CGPathMoveToPoint(path, nullptr, r.origin.x, r.origin.y);
            tb::CGPathAddLineToPoint(path, nullptr, r.origin.x + r.size.width, r.origin.y);
            tb::CGPathAddLineToPoint(path, nullptr, r.origin.x + r.size.width, r.origin.y + r.size.height);
            tb::CGPathAddLineToPoint(path, nullptr, r.origin.x, r.origin.y + r.size.height);
            tb::CGPathCloseSubpath(path);
            break;
        case kLabelLine:
        case kLabelHVLine:
            // Lines use the raw bounds, not the normalized ones: the corner order tells which
            // diagonal is meant, and sorting the edges would flip a rising line.
            tb::CGPathMoveToPoint(path, nullptr, b.left + shift, b.top + shift);
            tb::CGPathAddLineToPoint(path, nullptr, b.right + shift, b.bottom + shift);
            break;
        case kLabelRoundRect:
            UCGPathAddRoundRect(path, nullptr, float(r.origin.x), float(r.origin.y), float(r.size.width),
                                float(r.size.height), kRoundRectRadius);
            break;
        case kLabelOval: tb::CGPathAddEllipseInRect(path, nullptr, r); break;
        default: break;
    }
    return path;
}

void LDDrawItemInContext(CGContextRef c, CGrafPtr port, const LabelTemplateItem& item, bool templateMode,
                         CatalogWindowInfo* cInfo, const DataPtr& root, const FileDirInfo& rootRecord,
                         const FileListPrefs& prefs, ParmHandle filter) {
    // The saved state keeps the line width and other settings of one item from leaking into the
    // next.
    tb::CGContextSaveGState(c);
    switch (item.itemKind) {
        case kLabelRectangle:
        case kLabelRoundRect:
        case kLabelOval: DrawShape(c, port, item, true); break;
        case kLabelLine:
        case kLabelHVLine: DrawShape(c, port, item, false); break;
        case kLabelPicture: DrawPicture(c, item); break;
        case kLabelInfoField:
        case kLabelText: DrawTextItem(c, port, item, templateMode, cInfo, root, rootRecord, prefs, filter); break;
        default: break;
    }
    tb::CGContextRestoreGState(c);
}

// Draws without any disk: the null catalog and empty records are enough because template mode
// shows field names instead of values.
void LDDrawItemTemplateInContext(CGContextRef c, CGrafPtr port, const LabelTemplateItem& item) {
    FileDirInfo none{};
    LDDrawItemInContext(c, port, item, true, nullptr, DataPtr{}, none, FileListPrefs{}, nullptr);
}

void LDDrawItemList(CGContextRef c, CGrafPtr port, LabelItemHandle end, bool templateMode, CatalogWindowInfo* cInfo,
                    const DataPtr& root, const FileDirInfo& rootRecord, const FileListPrefs& prefs,
                    ParmHandle filter) {
    // Runs from the end of the list through prevItem, so items nearer the start are painted later
    // and cover those behind them. A null end draws nothing.
    for (LabelItemHandle h = end; h; h = LItem(h).prevItem)
        LDDrawItemInContext(c, port, LItem(h), templateMode, cInfo, root, rootRecord, prefs, filter);
}

// The item's data is a length byte followed by the characters. No data, or an empty block, gives
// an empty string; the size test also keeps size - 1 below from wrapping around.
void LDGetItemText(const LabelTemplateItem& item, Str255 text) {
    text[0] = 0;
    const tb::Handle data = item.itemData;
    if (!data || data->size == 0) return;
    // Never past the block, whatever its length byte says.
    tb::PStrSet(text, data->bytes + 1, std::min<size_t>(data->bytes[0], data->size - 1), sizeof(Str255));
}

// Returns the value alone, without prefix. Except for the name, root.volume must not be null,
// which DrawTextItem checks before calling. Kinds without a text value, such as the locked state
// and the file list, give an empty string.
std::string LDGetInfoFieldValue(CatalogWindowInfo* cInfo, int16_t kind, const DataPtr& root,
                                const FileDirInfo& rootRecord) {
    // The name returns early as UTF-8; passing it through the Pascal string used by the other
    // kinds would limit its length and characters.
    if (kind == kInfoName) return GetItemNameUTF8(cInfo, root, rootRecord);
    Str255 text;
    text[0] = 0;
    const VolumeHeader& header = *root.volume;
    switch (kind) {
        case kInfoSerial: UUInt64ToString(header.serial, text); break;
        case kInfoFinderLabel: GetLabelString(cInfo, rootRecord, text); break;
        case kInfoCapacity: GetTotalString(cInfo, rootRecord, text); break;
        case kInfoUsed:
            // More free bytes than capacity (a stale scan) reads as nothing used.
            SizeToString(text, rootRecord.size > header.freeBytes ? rootRecord.size - header.freeBytes : 0, false);
            break;
        case kInfoFree: SizeToString(text, header.freeBytes, false); break;
        case kInfoCreated: LongDate(rootRecord.created, text); break;
        case kInfoModified: LongDate(rootRecord.modified, text); break;
        case kInfoScanDate: LongDate(header.scanDate, text); break;
        case kInfoLabelDate:
            // A zero label date means the disk was never labelled and gets its own wording,
            // distinct from the zero-date text of LongDate.
            if (header.labelDate == 0) UGetLocalizedPString("misc string never labeled", text);
            else LongDate(header.labelDate, text);
            break;
        case kInfoItems: CountWithSuffix(rootRecord.childCount, text); break;
        case kInfoAllItems: CountWithSuffix(rootRecord.descendantCount, text); break;
        case kInfoItemNotes: GetItemNotesString(cInfo, rootRecord, root, text); break;
        case kInfoComment: GetCommentString(cInfo, rootRecord, root, text); break;
        default: break;
    }
    return tb::PStrToUTF8(text);
}

// Box of row r in column j of a file list, indented by d along the reading direction. Rows advance
// by the text size plus 1 while a box is 3 points taller than the text size, so neighbours overlap
// slightly: at size 10 the first two rows start 2 and 13 points from the edge and each is 13 high.
tb::Rect LDFileListLineBox(const LabelTemplateItem& item, int32_t columns, int32_t j, int32_t r, int32_t d) {
    const int32_t K = std::max<int32_t>(columns, 1);
    const int32_t T = item.itemBounds.top, L = item.itemBounds.left, B = item.itemBounds.bottom,
                  R = item.itemBounds.right;
    const int32_t S = std::clamp<int32_t>(item.textSize, 1, 1024);
    const int32_t W = R - L, H = B - T;
    int32_t top = 0, left = 0, bottom = 0, right = 0;
    switch (item.textDirection) {
        // The default layout turned by half a circle: columns start at the right edge, rows climb
        // from the bottom, and the indent pulls the right edge inward.
        case 3:
            right = R - ((j - 1) * W) / K - (j > 1 ? 2 : 0);
            left = R - (j * W) / K + (j < K ? 2 : 0);
            right -= d;
            bottom = B - 2 - (S + 1) * r;
            top = bottom - S - 3;
            break;
        // Text runs downward: the columns divide the height from the top, and successive rows move
        // from the right edge to the left.
        case 2:
            top = T + ((j - 1) * H) / K + (j > 1 ? 2 : 0);
            bottom = T + (j * H) / K - (j < K ? 2 : 0);
            top += d;
            right = R - 2 - (S + 1) * r;
            left = right - S - 3;
            break;
        // Text runs upward: the columns divide the height from the bottom, and successive rows
        // move from the left edge to the right.
        case 4:
            bottom = B - ((j - 1) * H) / K - (j > 1 ? 2 : 0);
            top = B - (j * H) / K + (j < K ? 2 : 0);
            bottom -= d;
            left = L + 2 + (S + 1) * r;
            right = left + S + 3;
            break;
        default:
            // Multiplying before dividing spreads the remainder, so the last column ends exactly
            // at the item's edge. Inner edges give up 2 points each: a width of 200 in two columns
            // gives 0 to 98 and 102 to 200.
            left = L + ((j - 1) * W) / K + (j > 1 ? 2 : 0);
            right = L + (j * W) / K - (j < K ? 2 : 0);
            left += d;
            top = T + 2 + (S + 1) * r;
            bottom = top + S + 3;
            break;
    }
    // The arithmetic stays in 32 bits and is clamped only here. A plain cast could wrap a row far
    // outside back into the item, where the fit test in DrawFileList would accept it.
    auto clamp16 = [](int32_t v) { return int16_t(std::clamp<int32_t>(v, INT16_MIN, INT16_MAX)); };
    return {clamp16(top), clamp16(left), clamp16(bottom), clamp16(right)};
}

// Appends to the text, which must already hold a valid Pascal string. A kind without a column name
// leaves it unchanged.
void LEGetFieldTypeString(const LabelTemplateItem& item, Str255 text) {
    const int16_t n = FieldNameNumber(item.infoFieldKind);
    if (n == 0) return;
    Str255 name;
    UGetLocalizedPStringForIndex("column header %ld", n, name);
    Append(text, name);
}

// Adds the placeholder after whatever prefix the text holds, so a prefix is kept in front of the
// bracketed name.
void LEGetFieldTempString(const LabelTemplateItem& item, Str255 text) {
    static const unsigned char kOpen[] = {1, '<'}, kClose[] = {1, '>'};
    Append(text, kOpen);
    LEGetFieldTypeString(item, text);
    Append(text, kClose);
}

// Fills result with the current item's settings at a new place. The copy starts unlinked and
// unselected, and rect comes in the same coordinates as templateOrigin.
LabelTemplateItem* LEMakeItem(LabelTemplateItem* result, const LabelTemplateItem& current, tb::Rect rect,
                              tb::Point templateOrigin) {
    *result = current;
    result->prevItem = result->nextItem = nullptr;
    result->itemSelected = 0;
    // Swapping both ends keeps the same line but makes it run downward: top 50, left 10, bottom
    // 20, right 80 becomes top 20, left 80, bottom 50, right 10. Vertical lines are left as they
    // are.
    if ((current.itemKind == kLabelLine || current.itemKind == kLabelHVLine) && rect.top > rect.bottom &&
        rect.left != rect.right) {
        std::swap(rect.top, rect.bottom);
        std::swap(rect.left, rect.right);
    }
    // Subtracting the origin makes the bounds relative to the template, so they no longer depend
    // on where it sits.
    UOffsetQDRect(&rect, int16_t(-templateOrigin.h), int16_t(-templateOrigin.v));
    result->itemBounds = rect;
    // An outline without a pattern is invisible, so its width becomes 0 as well, which also keeps
    // LDPathForItem from applying the odd-width shift.
    if (result->linePattern == 0) result->lineWidth = 0;
    // The copied handle still belongs to the current item; clearing it prevents two items from
    // sharing one block. Text or picture data has to be attached separately.
    result->itemData = nullptr;
    return result;
}
