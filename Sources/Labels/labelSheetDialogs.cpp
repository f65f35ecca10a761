// The sheet layout dialogs and the start label.
// Calls the label number fields, the dialog frame, the label files and the
// layouts menu.
#include "Sources/Labels/labelSheetDialogs.h"

#include <string>

#include "Sources/Dialogs/dialogs.h"
#include "Sources/Dialogs/dialogs_frame.h"
#include "Sources/Labels/labelDialogs.h"
#include "Sources/Labels/labelDrawing.h"
#include "Sources/Labels/labelFiles.h"
#include "Sources/Labels/labelServices.h"
#include "Sources/Palvek/menus.h"
#include "Sources/Palvek/utilities.h"
#include "Sources/Palvek/utilities_draw.h"
#include "Sources/Palvek/utilities_files.h"
#include "Sources/Palvek/utilities_folderMenus.h"
#include "Toolbox/Drawing.h"
#include "Toolbox/Menus.h"

namespace {

// The dialogs here work on copies, and OK is what commits them. The setup dialog fills its fields
// from a layout, checks each field as it loses focus and all of them again on OK, and keeps a page
// size display in step through LPSPageSize. The edit and new layout commands wrap that dialog and
// then replace the shared current layout, whose name decides whether an edit has a file to go to.
// The start label picker instead changes the shared start label at each click and puts the old one
// back unless OK ends the dialog.
enum : int16_t { kOK = 1 };
constexpr int16_t kRows = 5, kColumns = 7;
constexpr int16_t kTop = 10, kLeft = 12, kBottom = 14, kRight = 16, kVGap = 19, kHGap = 21, kHeight = 24, kWidth = 26;
constexpr int16_t kInches = 28, kCentimetres = 29, kPageSize = 32;
// The order must match the values array in LPSFillFields, which pairs the two by index.
constexpr int16_t kLengthFields[] = {kTop, kLeft, kBottom, kRight, kVGap, kHGap, kHeight, kWidth};
// Checking follows this order, so the first invalid field listed here is the one reported.
constexpr int16_t kAllFields[] = {kRows, kColumns, kTop, kLeft, kBottom, kRight, kVGap, kHGap, kHeight, kWidth};
// An item of the start label dialog (161); the numbers above belong to the layout dialog (153).
constexpr int16_t kSelector = 4;

// Digits only, 1 to 100.
bool CountFromText(const std::string& text, uint16_t& count) {
    // The length test comes before stoi, so a long run of digits is refused instead of
    // overflowing. "007" passes and gives 7; "0", "101" and "0012" are refused. On false, count
    // keeps its old value.
    std::string digits = text;
    if (!LCheckForValidInt(digits) || digits.size() > 3) return false;
    const int n = std::stoi(digits);
    if (n < 1 || n > 100) return false;
    count = uint16_t(n);
    return true;
}

// The page size as typed: counts that are not valid count as 0.
void LPSFillRecord(tb::DialogRef d, LabelSheetLayout& l) {
    // Leaves sheetUnits alone, since the unit is not read from the fields here; a caller that
    // needs it sets it afterwards.
    uint16_t n = 0;
    l.sheetRows = CountFromText(tb::GetDialogItemText(d, kRows), n) ? n : 0;
    l.sheetColumns = CountFromText(tb::GetDialogItemText(d, kColumns), n) ? n : 0;
    l.topMargin = Str2Float(tb::GetDialogItemText(d, kTop));
    l.leftMargin = Str2Float(tb::GetDialogItemText(d, kLeft));
    l.bottomMargin = Str2Float(tb::GetDialogItemText(d, kBottom));
    l.rightMargin = Str2Float(tb::GetDialogItemText(d, kRight));
    l.verticalGap = Str2Float(tb::GetDialogItemText(d, kVGap));
    l.horizontalGap = Str2Float(tb::GetDialogItemText(d, kHGap));
    l.labelHeight = Str2Float(tb::GetDialogItemText(d, kHeight));
    l.labelWidth = Str2Float(tb::GetDialogItemText(d, kWidth));
}

void LPSFillFields(tb::DialogRef d, const LabelSheetLayout& l) {
    tb::SetDialogItemText(d, kRows, std::to_string(l.sheetRows));
    tb::SetDialogItemText(d, kColumns, std::to_string(l.sheetColumns));
    // Same order as kLengthFields: four margins, two gaps, then the label's height and width.
    const float values[] = {l.topMargin,     l.leftMargin,    l.bottomMargin, l.rightMargin,
                            l.verticalGap,   l.horizontalGap, l.labelHeight,  l.labelWidth};
    for (size_t i = 0; i < std::size(kLengthFields); ++i) tb::SetDialogItemText(d, kLengthFields[i], Float2Str(values[i]));
    tb::SetDialogItemValue(d, kInches, l.sheetUnits == 0);
    tb::SetDialogItemValue(d, kCentimetres, l.sheetUnits != 0);
}

// True when the item holds a usable value. An accepted count is written back in plain form, so
// "007" becomes "7" in the field.
bool LPSCheckAField(tb::DialogRef d, int16_t item) {
    if (item != kRows && item != kColumns) return LCheckLengthField(d, item);
    uint16_t n = 0;
    if (!CountFromText(tb::GetDialogItemText(d, item), n)) {
        LHandleInvalidEntry(d, item);
        return false;
    }
    tb::SetDialogItemText(d, item, std::to_string(n));
    return true;
}

bool LPSCheckFields(tb::DialogRef d) {
    // Stops at the first invalid field, so one OK reports at most one entry.
    for (int16_t item : kAllFields)
        if (!LPSCheckAField(d, item)) return false;
    return true;
}

// Reads the fields and not the caller's layout, because edits reach the layout only on OK. The
// unit left at its default does no harm: LPSPageSize works in whatever unit the lengths are in.
void LPSRecalcPageDim(tb::DialogRef d, int16_t, void* context, const tb::Rect& rect, void*) {
    LabelSheetLayout typed;
    LPSFillRecord(d, typed);
    float width = 0, height = 0;
    LPSPageSize(typed, width, height);
    LDrawSizeDisplay(static_cast<tb::CGContextRef>(context), d, rect, "dialog group string sLPSDimBorder", width, height);
}

}  // namespace

// There is one gap fewer than there are labels in each direction. The default layout gives 0.02 +
// 3 × 2.75 + 2 × 0.01 = 8.29 wide and 0.02 + 4 × 2.75 + 3 × 0.01 = 11.05 high. A count of 0 leaves
// only the margins and keeps the gap term from turning negative.
void LPSPageSize(const LabelSheetLayout& l, float& width, float& height) {
    width = l.leftMargin + l.rightMargin;
    if (l.sheetColumns > 0)
        width += float(l.sheetColumns) * l.labelWidth + float(l.sheetColumns - 1) * l.horizontalGap;
    height = l.topMargin + l.bottomMargin;
    if (l.sheetRows > 0) height += float(l.sheetRows) * l.labelHeight + float(l.sheetRows - 1) * l.verticalGap;
}

bool DoLabelSheetSetupDialog(WindowInfoHeader* record, WindowRef window, LabelSheetLayout& layout) {
    // Shared by the callbacks below: the unit buttons work on it and onOK stores it, so it has to
    // outlive the modal run.
    bool centimetres = layout.sheetUnits != 0;
    ModalSpec spec;
    spec.number = 153;
    spec.editFocused = true;
    spec.maxChars = 5;
    spec.setUp = [&](tb::DialogRef d) {
        InstallGroupBoxes(d, {{8, "dialog group string sLPSABBorder"},
                              {17, "dialog group string sLPSCDEFBorder"},
                              {22, "dialog group string sLPSGHBorder"},
                              {27, "dialog group string sLPSIJBorder"},
                              {30, "dialog group string sLPSUnitBorder"}});
        tb::SetDialogUserItemProc(d, kPageSize, LPSRecalcPageDim, nullptr);
        LPSFillFields(d, layout);
        tb::SelectDialogItemText(d, kRows, 0, -1);
    };
    spec.focusLeft = [](tb::DialogRef d, int16_t item) {
        // The page size is redrawn only after a valid entry.
        if (LPSCheckAField(d, item)) tb::InvalDialogItem(d, kPageSize);
    };
    spec.hit = [&](tb::DialogRef d, int16_t item) {
        // Only the eight length fields are handed over; rows and columns have no unit.
        if ((item == kInches || item == kCentimetres) &&
            LChangeUnits(d, kInches, kCentimetres, item, centimetres, kLengthFields, std::size(kLengthFields)))
            tb::InvalDialogItem(d, kPageSize);
    };
    spec.acceptOK = [](tb::DialogRef d) { return LPSCheckFields(d); };
    // OK fills this copy, and the caller's layout is assigned only once the dialog has ended with
    // OK, so a cancel leaves it untouched.
    LabelSheetLayout result = layout;
    spec.onOK = [&](tb::DialogRef d) {
        LPSFillRecord(d, result);
        // Stored as 0 or 1, whatever non-zero value the layout came in with.
        result.sheetUnits = centimetres;
    };
    if (RunModalDialog(record, window, spec) != kOK) return false;
    layout = result;
    return true;
}

bool DoNewLabelSheetDialog(WindowInfoHeader* record, WindowRef window, tb::Str31 name) {
    // No cancel button: the alert's default, its second button, keeps the
    // name dialog open.
    return LRunNameDialog(record, window, 154, "dialog box string save label sheet dimensions prompt",
                          "dialog box string replace label page layout text", tb::GetMenuHandle(kSheetLayoutMenuID),
                          kAlertDefault2 | 0xFF00, name, nullptr);
}

// False covers three cases: a cancel, a layout without a name, and a failed write. In the last two
// the edited layout is already the current one.
bool LDoEditLabelSheetLayout(WindowInfoHeader* record, WindowRef window) {
    LabelSheetLayout copy = currentLabelSheetLayout;
    if (!DoLabelSheetSetupDialog(record, window, copy)) return false;
    currentLabelSheetLayout = copy;
    // The built-in layout has no file.
    if (currentLabelSheetLayoutName[0] == 0) return false;
    return WriteLabelSheetLayoutToDisk(copy, currentLabelSheetLayoutName, true);
}

// The name is asked for first, then the settings, which start from the current layout's values.
// Cancelling either dialog returns before anything is written or made current.
void LDoNewSheetLayout(WindowInfoHeader* record, WindowRef window) {
    tb::Str31 name;
    tb::Str255 proposed;
    UGetLocalizedPString("file name str default label sheet name", proposed);
    // The localized name may be longer than a Str31 can hold, so the copy is bounded by the
    // destination's size.
    tb::PStrCopy(name, proposed, sizeof name);
    LabelSheetLayout layout = currentLabelSheetLayout;
    if (!DoNewLabelSheetDialog(record, window, name)) return;
    if (!DoLabelSheetSetupDialog(record, window, layout)) return;
    WriteLabelSheetLayoutToDisk(layout, name, true);
    tb::MenuRef menu = tb::GetMenuHandle(kSheetLayoutMenuID);
    if (!menu) return;
    // The current layout comes back after the refill; then the new one takes over.
    const LabelSheetLayout before = currentLabelSheetLayout;
    // Layout and name are saved and restored as a pair, because together they say which layout is
    // in use and which file an edit goes to.
    tb::Str31 beforeName;
    tb::PStrCopy(beforeName, currentLabelSheetLayoutName, sizeof beforeName);
    tb::FSRef folder;
    const bool hasFolder = UFindLabelSheetFolder(false, folder) == tb::noErr;
    ULoadLabelSheetMenu(menu, hasFolder ? &folder : nullptr, 1);
    SetupDefaultLabelSheet(menu);
    currentLabelSheetLayout = before;
    tb::PStrCopy(currentLabelSheetLayoutName, beforeName, sizeof currentLabelSheetLayoutName);
    const uint16_t count = tb::CountMenuItems(menu);
    tb::Str255 item;
    // Menu items count from 1. Setting the mark on every item also clears the tick of the layout
    // used before.
    for (uint16_t i = 1; i <= count; ++i) {
        tb::GetMenuItemText(menu, i, item);
        tb::CheckMenuItem(menu, i, UEqualString(item, name, false));
    }
    currentLabelSheetLayout = layout;
    tb::PStrCopy(currentLabelSheetLayoutName, name, sizeof currentLabelSheetLayoutName);
}

// The start label holds the row in v and the column in h, both from 0. On a layout with 3 columns
// an h of 6 becomes 2. A count of 0 skips the upper limit, and the lower limit comes last so that
// no negative value remains.
void LClampStartLabel(const LabelSheetLayout& layout) {
    if (layout.sheetColumns > 0 && startLabel.h >= int16_t(layout.sheetColumns))
        startLabel.h = int16_t(layout.sheetColumns - 1);
    if (layout.sheetRows > 0 && startLabel.v >= int16_t(layout.sheetRows)) startLabel.v = int16_t(layout.sheetRows - 1);
    if (startLabel.h < 0) startLabel.h = 0;
    if (startLabel.v < 0) startLabel.v = 0;
}

tb::Rect LSPCellRect(const tb::Rect& box, const LabelSheetLayout& layout, int r, int k, int inset) {
    // A count of 0 is taken as 1 to avoid dividing by zero.
    const int rows = layout.sheetRows ? layout.sheetRows : 1, columns = layout.sheetColumns ? layout.sheetColumns : 1;
    const int hm = box.bottom - box.top, wm = box.right - box.left;
    // Multiplying before dividing makes neighbouring cells share an edge and the last one end
    // exactly at the box. A box 100 high with 3 rows has edges at 0, 33, 66 and 100; with an inset
    // of 2 the middle row runs from 35 to 64.
    return tb::Rect{int16_t(box.top + r * hm / rows + inset), int16_t(box.left + k * wm / columns + inset),
                    int16_t(box.top + (r + 1) * hm / rows - inset), int16_t(box.left + (k + 1) * wm / columns - inset)};
}

void LSPDrawLabelSelector(tb::DialogRef, int16_t, void* context, const tb::Rect& rect, void*) {
    auto c = static_cast<tb::CGContextRef>(context);
    const LabelSheetLayout& layout = currentLabelSheetLayout;
    // The white ground wipes the cell that was black before the last click.
    tb::CGContextSetRGBFillColor(c, 1, 1, 1, 1);
    tb::CGContextFillRect(c, UCGRectOf(rect));
    tb::CGContextSetRGBStrokeColor(c, 0, 0, 0, 1);
    tb::CGContextSetLineWidth(c, 1);
    UDrawInBoxInContext(c, nullptr, rect);
    // Drawing can change startLabel: it must lie on this layout before the loop, or no cell would
    // be filled black.
    LClampStartLabel(layout);
    // The click handler in LStartPrintingFromDialog builds the same box; the two insets of 15 must
    // stay equal or clicks would miss the cells drawn.
    const tb::Rect box{int16_t(rect.top + 15), int16_t(rect.left + 15), int16_t(rect.bottom - 15),
                       int16_t(rect.right - 15)};
    for (int r = 0; r < layout.sheetRows; ++r)
        for (int k = 0; k < layout.sheetColumns; ++k) {
            const tb::CGRect cell = UCGRectOf(LSPCellRect(box, layout, r, k, 2));
            const bool start = r == startLabel.v && k == startLabel.h;
            tb::CGContextSetRGBFillColor(c, start ? 0 : 1, start ? 0 : 1, start ? 0 : 1, 1);
            tb::CGContextFillRect(c, cell);
            if (!start) {
                tb::CGContextSetRGBStrokeColor(c, 0, 0, 0, 1);
                // A line of width 1 is centred on its path, so the half-point shift and the size
                // less 1 keep the outline whole and inside the cell.
                tb::CGContextStrokeRect(c, tb::CGRectMake(cell.origin.x + 0.5, cell.origin.y + 0.5,
                                                          cell.size.width - 1, cell.size.height - 1));
            }
        }
}

void LStartPrintingFromDialog(WindowInfoHeader* record, WindowRef window) {
    // Taken before the dialog draws, because drawing clamps startLabel and clicks replace it; a
    // cancel brings back even a value outside the current layout.
    const tb::Point remembered = startLabel;
    ModalSpec spec;
    spec.number = 161;
    spec.setUp = [](tb::DialogRef d) {
        tb::SetDialogUserItemProc(d, kSelector, LSPDrawLabelSelector, nullptr);
        tb::SetDialogUserItemClickable(d, kSelector);
    };
    spec.hit = [](tb::DialogRef d, int16_t item) {
        if (item != kSelector) return;
        tb::InvalDialogItem(d, kSelector);
        const tb::Point where = tb::GetDialogItemClickPoint(d, kSelector);
        const tb::Rect rect = tb::GetDialogItemRect(d, kSelector);
        const tb::Rect box{int16_t(rect.top + 15), int16_t(rect.left + 15), int16_t(rect.bottom - 15),
                           int16_t(rect.right - 15)};
        const LabelSheetLayout& layout = currentLabelSheetLayout;
        for (int r = 0; r < layout.sheetRows; ++r)
            for (int k = 0; k < layout.sheetColumns; ++k) {
                // The inset of 3 makes the clickable area one point smaller on each side than the
                // cell drawn with 2. A click between cells matches nothing and leaves the start
                // label as it was.
                const tb::Rect cell = LSPCellRect(box, layout, r, k, 3);
                if (where.v >= cell.top && where.v < cell.bottom && where.h >= cell.left && where.h < cell.right) {
                    // A Point takes v first, so the row comes before the column.
                    startLabel = tb::Point{int16_t(r), int16_t(k)};
                    return;
                }
            }
    };
    if (RunModalDialog(record, window, spec) != kOK) startLabel = remembered;
}
