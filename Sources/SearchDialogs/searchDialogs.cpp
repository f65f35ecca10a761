// The Find dialog. Rows are appended and removed as whole item groups, so
// row r's items keep fixed numbers; each row shows only the controls of its
// criterion. The dialog is modal: its state lives in one file-level record.
#include "Sources/SearchDialogs/searchDialogs.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Sources/Dialogs/dialogs.h"
#include "Sources/Dialogs/dialogs_app.h"
#include "Sources/Dialogs/dialogs_frame.h"
#include "Sources/Drawing/display.h"
#include "Sources/Palvek/qvnavigation.h"
#include "Sources/Palvek/utilities_draw.h"
#include "Sources/Palvek/filing_filters.h"
#include "Sources/Palvek/utilities_files.h"
#include "Sources/SearchDialogs/filterDialogs.h"
#include "Sources/SearchDialogs/filterOptionDialogs.h"
#include "Sources/Searching/searching_filters.h"
#include "Sources/Searching/searching_window.h"
#include "Sources/Windows/windows.h"
#include "Toolbox/Clock.h"
#include "Toolbox/Drawing.h"
#include "Toolbox/Text.h"

namespace {

// Every array is indexed by row number less one, rows counting from 1. SDInitializeFindDialog
// assigns a value-initialized record when a dialog opens, so the arrays, which have no
// initializers of their own, start at zero.
struct FindDialogState {
    int16_t groupCount = 1;
    // The criterion a row was last switched to, or kSDNotLaidOut while its controls have yet to be
    // arranged. SDChangeDialogMode compares against it to decide whether there is work to do.
    uint16_t dialogMode[kSDMaxGroups];
    // The row-relative number of the operator popup in use, 0 before the first layout. It is a kSD
    // number, so it must pass through Item() before it names a real dialog item.
    int16_t currRightMenu[kSDMaxGroups];
    // The limit DoFindDialog hands to HandleMModal while the row's value field has the keyboard;
    // SDChangeDialogMode supplies it.
    int16_t maxChars[kSDMaxGroups];
    CFGregorianDate findDate[kSDMaxGroups];
    // A position on screen, 1 to 3 from the left, not a component: DisplayedComponent turns it
    // into day, month or year. 0 means that no part of the date is picked.
    int16_t selectedDateField[kSDMaxGroups];
    // The one row whose date shows a picked part; 0xFFFF means none, a value no row number
    // reaches.
    uint16_t selectedDateGroup = 0xFFFF;
};

FindDialogState sd;

// Tests against the capacity of the arrays, not against groupCount: a row that passes may be
// indexed, yet need not be on screen.
bool ValidRow(int16_t row) { return row >= 1 && row <= kSDMaxGroups; }

int16_t Item(int16_t row, int16_t item) { return SDItemToDialogItem(row, item); }

std::string Localized(const char* key) { return DLocalizedText(key); }

std::string LocalizedIndexed(const char* keyFormat, int32_t n) {
    tb::Str255 text;
    UGetLocalizedPStringForIndex(keyFormat, n, text);
    return tb::PStrToUTF8(text);
}

// The texts of a numbered key from 1 up to the first number without one.
std::vector<std::string> NumberedTexts(const char* keyFormat) {
    std::vector<std::string> texts;
    // The bound ends the search after number 99 even if no text comes back empty.
    for (int32_t n = 1; n < 100; ++n) {
        std::string text = LocalizedIndexed(keyFormat, n);
        if (text.empty()) break;
        texts.push_back(text);
    }
    return texts;
}

// The first number from 1 whose text is `text`; 0 when none.
int16_t NumberOfText(const char* keyFormat, const std::string& text) {
    for (int32_t n = 1; n < 100; ++n) {
        std::string candidate = LocalizedIndexed(keyFormat, n);
        if (candidate.empty()) return 0;
        // The lowest number wins when two numbers carry the same text, so texts that must be told
        // apart have to differ.
        if (candidate == text) return int16_t(n);
    }
    return 0;
}

// The popup entry whose text is the numbered key's text for `n`; 1 when none.
int16_t EntryForNumber(tb::DialogRef d, int16_t popup, const char* keyFormat, int32_t n) {
    const std::string text = LocalizedIndexed(keyFormat, n);
    const int16_t count = tb::CountDialogPopupItems(d, popup);
    // An empty text skips the loop altogether, so a number without a text cannot match a blank
    // entry and gives 1.
    for (int16_t e = 1; e <= count && !text.empty(); ++e)
        if (tb::GetDialogPopupItemText(d, popup, e) == text) return e;
    return 1;
}

constexpr const char* kCriteriaKey = "criteria string %ld";
constexpr const char* kAttributeKey = "search attribute string %ld";
constexpr const char* kDiskKindKey = "kind string %ld";
constexpr int16_t kDiskTypeCount = 8;

// Entry 1 is "none" and entry 2 the separator; entries 3 to 9 are labels in falling order, label =
// 10 - entry. Entry 3 is thus label 7 and entry 9 label 1. A label that GetLabel does not supply
// shows its number instead of a name.
std::vector<std::string> LabelEntries() {
    std::vector<std::string> entries{Localized("find label none string"), "-"};
    for (int16_t item = 3; item <= 9; ++item) {
        tb::RGBColor colour;
        tb::Str255 name;
        const int16_t label = int16_t(10 - item);
        entries.push_back(tb::GetLabel(label, colour, name) ? tb::PStrToUTF8(name) : std::to_string(label));
    }
    return entries;
}

// The label colours beside the label names (entries 3..9).
std::vector<tb::PopupSwatch> LabelSwatches() {
    // Two default swatches stand for "none" and the separator, so that a swatch has the same index
    // as its entry in LabelEntries.
    std::vector<tb::PopupSwatch> swatches(2);
    for (int16_t item = 3; item <= 9; ++item) {
        tb::RGBColor colour;
        tb::Str255 name;
        tb::PopupSwatch s;
        s.shown = tb::GetLabel(int16_t(10 - item), colour, name);
        s.red = colour.red, s.green = colour.green, s.blue = colour.blue;
        swatches.push_back(s);
    }
    return swatches;
}

// Unlike NumberedTexts, the loop does not stop at an empty text. The entry number therefore equals
// the disk type from 1 to kDiskTypeCount, which FillRowFromParm relies on when it sets the popup
// straight from the stored value.
std::vector<std::string> DiskTypeEntries() {
    std::vector<std::string> entries;
    for (int16_t type = 1; type <= kDiskTypeCount; ++type) entries.push_back(LocalizedIndexed(kDiskKindKey, type));
    return entries;
}

// ---- Dates ----

int16_t DisplayedComponent(int16_t position) {
    // Month, day, year is the starting order, which UGetDatePos can replace through the three
    // pointers. A position outside 1 to 3, such as the 0 of a row with nothing picked, gives -1,
    // and StepDate then does nothing.
    uint16_t order[3] = {kSDMonth, kSDDay, kSDYear};
    UGetDatePos(&order[0], &order[1], &order[2]);
    return position >= 1 && position <= 3 ? int16_t(order[position - 1]) : -1;
}

CFGregorianDate Today() {
    CFGregorianDate date;
    SDDateForOperator(kDateToday, UGetDateTime(), date);
    return date;
}

void DrawDateProc(tb::DialogRef, int16_t item, void* context, const tb::Rect& rect, void*) {
    // The item number is all that tells which row is being drawn, so the row is worked out from
    // it: the items of row 1 start at 11 and each further row adds kSDRowItemCount.
    const int16_t row = int16_t((item - 11) / kSDRowItemCount + 1);
    if (!ValidRow(row)) return;
    auto c = static_cast<tb::CGContextRef>(context);
    tb::Rect field = rect;
    // ClickDate starts measuring at the same 4 pixel inset. Changing one without the other would
    // make clicks land on the wrong part of the date.
    field.left = int16_t(rect.left + 4);
    field.bottom = int16_t(rect.bottom - 8);
    // The picked part is passed on only for the row in selectedDateGroup; other rows may still
    // remember a part, but they draw without it.
    const int16_t selected = sd.selectedDateGroup == uint16_t(row) ? sd.selectedDateField[row - 1] : 0;
    UDrawDateInContext(c, nullptr, &field, &sd.findDate[row - 1], selected);
}

// Draws nothing itself: it marks the item as needing an update, and DrawDateProc paints it from
// sd.findDate. Callers must therefore store the new date or selection in sd.
void SDFindDrawDate(tb::DialogRef d, int16_t row) { tb::InvalDialogItem(d, Item(row, kSDDateDisplay)); }

// Shows the arrows of the given row and hides those of the other rows, so at most one pair is
// visible, next to the date that can be stepped.
void SDSetUpArrowControl(tb::DialogRef d, int16_t row) {
    for (int16_t r = 1; r <= sd.groupCount; ++r) tb::ShowDialogItem(d, Item(r, kSDArrows), r == row);
}

// The same four criteria take the date branch in SDChangeDialogMode. A new date criterion has to
// be added in both places, or its row would show a date that ignores clicks and loses its stored
// value on opening.
bool IsDateCriterion(uint16_t criterion) {
    return criterion == kCritCreated || criterion == kCritModified || criterion == kCritScanDate ||
           criterion == kCritLabelDate;
}

// ---- Layout ----

void HideValueField(tb::DialogRef d, int16_t row) {
    // Emptied as well as hidden, because SDBuildParmFromDialogGroup reads the field whether it is
    // visible or not.
    tb::SetDialogItemText(d, Item(row, kSDValueField), "");
    tb::ShowDialogItem(d, Item(row, kSDValueField), false);
}

void ShowValueFieldAt(tb::DialogRef d, int16_t row, int16_t place) {
    const int16_t field = Item(row, kSDValueField);
    // The field takes over both position and size of the placeholder item, so its width follows
    // the criterion. ShowAt, by contrast, only moves a control and leaves its size alone.
    tb::SetDialogItemRect(d, field, tb::GetDialogItemRect(d, Item(row, place)));
    tb::ShowDialogItem(d, field, true);
    // What was typed for the former criterion is dropped. FillRowFromParm must for that reason set
    // the stored text after the layout, not before.
    tb::SetDialogItemText(d, field, "");
    tb::SelectDialogItemText(d, field, 0, -1);
}

void ShowAt(tb::DialogRef d, int16_t row, int16_t item, int16_t place) {
    const tb::Rect r = tb::GetDialogItemRect(d, Item(row, place));
    tb::MoveDialogItem(d, Item(row, item), r.left, r.top);
    tb::ShowDialogItem(d, Item(row, item), true);
}

// Makes a new row's items usable: popup entries, arrows, and the click and draw hooks of the date.
// It needs the row's items to be in the dialog already, and it resets most of the row's state, so
// a row that was removed and added again does not inherit its old date or criterion.
void FillRowPopups(tb::DialogRef d, int16_t row) {
    tb::SetDialogPopupItems(d, Item(row, kSDCriterionPopup), NumberedTexts(kCriteriaKey));
    // The entry numbers of the operator popups serve directly as operator codes:
    // SDBuildParmFromDialogGroup stores the popup value in p.op, and ChooseDateOperator compares
    // it with constants such as kDateToday. The order of these texts has to match those constants.
    tb::SetDialogPopupItems(d, Item(row, kSDDateOperatorPopup), NumberedTexts("date operator string %ld"));
    tb::SetDialogPopupItems(d, Item(row, kSDTextOperatorPopup), NumberedTexts("text operator string %ld"));
    tb::SetDialogPopupItems(d, Item(row, kSDNumberOperatorPopup), NumberedTexts("number operator string %ld"));
    tb::SetDialogPopupItems(d, Item(row, kSDMatchOperatorPopup), NumberedTexts("match operator string %ld"));
    SetupLabelsMenu(d, Item(row, kSDLabelPopup));
    tb::SetDialogPopupItems(d, Item(row, kSDAttributePopup), NumberedTexts(kAttributeKey));
    tb::SetDialogPopupItems(d, Item(row, kSDDiskTypePopup), DiskTypeEntries());
    tb::SetDialogPopupItems(d, Item(row, kSDConnectorPopup), NumberedTexts("connector string %ld"));
    tb::MakeDialogLittleArrows(d, Item(row, kSDArrows));
    tb::SetDialogUserItemClickable(d, Item(row, kSDDateDisplay));
    tb::SetDialogUserItemProc(d, Item(row, kSDDateDisplay), DrawDateProc, nullptr);
    // No criterion is in force yet, so the next SDChangeDialogMode performs a full layout instead
    // of returning early.
    sd.dialogMode[row - 1] = kSDNotLaidOut;
    sd.maxChars[row - 1] = 255;
    sd.selectedDateField[row - 1] = 0;
    sd.findDate[row - 1] = Today();
}

// A hilite value of 255 makes a control inactive and 0 makes it active. Add goes inactive when the
// rows reach kSDMaxGroups, Remove when a single row is left.
void UpdateAddRemove(tb::DialogRef d) {
    tb::HiliteDialogItem(d, kSDAddRow, sd.groupCount >= kSDMaxGroups ? 255 : 0);
    tb::HiliteDialogItem(d, kSDRemoveRow, sd.groupCount <= 1 ? 255 : 0);
}

void MoveBaseItems(tb::DialogRef d, int16_t dv) {
    // Items 1 to 7 shift by the same distance as the dialog's lower edge when a row comes or goes;
    // items from 8 on keep their place.
    for (int16_t item = 1; item <= 7; ++item) {
        const tb::Rect r = tb::GetDialogItemRect(d, item);
        tb::MoveDialogItem(d, item, r.left, int16_t(r.top + dv));
    }
}

// The line below the last row goes, and comes back `dv` lower.
tb::Rect TakeLine(tb::DialogRef d) {
    // The line is the last item of the list. It has to be taken off before a row is appended or
    // cut, since otherwise it would sit between the rows and upset the fixed numbering.
    const int16_t line = tb::CountDITL(d);
    const tb::Rect r = tb::GetDialogItemRect(d, line);
    tb::ShortenDITL(d, 1);
    return r;
}

void PutLine(tb::DialogRef d, tb::Rect r, int16_t dv) {
    tb::AppendDITL(d, kFindLineFragmentID, 0);
    r.top = int16_t(r.top + dv);
    r.bottom = int16_t(r.bottom + dv);
    const int16_t line = tb::CountDITL(d);
    tb::SetDialogItemRect(d, line, r);
    // The appended line is a new item, so its draw procedure must be installed again and its
    // rectangle set from the one TakeLine returned.
    tb::SetDialogUserItemProc(d, line, LineDrawProc, nullptr);
}

void GrowDialog(tb::DialogRef d, int16_t dv) {
    int16_t width = 0, height = 0;
    tb::GetDialogSize(d, width, height);
    tb::SizeDialog(d, width, int16_t(height + dv));
}

// Items 1 to 10 belong to no row and give 0. The line after the last row gives groupCount + 1, a
// row that does not exist, which is why DoFindDialog drops that item before it asks for the row.
int16_t RowOfItem(int16_t item) { return item > 10 ? int16_t((item - 11) / kSDRowItemCount + 1) : 0; }
// Brings an item of any row back to the number it has in row 1, the form the kSD constants use. It
// holds only for items above 10, so callers look at RowOfItem first.
int16_t RowItemOf(int16_t item) { return int16_t((item - 11) % kSDRowItemCount + 11); }

// ---- Opening ----

void FillScopePopup(WindowInfoHeader* record, tb::DialogRef d, int16_t popup, uint8_t withinSelections,
                    uint8_t selectionsOnly) {
    // Only a record of window type 0 is taken as a catalog window. For any other record, or none,
    // the popup is left without entries.
    CatalogWindowInfo* c = record && record->windowType == 0 ? CatalogRecord(record) : nullptr;
    if (!c) {
        tb::SetDialogPopupItems(d, popup, {});
        return;
    }
    std::vector<std::string> entries{Localized("dialog box string on all disks menu item")};
    // The default scope is entry 1, all disks, or entry 2 when the catalog is showing a level. The
    // selection flags, if set, override both further down.
    int16_t value = 1;
    if (c->levelStack) {
        FileDirInfo level;
        GetFileData(c->levelStack->spec, level, c->scratchRefNum);
        // Set as a whole text, so that no character of the name acts on the menu.
        entries.push_back(Localized("dialog box string within item menu item 1") +
                          GetItemNameUTF8(c, c->levelStack->spec, level) +
                          Localized("dialog box string within item menu item 2"));
        value = 2;
    }
    // The two selection entries are appended last, behind a separator, and WriteFlags finds them
    // by counting from the end. With a level and a selection there are five entries and these are
    // 4 and 5; without a level there are four and these are 3 and 4.
    if (c->selectionHead) {
        entries.push_back("-");
        entries.push_back(Localized("dialog box string within selection menu item"));
        entries.push_back(Localized("dialog box string selection only menu item"));
        // Popup values count from 1, so size() is the last entry and size() - 1 the one before it.
        // With both flags set, "selection only" wins because it is tested second.
        if (withinSelections) value = int16_t(entries.size() - 1);
        if (selectionsOnly) value = int16_t(entries.size());
    }
    tb::SetDialogPopupItems(d, popup, entries);
    tb::SetDialogItemValue(d, popup, value);
}

// The order matters: the criterion is set first, then SDChangeDialogMode lays out the row and
// resets its field, operator and value popup, and only then are the stored value, text and
// operator put in.
void FillRowFromParm(tb::DialogRef d, int16_t row, const SearchParm& p, const SearchParm* previous) {
    tb::SetDialogItemValue(d, Item(row, kSDMatchCaseBox), p.matchCase ? 1 : 0);
    tb::SetDialogItemValue(d, Item(row, kSDCriterionPopup),
                           EntryForNumber(d, Item(row, kSDCriterionPopup), kCriteriaKey, p.criterion));
    // A connector joins two rows but is kept in the earlier record and shown in the later row,
    // hence `previous`. SDBuildParmFromDialogGroup makes the opposite shift. A stored 0 is raised
    // to 1, the first entry.
    if (previous) tb::SetDialogItemValue(d, Item(row, kSDConnectorPopup), std::max<int16_t>(1, previous->connector));
    sd.maxChars[row - 1] = SDChangeDialogMode(d, row, sd.maxChars[row - 1]);
    switch (sd.dialogMode[row - 1]) {
    case kCritLabel: tb::SetDialogItemValue(d, Item(row, kSDLabelPopup), int16_t(p.value)); break;
    case kCritAttribute:
        // The stored attribute is the number of a text, not a place in the menu, so the entry is
        // looked up by that text. Labels and disk types are stored as entry numbers and set
        // directly.
        tb::SetDialogItemValue(d, Item(row, kSDAttributePopup),
                               EntryForNumber(d, Item(row, kSDAttributePopup), kAttributeKey, int32_t(p.value)));
        break;
    case kCritDiskType:
        // A value outside 1 to kDiskTypeCount shows as the first type.
        tb::SetDialogItemValue(d, Item(row, kSDDiskTypePopup),
                               p.value >= 1 && p.value <= uint32_t(kDiskTypeCount) ? int16_t(p.value) : 1);
        break;
    default: break;
    }
    if (tb::IsDialogItemShown(d, Item(row, kSDValueField))) {
        // A pattern Mac Roman cannot hold shows as it was typed.
        tb::SetDialogItemText(d, Item(row, kSDValueField),
                              p.unicodeText[0] ? std::string(p.unicodeText) : tb::PStrToUTF8(p.text));
        tb::SelectDialogItemText(d, Item(row, kSDValueField), 0, -1);
    }
    // The stored operator goes to whichever operator popup the layout has just made current; set
    // any earlier, it would be overwritten by the reset to entry 1.
    if (sd.currRightMenu[row - 1]) tb::SetDialogItemValue(d, Item(row, sd.currRightMenu[row - 1]), p.op);
    // A stored value of 0 counts as no date and leaves the present day that the layout filled in.
    if (IsDateCriterion(sd.dialogMode[row - 1]) && p.value) USecondsToDate(p.value, &sd.findDate[row - 1]);
}

void SDInitializeFindDialog(WindowInfoHeader* record, tb::DialogRef d, ParmHandle chain, uint8_t withinSelections,
                            uint8_t selectionsOnly, uint8_t findAll, uint8_t list) {
    // Clears what an earlier Find dialog left behind. The single file-level record also means that
    // two such dialogs cannot be open at once.
    sd = FindDialogState();
    tb::SetDialogPopupItems(d, kSDResultPopup, NumberedTexts("find result string %ld"));
    // `list` is tested before `findAll` because WriteFlags sets both for entry 3; a caller that
    // hands both back gets entry 3 again.
    tb::SetDialogItemValue(d, kSDResultPopup, list ? 3 : findAll ? 2 : 1);
    FillScopePopup(record, d, kSDScopePopup, withinSelections, selectionsOnly);
    FillRowPopups(d, 1);
    // Without a chain the dialog opens with one row that looks for a name containing some text;
    // otherwise it shows one row per record, up to kSDMaxGroups.
    if (!chain) {
        SearchParm blank{};
        blank.criterion = kCritName;
        blank.op = kTextContains;
        FillRowFromParm(d, 1, blank, nullptr);
    } else {
        int16_t row = 1;
        const SearchParm* previous = nullptr;
        for (ParmHandle h = chain; h && row <= kSDMaxGroups; h = Parm(h).next, ++row) {
            // Row 1 is already in the dialog, so only later records add one. The entry passed here
            // is provisional: FillRowFromParm sets the real criterion at once.
            if (row > 1) SDAddSearchTermItems(d, 1);
            FillRowFromParm(d, row, Parm(h), previous);
            previous = &Parm(h);
        }
    }
    tb::SelectDialogItemText(d, Item(1, kSDValueField), 0, -1);
    // Done after the rows are in place, since CountDITL then gives the final number of the line.
    tb::SetDialogUserItemProc(d, tb::CountDITL(d), LineDrawProc, nullptr);
    UpdateAddRemove(d);
}

// ---- Date editing ----

void ClickDate(tb::DialogRef d, int16_t row) {
    const tb::Rect r = tb::GetDialogItemRect(d, Item(row, kSDDateDisplay));
    const tb::Point where = tb::GetDialogItemClickPoint(d, Item(row, kSDDateDisplay));
    // The row becomes the selected one before it is known whether a part was hit. A click to the
    // right of the third part leaves the part picked earlier, if any, and does not show the
    // arrows.
    sd.selectedDateGroup = uint16_t(row);
    // A Pascal string: length byte 2, then two digits. Its width stands for that of one date part,
    // so the parts are treated as equally wide whatever digits they show.
    tb::Str255 eights = "\00288";
    const unsigned char separator[2] = {1, uint8_t(intlStuff[9] ? intlStuff[9] : '/')};
    const int16_t fieldWidth = SDPStringWidth(eights), gap = SDPStringWidth(separator);
    int16_t left = int16_t(r.left + 4);
    for (int16_t position = 1; position <= 3; ++position) {
        // Only the right edge is tested, so a click left of the date counts as the first part, and
        // a separator belongs to the part before it. With parts of 14 and a gap of 4 pixels,
        // measured from r.left, the first part ends at 22, the second at 40 and the third, without
        // a gap, at 54.
        if (where.h < left + fieldWidth + (position < 3 ? gap : 0)) {
            sd.selectedDateField[row - 1] = position;
            SDSetUpArrowControl(d, row);
            break;
        }
        left = int16_t(left + fieldWidth + gap);
    }
    SDFindDrawDate(d, row);
}

void StepDate(tb::DialogRef d, int16_t row) {
    const int16_t position = sd.selectedDateField[row - 1];
    const int16_t component = DisplayedComponent(position);
    // Nothing is picked in the row, so there is no part to step.
    if (component < 0) return;
    const int16_t part = tb::GetDialogLittleArrowsPart(d, Item(row, kSDArrows));
    if (part != tb::kLittleArrowsUpPart && part != tb::kLittleArrowsDownPart) return;
    SDStepDate(sd.findDate[row - 1], uint16_t(component), part == tb::kLittleArrowsUpPart ? 1 : -1);
    const int16_t op = Item(row, kSDDateOperatorPopup);
    const int16_t value = tb::GetDialogItemValue(d, op);
    // A date changed by hand no longer need be today or yesterday, so the operator moves to "on".
    // Other operators keep their meaning with the new date and stay.
    if (value == kDateToday || value == kDateYesterday) tb::SetDialogItemValue(d, op, kDateOn);
    SDFindDrawDate(d, row);
}

// Only today and yesterday change the shown date, as SDDateForOperator leaves it alone for the
// remaining operators.
void ChooseDateOperator(tb::DialogRef d, int16_t row) {
    const int16_t op = tb::GetDialogItemValue(d, Item(row, kSDDateOperatorPopup));
    SDDateForOperator(op, UGetDateTime(), sd.findDate[row - 1]);
    SDFindDrawDate(d, row);
}

// Splits the code into its four characters, high byte first: 0x54455854 becomes "TEXT". A code of
// 0 gives an empty string, which ChooseFile takes as having nothing to offer.
std::string CodeText(tb::OSType code) {
    if (code == 0) return std::string();
    const unsigned char chars[4] = {uint8_t(code >> 24), uint8_t(code >> 16), uint8_t(code >> 8), uint8_t(code)};
    return tb::MacRomanToUTF8(chars, 4);
}

void ChooseFile(tb::DialogRef d, int16_t row) {
    const uint16_t criterion = sd.dialogMode[row - 1];
    if (criterion != kCritType && criterion != kCritCreator) return;
    tb::OSType type = 0, creator = 0;
    // Any result but noErr leaves the field as it was, and so does a chosen file whose code is 0.
    if (QVNGetSigsFromFile(nullptr, -1, type, creator) != tb::noErr) return;
    const std::string text = CodeText(criterion == kCritType ? type : creator);
    if (text.empty()) return;
    tb::SetDialogItemText(d, Item(row, kSDValueField), text);
    tb::SelectDialogItemText(d, Item(row, kSDValueField), 0, -1);
}

// ---- Building the chain ----

bool BuildChain(tb::DialogRef d, ParmHandle& chain, int16_t& itemHit) {
    ParmHandle first = nullptr, previous = nullptr;
    for (int16_t row = 1; row <= sd.groupCount; ++row) {
        ParmHandle h = NewSearchParm();
        if (!h) {
            DisposeFilter(first);
            ShowNoMoreRAMBox(18);
            itemHit = 0;
            return false;
        }
        // The record is linked before its row is read, so that when the row is refused, disposing
        // of `first` takes the new record along with the others.
        if (previous) {
            Parm(previous).next = h;
            Parm(h).previous = previous;
        } else {
            first = h;
        }
        previous = h;
        if (!SDBuildParmFromDialogGroup(d, row, h, itemHit)) {
            DisposeFilter(first);
            return false;
        }
    }
    // The point where ownership changes hands: the caller's old chain is freed and the new one
    // takes its place. No failure can follow.
    DisposeFilter(chain);
    chain = first;
    return true;
}

// Turns popup values back into the flags that FillScopePopup and the result popup were set from;
// both dialogs of this file use it.
void WriteFlags(tb::DialogRef d, int16_t scopePopup, int16_t resultPopup, uint8_t& allDisks,
                uint8_t& withinSelections, uint8_t& selectionsOnly, uint8_t& findAll, uint8_t& list) {
    const int16_t scope = tb::GetDialogItemValue(d, scopePopup);
    const int16_t scopes = tb::CountDialogPopupItems(d, scopePopup);
    allDisks = scope == 1;
    // More than two entries means that the selection entries are there. With two, entry 2 is the
    // catalog's level, and without the count test it would be mistaken for "selection only".
    withinSelections = scopes > 2 && scope == scopes - 1;
    selectionsOnly = scopes > 2 && scope == scopes;
    const int16_t result = tb::GetDialogItemValue(d, resultPopup);
    // Entry 3 sets both flags, so `list` does not come without `findAll`.
    findAll = result == 2 || result == 3;
    list = result == 3;
}

}  // namespace

void SetupLabelsMenu(tb::DialogRef dialog, int16_t popup) {
    tb::SetDialogPopupItems(dialog, popup, LabelEntries());
    tb::SetDialogPopupSwatches(dialog, popup, LabelSwatches());
}

std::vector<std::string> SDDiskTypeEntries() { return DiskTypeEntries(); }

// ---------------------------------------------------------------------------

int16_t SDMenuItemToCriteria(tb::DialogRef d, int16_t popupItem, int16_t entry) {
    // The entry is identified by its text, so the result is the number in the criteria key
    // wherever the entry stands in the menu. A text that the key does not hold counts as
    // kCritName.
    const int16_t n = NumberOfText(kCriteriaKey, tb::GetDialogPopupItemText(d, popupItem, entry));
    return n ? n : int16_t(kCritName);
}

void SDShowCorrectMenu(tb::DialogRef d, int16_t row, int16_t popupItem) {
    // Relies on the operator popups having consecutive item numbers from kSDDateOperatorPopup to
    // kSDMatchOperatorPopup; one numbered outside that range would stay visible.
    for (int16_t item = kSDDateOperatorPopup; item <= kSDMatchOperatorPopup; ++item)
        if (item != popupItem) tb::ShowDialogItem(d, Item(row, item), false);
    tb::ShowDialogItem(d, Item(row, popupItem), true);
    // Codes of one popup mean nothing in another, so the operator starts at the first entry after
    // a change of criterion.
    tb::SetDialogItemValue(d, Item(row, popupItem), 1);
    sd.currRightMenu[row - 1] = popupItem;
}

// Rearranges a row for the criterion its popup now shows and returns the new length limit of the
// value field. The caller must store the result in sd.maxChars; if there is nothing to do, `limit`
// comes back unchanged.
int16_t SDChangeDialogMode(tb::DialogRef d, int16_t row, int16_t limit) {
    if (!ValidRow(row)) return limit;
    const int16_t popup = Item(row, kSDCriterionPopup);
    const int16_t criterion = SDMenuItemToCriteria(d, popup, tb::GetDialogItemValue(d, popup));
    // Choosing the same criterion again keeps the typed value, operator and date, which the layout
    // below would reset.
    if (uint16_t(criterion) == sd.dialogMode[row - 1]) return limit;
    // Stored before the switch, so it takes effect even for an entry that leaves the controls
    // alone; SDBuildParmFromDialogGroup then records that entry as the row's criterion.
    sd.dialogMode[row - 1] = uint16_t(criterion);

    // Zero and false mean that the row does without the control. The cases only fill in these
    // choices, and the code after the switch applies them, so each optional control is either
    // shown or hidden.
    int16_t operatorPopup = 0, fieldPlace = 0, valuePopup = 0, chars = 0;
    bool matchCase = false, unit = false, chooseFile = false, date = false;
    switch (criterion) {
    case kCritName: case kCritParentName: case kCritAncestorName:
        operatorPopup = kSDTextOperatorPopup, fieldPlace = kSDWideFieldPlace, matchCase = true, chars = 255;
        break;
    case kCritKind: operatorPopup = kSDTextOperatorPopup, fieldPlace = kSDWideFieldPlace, matchCase = true, chars = 40; break;
    case kCritItemNote: case kCritComment:
        operatorPopup = kSDTextOperatorPopup, fieldPlace = kSDWideFieldPlace, matchCase = true, chars = 250;
        break;
    case kCritVersion: operatorPopup = kSDTextOperatorPopup, fieldPlace = kSDWideFieldPlace, matchCase = true, chars = 10; break;
    case kCritSize: case kCritFreeSpace:
        operatorPopup = kSDNumberOperatorPopup, fieldPlace = kSDSizeFieldPlace, unit = true, chars = 7;
        break;
    case kCritDepth: case kCritItemsInFolder: case kCritAllItemsBelow: case kCritSerial:
        // Nine digits reach 999,999,999 at most, which still fits in 32 bits.
        operatorPopup = kSDNumberOperatorPopup, fieldPlace = kSDWideFieldPlace, chars = 9;
        break;
    case kCritType: case kCritCreator:
        // Type and creator codes are four characters long, hence the limit of 4 and the button
        // that copies the code from a file.
        operatorPopup = kSDMatchOperatorPopup, fieldPlace = kSDCodeFieldPlace, chooseFile = true, chars = 4;
        break;
    case kCritLabel: operatorPopup = kSDMatchOperatorPopup, valuePopup = kSDLabelPopup; break;
    case kCritAttribute: operatorPopup = kSDMatchOperatorPopup, valuePopup = kSDAttributePopup; break;
    case kCritDiskType: operatorPopup = kSDMatchOperatorPopup, valuePopup = kSDDiskTypePopup; break;
    case kCritCreated: case kCritModified: case kCritScanDate: case kCritLabelDate:
        operatorPopup = kSDDateOperatorPopup, date = true;
        break;
    default: return 0;  // a separator: the row stays as it was
    }

    SDShowCorrectMenu(d, row, operatorPopup);
    if (fieldPlace) ShowValueFieldAt(d, row, fieldPlace);
    else HideValueField(d, row);
    tb::ShowDialogItem(d, Item(row, kSDUnitText), unit);
    if (chooseFile) ShowAt(d, row, kSDChooseFileButton, kSDChooseFilePlace);
    else tb::ShowDialogItem(d, Item(row, kSDChooseFileButton), false);
    // At most one of the three value popups is visible. The one shown goes back to its first
    // entry, and FillRowFromParm sets a stored value afterwards.
    for (int16_t item : {kSDLabelPopup, kSDAttributePopup, kSDDiskTypePopup}) {
        if (item == valuePopup) {
            ShowAt(d, row, item, kSDValuePopupPlace);
            tb::SetDialogItemValue(d, Item(row, item), 1);
        } else {
            tb::ShowDialogItem(d, Item(row, item), false);
        }
    }
    tb::ShowDialogItem(d, Item(row, kSDDateDisplay), date);
    {
        // The arrows go to their place but stay hidden for every criterion; ClickDate reveals them
        // once a part of the date is picked.
        const tb::Rect r = tb::GetDialogItemRect(d, Item(row, kSDArrowsPlace));
        tb::MoveDialogItem(d, Item(row, kSDArrows), r.left, r.top);
        tb::ShowDialogItem(d, Item(row, kSDArrows), false);
    }
    if (date) {
        sd.findDate[row - 1] = Today();
        sd.selectedDateField[row - 1] = 0;
        // If the picked date part was in this row the selection is given up, to match the hidden
        // arrows and the cleared field position.
        if (sd.selectedDateGroup == uint16_t(row)) sd.selectedDateGroup = 0xFFFF;
        SDFindDrawDate(d, row);
    }
    // The box is disabled where case has no meaning, but its tick is kept and is there again on
    // return to a text criterion.
    tb::HiliteDialogItem(d, Item(row, kSDMatchCaseBox), matchCase ? 0 : 255);
    return chars;
}

// Adds the items of one row and sets its criterion popup, but does not lay the row out. The caller
// has to follow with SDChangeDialogMode, or the controls of all criteria remain as the fragment
// has them.
int16_t SDAddSearchTermItems(tb::DialogRef d, int16_t initialItem) {
    if (sd.groupCount >= kSDMaxGroups) return 0;
    const tb::Rect line = TakeLine(d);
    MoveBaseItems(d, kiDialogBoxGrowSize);
    // The criterion popup of the row that is still last goes along as the reference item, so
    // groupCount may rise only after the append.
    tb::AppendDITL(d, kFindRowFragmentID, Item(sd.groupCount, kSDCriterionPopup));
    PutLine(d, line, kiDialogBoxGrowSize);
    ++sd.groupCount;
    FillRowPopups(d, sd.groupCount);
    tb::SetDialogItemValue(d, Item(sd.groupCount, kSDCriterionPopup), initialItem);
    GrowDialog(d, kiDialogBoxGrowSize);
    return 0;
}

void SDRemoveSearchTermItems(tb::DialogRef d) {
    if (sd.groupCount <= 1) return;
    const tb::Rect line = TakeLine(d);
    MoveBaseItems(d, -kiDialogBoxGrowSize);
    // The last row's items end the list now that the line is off, so cutting kSDRowItemCount items
    // removes exactly that row and leaves the other numbers as they were.
    tb::ShortenDITL(d, kSDRowItemCount);
    // Compared before groupCount goes down, while it still names the row being removed.
    if (sd.selectedDateGroup == uint16_t(sd.groupCount)) sd.selectedDateGroup = 0xFFFF;
    PutLine(d, line, -kiDialogBoxGrowSize);
    --sd.groupCount;
    GrowDialog(d, -kiDialogBoxGrowSize);
}

// Fills one record from one row. Text and date are stored for every criterion, then label,
// attribute and disk type replace the value; ResolveSearchParm judges the result last, once
// criterion, operator and value are in place.
bool SDBuildParmFromDialogGroup(tb::DialogRef d, int16_t row, ParmHandle parm, int16_t& itemHit) {
    SearchParm& p = Parm(parm);
    SetSearchParmText(p, tb::GetDialogItemText(d, Item(row, kSDValueField)));
    CFGregorianDate date = sd.findDate[row - 1];
    // The time of day is cleared so that the stored seconds stand for the start of the chosen day.
    // A date loaded from an existing record may carry a time.
    date.hour = date.minute = 0;
    date.second = 0;
    uint32_t secs = 0;
    UDateToSeconds(date, &secs);
    p.value = secs;
    p.criterion = int16_t(sd.dialogMode[row - 1]);
    p.op = sd.currRightMenu[row - 1] ? tb::GetDialogItemValue(d, Item(row, sd.currRightMenu[row - 1])) : 0;
    // The connector popup of a row says how it joins the row above, so a record takes the one from
    // the next row. With three rows, record 1 reads row 2, record 2 reads row 3 and record 3 gets
    // 0.
    p.connector = row < sd.groupCount ? tb::GetDialogItemValue(d, Item(int16_t(row + 1), kSDConnectorPopup)) : 0;
    p.matchCase = tb::GetDialogItemValue(d, Item(row, kSDMatchCaseBox)) ? 1 : 0;
    switch (p.criterion) {
    case kCritLabel: p.value = uint32_t(tb::GetDialogItemValue(d, Item(row, kSDLabelPopup))); break;
    case kCritAttribute: {
        const int16_t popup = Item(row, kSDAttributePopup);
        // Stores the number of the text rather than the place in the menu, the reverse of
        // EntryForNumber in FillRowFromParm.
        const int16_t n = NumberOfText(kAttributeKey, tb::GetDialogPopupItemText(d, popup, tb::GetDialogItemValue(d, popup)));
        p.value = n ? uint32_t(n) : 1;
        break;
    }
    case kCritDiskType: {
        const int16_t popup = Item(row, kSDDiskTypePopup);
        const int16_t n = NumberOfText(kDiskKindKey, tb::GetDialogPopupItemText(d, popup, tb::GetDialogItemValue(d, popup)));
        p.value = n ? uint32_t(n) : 1;
        break;
    }
    default: break;
    }
    // A criterion without a test (a separator) is taken as it is: the search
    // then ends at once. A criterion that refuses the row's value keeps the
    // dialog open on that row.
    if (!ResolveSearchParm(parm) && p.test) {
        SWDoBeep();
        tb::SelectDialogItemText(d, Item(row, kSDValueField), 0, -1);
        itemHit = 0;
        return false;
    }
    return true;
}

// Takes a Pascal string, its length in s[0], and rounds the measured width up so that a fraction
// of a pixel is not lost.
int16_t SDPStringWidth(const unsigned char* s) {
    return int16_t(std::ceil(tb::MeasureThemeText(s + 1, s[0], tb::kThemeSystemFont, 0).width));
}

// February has 29 days in years divisible by 4, except centuries not divisible by 400: 2000 and
// 2024 are leap years, 1900 is not. A month outside 1 to 12 gives 31 instead of reading past the
// table.
int16_t SDMonthLength(int32_t year, int month) {
    static const uint16_t monthLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 31;
    const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    return int16_t(month == 2 && leap ? 29 : monthLengths[month - 1]);
}

// Steps one part of the date and wraps it at its ends without carrying into the others: the day
// after 31 January is 1 January. The return value is the new value of the stepped part.
int32_t SDStepDate(CFGregorianDate& date, uint16_t component, int32_t delta) {
    switch (component) {
    case kSDDay: {
        int32_t day = date.day + delta;
        const int16_t length = SDMonthLength(date.year, date.month);
        if (day > length) day = 1;
        if (day < 1) day = length;
        date.day = int8_t(day);
        return day;
    }
    case kSDMonth: {
        int32_t month = date.month + delta;
        if (month > 12) month = 1;
        if (month < 1) month = 12;
        date.month = int8_t(month);
        // The day is cut to the new month's length, so 31 January 2023 stepped to February becomes
        // the 28th. Stepping back does not restore the 31.
        date.day = int8_t(std::min<int32_t>(date.day, SDMonthLength(date.year, month)));
        return month;
    }
    // Any component other than day or month is handled as the year, which runs in a circle from
    // kSDFirstYear to kSDLastYear.
    default: {
        int32_t year = date.year + delta;
        if (year > kSDLastYear) year = kSDFirstYear;
        if (year < kSDFirstYear) year = kSDLastYear;
        date.year = year;
        // February's length is that of the year stepped to.
        date.day = int8_t(std::min<int32_t>(date.day, SDMonthLength(year, date.month)));
        return year;
    }
    }
}

// Writes year, month and day only, and only for today and yesterday; for other operators `date`
// comes back as it was. Time fields are not set here, which is why SDBuildParmFromDialogGroup
// clears them itself.
void SDDateForOperator(int16_t op, uint32_t now, CFGregorianDate& date) {
    if (op != kDateToday && op != kDateYesterday) return;
    const tb::LocalDate today = tb::SecsToLocalDate(now);
    int32_t year = today.year, month = today.month, day = today.day;
    if (op == kDateYesterday) {
        // The calendar day before, whatever the length of the day between.
        if (--day < 1) {
            // On 1 January 2024 day and month both drop to 0, giving 31 December 2023. On 1 March
            // 2024 only the day does, and February's length makes it the 29th.
            if (--month < 1) {
                month = 12;
                --year;
            }
            day = SDMonthLength(year, month);
        }
    }
    date.year = year;
    date.month = int8_t(month);
    date.day = int8_t(day);
}

// These functions let other code read the state of the rows. A row number outside 1 to
// kSDMaxGroups gets a neutral value; one within it but above the current count gets whatever its
// slot holds.
int16_t SDCurrentGroupCount() { return sd.groupCount; }
uint16_t SDDialogMode(int16_t row) { return ValidRow(row) ? sd.dialogMode[row - 1] : kSDNotLaidOut; }
int16_t SDRowMaxChars(int16_t row) { return ValidRow(row) ? sd.maxChars[row - 1] : 0; }
int16_t SDCurrentOperatorPopup(int16_t row) { return ValidRow(row) ? sd.currRightMenu[row - 1] : 0; }
CFGregorianDate SDFindDate(int16_t row) { return ValidRow(row) ? sd.findDate[row - 1] : CFGregorianDate(); }
int16_t SDSelectedDateField(int16_t row) { return ValidRow(row) ? sd.selectedDateField[row - 1] : 0; }

// Runs the dialog until OK or Cancel and returns true only for OK. The chain and the flags are
// written on OK alone, so Cancel, or a dialog that fails to load, leaves the caller's values as
// they were.
bool DoFindDialog(WindowInfoHeader* record, tb::WindowRef window, ParmHandle& chain, int16_t dialogID,
                  const unsigned char* prompt, uint8_t& allDisks, uint8_t& withinSelections, uint8_t& selectionsOnly,
                  uint8_t& findAll, uint8_t& list) {
    tb::Str255 keys;
    tb::DialogRef d = DLoadDialog(dialogID, keys);
    if (!d) return false;
    tb::SetDialogItemText(d, kSDPromptText, prompt ? tb::PStrToUTF8(prompt) : std::string());
    SDInitializeFindDialog(record, d, chain, withinSelections, selectionsOnly, findAll, list);
    tb::SetDialogDefaultItem(d, 1);
    tb::ShowDialog(d);
    tb::SelectDialogItemText(d, Item(1, kSDValueField), 0, -1);

    tb::EventRecord event;
    int16_t item = 0;
    for (int round = 0;; ++round) {
        DRunDialogScript(d, round);
        const int16_t focus = tb::GetDialogKeyboardFocusItem(d);
        const int16_t focusRow = RowOfItem(focus);
        // The length limit applies only while a value field has the keyboard, and it is that of
        // the row the field belongs to.
        const bool field = focusRow && RowItemOf(focus) == kSDValueField;
        item = HandleMModal(record, window, d, event, true, field, field ? focus : 0,
                            field ? sd.maxChars[focusRow - 1] : 0, keys);
        if (item == 2) break;
        if (item == 1) {
            // A row that is refused, or a lack of memory, keeps the dialog open with its entries
            // intact.
            if (BuildChain(d, chain, item)) {
                item = 1;
                WriteFlags(d, kSDScopePopup, kSDResultPopup, allDisks, withinSelections, selectionsOnly, findAll, list);
                break;
            }
            continue;
        }
        // The separating line is always the last item. RowOfItem would place it in a row past the
        // last one, so it is sorted out here together with results that name no item.
        if (item == tb::CountDITL(d) || item <= 0) continue;
        const int16_t row = RowOfItem(item);
        if (row) {
            switch (RowItemOf(item)) {
            case kSDCriterionPopup: sd.maxChars[row - 1] = SDChangeDialogMode(d, row, sd.maxChars[row - 1]); break;
            case kSDDateOperatorPopup: ChooseDateOperator(d, row); break;
            case kSDMatchCaseBox: DToggleItem(d, item); break;
            case kSDChooseFileButton: ChooseFile(d, row); break;
            case kSDDateDisplay:
                if (IsDateCriterion(sd.dialogMode[row - 1])) ClickDate(d, row);
                break;
            case kSDArrows: StepDate(d, row); break;
            default: break;
            }
        } else if (item == kSDAddRow && sd.groupCount < kSDMaxGroups) {
            // The argument is worked out before the row exists: with one row present the new row
            // starts at criterion entry 2, with two at entry 3.
            SDAddSearchTermItems(d, sd.groupCount + 1);
            sd.dialogMode[sd.groupCount - 1] = kSDNotLaidOut;
            // The new row is laid out here, as SDAddSearchTermItems has only set its popup.
            sd.maxChars[sd.groupCount - 1] = SDChangeDialogMode(d, sd.groupCount, 0);
            UpdateAddRemove(d);
        } else if (item == kSDRemoveRow && sd.groupCount > 1) {
            SDRemoveSearchTermItems(d);
            UpdateAddRemove(d);
        }
    }
    DDisposeDialog(d);
    tb::SetApplicationCursor(tb::kArrowCursor);
    return item == 1;
}

// ---------------------------------------------------------------------------
// Find with Filter

namespace {

// The open dialog's state: the caller's slots and name, which slot is
// current, and the popup's last value.
struct FilterFindState {
    // The pointers lead to the caller's own variables, so a changed tree, name or check box
    // reaches the caller at once and is not undone by Cancel.
    ParmHandle* untitled = nullptr;
    ParmHandle* saved = nullptr;
    // A Pascal string of at most 31 characters; an empty one means that the untitled filter is
    // chosen.
    unsigned char* name = nullptr;   // Str31
    uint8_t* useFilter = nullptr;
    // The caller offers saved filters alone: `head` stays empty and the popup has no untitled
    // entry.
    bool savedOnly = false;
    bool savedCurrent = false;
    // Lets ChooseFromPopup ignore a choice that changes nothing, which would otherwise read the
    // file again.
    int16_t lastPopup = 1;
    std::vector<std::string> head;   // the popup's entries before the saved filters
    std::vector<std::string> names;  // the saved filters' names, Mac Roman, in popup order
    std::string summary;
    WindowInfoHeader* record = nullptr;
    tb::WindowRef window = nullptr;
};

FilterFindState ff;

// Returns a reference, so assigning to the result replaces the tree in the caller's slot. The
// reference stays with that slot even if savedCurrent changes later, a fact NewFilter depends on.
ParmHandle& CurrentSlot() { return ff.savedCurrent ? *ff.saved : *ff.untitled; }
// With the untitled entry and the separator in `head` the names begin at entry 3; with an empty
// `head` they begin at 1.
int16_t FirstNameEntry() { return int16_t(ff.head.size() + 1); }
bool SavedChosen() { return ff.name[0] != 0; }

void SetName(const unsigned char* name) { tb::PStrCopy(ff.name, name, sizeof(tb::Str31)); }

void LoadSavedNames(tb::DialogRef d) {
    tb::FSRef folder;
    UFindParmFolder(false, folder);
    std::vector<std::string> files;
    ULoadParmMenu(files, folder);
    ff.names.clear();
    std::vector<std::string> entries = ff.head;
    for (const std::string& file : files) {
        tb::Str255 text;
        tb::FileNameToPStr(file.data(), file.size(), text);
        if (text[0] > 31) continue;   // no Str31 holds it
        // A name is added to `names` and `entries` in the same pass, skipped files to neither, so
        // that index i in `names` is popup entry FirstNameEntry() + i.
        ff.names.emplace_back(reinterpret_cast<const char*>(text + 1), text[0]);
        entries.push_back(tb::PStrToUTF8(text));
    }
    tb::SetDialogPopupItems(d, kFFFilterPopup, entries);
}

// The popup entry of a saved filter's name; 0 when the menu has none.
int16_t EntryOfName(const unsigned char* name) {
    // Compares the Mac Roman bytes, not the UTF-8 shown in the menu, so the match is exact down to
    // upper and lower case.
    const std::string wanted(reinterpret_cast<const char*>(name + 1), name[0]);
    for (size_t i = 0; i < ff.names.size(); ++i)
        if (ff.names[i] == wanted) return int16_t(FirstNameEntry() + int16_t(i));
    return 0;
}

void EnableFilterItems(tb::DialogRef d) {
    const bool on = *ff.useFilter != 0;
    SDFilterFindEnableCorrectButtons(d, on);
    // Set after the common group of buttons because Delete needs more than the check box: a saved
    // filter must be chosen as well.
    tb::HiliteDialogItem(d, kFFDelete, on && SavedChosen() ? 0 : 255);
}

// The text is built once and kept in ff.summary, from which FilterDisplayProc draws. Call it after
// any change to the current tree, or the old description stays on screen.
void Redraw(tb::DialogRef d) {
    ff.summary = BuildFilterString(CurrentSlot());
    tb::InvalDialogItem(d, kFFSummary);
}

// After a failed read or write: the untitled filter, the saved slot empty.
void ResetToUntitled(tb::DialogRef d) {
    DisposeFilter(*ff.saved);
    *ff.saved = nullptr;
    ff.name[0] = 0;
    LoadSavedNames(d);
    // With saved filters only, entry 1 is not the untitled filter, so the popup is left alone.
    if (!ff.savedOnly) tb::SetDialogItemValue(d, kFFFilterPopup, 1);
    ff.savedCurrent = false;
    ff.lastPopup = 1;
    EnableFilterItems(d);
    Redraw(d);
}

// Reads the named filter into the saved slot, its former tree freed.
bool ReadSaved(tb::DialogRef d, const unsigned char* name) {
    // The former tree is gone before the new one is read, so a failed read cannot return to it;
    // the dialog falls back to the untitled filter instead. `name` is copied into the caller's
    // buffer, which ff.name points to.
    DisposeFilter(*ff.saved);
    *ff.saved = nullptr;
    SetName(name);
    tb::OSErr err = tb::noErr;
    if (!ReadFilterFromDisk(ff.saved, ff.name, &err)) {
        FileError(8, err);
        ResetToUntitled(d);
        return false;
    }
    ff.savedCurrent = true;
    return true;
}

// Shows the saved filter of that name as the chosen one.
void ChooseSaved(tb::DialogRef d) {
    // The menu is read again first, since a filter has just been written or deleted and entry
    // numbers may have moved.
    LoadSavedNames(d);
    const int16_t entry = EntryOfName(ff.name);
    if (entry) tb::SetDialogItemValue(d, kFFFilterPopup, entry);
    ff.lastPopup = entry ? entry : 1;
    ff.savedCurrent = true;
    EnableFilterItems(d);
}

void ChooseFromPopup(tb::DialogRef d) {
    const int16_t value = tb::GetDialogItemValue(d, kFFFilterPopup);
    if (value == ff.lastPopup || value < 1) return;
    if (ff.savedOnly || value != 1) {
        // With two entries in `head`, popup value 5 is index 2. The test below also turns away the
        // separator, for which the unsigned index would wrap to a huge number.
        const size_t index = size_t(value - FirstNameEntry());
        if (value < FirstNameEntry() || index >= ff.names.size()) return;
        tb::Str31 name;
        name[0] = uint8_t(ff.names[index].size());
        std::memcpy(name + 1, ff.names[index].data(), name[0]);
        // On failure ResetToUntitled has already set the popup, lastPopup and the buttons, so
        // nothing here may overwrite them.
        if (!ReadSaved(d, name)) return;
    } else {
        // Choosing the untitled filter only clears the name and the flag. The saved tree stays in
        // its slot until the next read frees it.
        ff.name[0] = 0;
        ff.savedCurrent = false;
    }
    ff.lastPopup = value;
    EnableFilterItems(d);
    MaxMinFilter(CurrentSlot(), false);
    Redraw(d);
}

bool EditorOK(ParmHandle& tree) {
    return DoEditFilterDialog(ff.record, ff.window, tree, kCriterionDialogID,
                              "dialog box string find items whose prompt");
}

void EditCurrent(tb::DialogRef d) {
    ParmHandle& slot = CurrentSlot();
    MaxMinFilter(slot, false);
    // Cancel puts back this copy: kept in memory, so no file of the folder
    // is written for it and no other running copy reads it.
    ParmHandle kept = CopyFilter(slot);
    // A null copy is an error only if there was something to copy; an empty slot is edited with
    // nothing kept.
    if (slot && !kept) {
        ShowNoMoreRAMBox(18);
        return;
    }
    if (EditorOK(slot)) {
        DisposeFilter(kept);
        // A saved filter is written back to its file as soon as it is edited, while the untitled
        // one changes in memory only.
        if (ff.savedCurrent) {
            MaxMinFilter(slot, false);
            tb::OSErr err = tb::noErr;
            if (!WriteFilterToDisk(slot, ff.name, false, &err)) {
                FileError(9, err);
                ResetToUntitled(d);
                return;
            }
        }
    } else {
        // The editor works on the slot itself, so after Cancel the edited tree is freed and the
        // copy takes its place, empty slot included.
        DisposeFilter(slot);
        slot = kept;
    }
    Redraw(d);
}

// Asks for a new filter's name; a name the menu holds needs alert 65's
// Replace. False for Cancel.
bool AskForNewName(tb::Str31 name) {
    name[0] = 0;
    for (;;) {
        // Any answer but Replace leads back to the name dialog; only Cancel there ends the loop
        // with false.
        if (!DoNewParmDialog(ff.record, ff.window, name)) return false;
        if (!EntryOfName(name)) return true;
        int16_t answer = 0;
        DStandardAlert(kAlertCaution, 65, name, name, nullptr, nullptr, kAlertDefault1Cancel2, &answer);
        if (answer == 1) return true;
    }
}

// Writes `tree` under the new name and reads it back into the saved slot,
// whose former tree (`tree` itself when it was the saved one) is freed;
// false (the alert shown, the untitled filter chosen) on failure.
bool SaveUnder(tb::DialogRef d, ParmHandle tree, const unsigned char* newName) {
    MaxMinFilter(tree, false);
    SetName(newName);
    tb::OSErr err = tb::noErr;
    if (!WriteFilterToDisk(tree, ff.name, true, &err)) {
        FileError(9, err);
        ResetToUntitled(d);
        return false;
    }
    // Read into a separate handle first, because `tree` may be the saved slot's own tree and must
    // last until the read has succeeded. After the disposal below, a caller that passed that tree
    // may no longer use its old handle.
    ParmHandle back = nullptr;
    if (!ReadFilterFromDisk(&back, ff.name, &err)) {
        FileError(8, err);
        ResetToUntitled(d);
        return false;
    }
    DisposeFilter(*ff.saved);
    *ff.saved = back;
    ChooseSaved(d);
    return true;
}

// The name is asked for first, so Cancel at that stage touches no tree. The current tree is then
// set aside and the editor starts on an empty slot; Cancel there puts the old tree back.
void NewFilter(tb::DialogRef d) {
    tb::Str31 newName;
    if (!AskForNewName(newName)) return;
    const bool wasSaved = ff.savedCurrent;
    ParmHandle& slot = CurrentSlot();
    ParmHandle remembered = slot;
    slot = nullptr;
    if (!EditorOK(slot)) {
        DisposeFilter(slot);
        slot = remembered;
        Redraw(d);
        return;
    }
    DisposeFilter(remembered);
    // If the saved slot was current, its old tree was `remembered` and is already freed. Otherwise
    // the saved slot still holds an earlier tree, which is released here.
    if (!wasSaved) {
        DisposeFilter(*ff.saved);
        *ff.saved = nullptr;
    }
    // A new tree of the saved slot gives way to the copy read back; one of
    // the untitled slot stays there as the untitled filter.
    SaveUnder(d, slot, newName);
    Redraw(d);
}

void SaveAs(tb::DialogRef d) {
    tb::Str31 newName;
    if (!AskForNewName(newName)) return;
    // Works for either slot: an untitled filter keeps its tree and gains a saved copy, and a saved
    // filter goes on under the new name, its former file not being touched here.
    SaveUnder(d, CurrentSlot(), newName);
    Redraw(d);
}

void DeleteSaved(tb::DialogRef d) {
    if (!SavedChosen()) return;
    tb::Str255 kind;
    UGetLocalizedPString("error message part parameter filter", kind);
    int16_t answer = 0;
    DStandardAlert(kAlertCaution, 66, kind, ff.name, nullptr, nullptr, kAlertDefault1Cancel2, &answer);
    if (answer == 1) {
        tb::OSErr err = tb::noErr;
        if (!DeleteFilterFromDisk(ff.name, &err)) {
            // A shipped filter, or one the system keeps: it stays chosen.
            FileError(9, err);
        } else {
            DisposeFilter(*ff.saved);
            *ff.saved = nullptr;
            // The name is emptied before EnableFilterItems runs, which would otherwise still offer
            // Delete for the removed filter.
            ff.name[0] = 0;
            ff.savedCurrent = false;
            LoadSavedNames(d);
            ff.lastPopup = 1;
            if (ff.savedOnly && !ff.names.empty()) {
                // Saved filters only: the first one left is chosen.
                tb::Str31 first;
                first[0] = uint8_t(ff.names.front().size());
                std::memcpy(first + 1, ff.names.front().data(), first[0]);
                // When the read fails, ResetToUntitled has already updated the dialog, so
                // ChooseSaved is skipped.
                if (ReadSaved(d, first)) ChooseSaved(d);
            } else {
                tb::SetDialogItemValue(d, kFFFilterPopup, 1);
            }
            EnableFilterItems(d);
        }
    }
    Redraw(d);
}

// Serves two items, the summary box and the frame. The summary's appearance depends on the check
// box, read while drawing, which is why a change of kFFUseFilter must invalidate the summary.
void FilterDisplayProc(tb::DialogRef d, int16_t item, void* context, const tb::Rect& rect, void*) {
    auto c = static_cast<tb::CGContextRef>(context);
    if (item == kFFSummary) {
        UFillQDRect(c, nullptr, &rect, windowCompBkgnd);
        UDrawInBoxInContext(c, nullptr, rect);
        tb::Rect box = rect;
        UInsetQDRect(&box, 5, 3);
        UDrawMultiLineStringInContext(c, nullptr, ff.summary, box, tb::GetDialogItemValue(d, kFFUseFilter) != 0);
    } else {
        // The frame; the filter popup stands on its top edge, over it.
        tb::Rect frame = rect;
        const tb::Rect popup = tb::GetDialogItemRect(d, kFFFilterPopup);
        // The frame begins at mid-height of the popup: one reaching from 40 to 60 puts the top
        // edge at 50, unless the item itself starts lower.
        frame.top = int16_t(std::max<int>(rect.top, (popup.top + popup.bottom) / 2));
        UDrawGrooveBoxInContext(c, nullptr, &frame);
    }
}

}  // namespace

void SDFilterFindEnableCorrectButtons(tb::DialogRef d, bool on) {
    // Relies on the buttons having consecutive item numbers from kFFEdit to kFFNew.
    for (int16_t item = kFFEdit; item <= kFFNew; ++item) tb::HiliteDialogItem(d, item, on ? 0 : 255);
}

std::string SDFilterFindSummary() { return ff.summary; }

// Runs the dialog on the caller's two slots, untitled and saved, with `name` telling which is
// chosen. Changes to trees, name and `useFilter` act on the caller's variables as they happen, so
// a caller must expect them after Cancel too; the result is true only for OK.
bool DoFilterFindDialog(WindowInfoHeader* record, tb::WindowRef window, ParmHandle& untitled, ParmHandle& saved,
                        unsigned char* name, int16_t dialogID, uint8_t& useFilter, uint8_t& allDisks,
                        uint8_t& withinSelections, uint8_t& selectionsOnly, uint8_t& findAll, uint8_t& list,
                        bool savedOnly) {
    tb::Str255 keys;
    tb::DialogRef d = DLoadDialog(dialogID, keys);
    if (!d) return false;
    // The state is put back after the loop, so an outer dialog finds its slots and popup entries
    // unchanged.
    const FilterFindState before = ff;   // a dialog of this kind opened from within one
    ff = FilterFindState();
    ff.untitled = &untitled;
    ff.saved = &saved;
    ff.name = name;
    // Cut to what a Str31 can hold, before the name is copied or compared.
    if (name[0] > 31) name[0] = 31;
    ff.useFilter = &useFilter;
    ff.savedOnly = savedOnly;
    ff.record = record;
    ff.window = window;
    if (!savedOnly) {
        // The untitled filter and the separator come from the layout.
        for (int16_t e = 1; e <= 2 && e <= tb::CountDialogPopupItems(d, kFFFilterPopup); ++e)
            ff.head.push_back(tb::GetDialogPopupItemText(d, kFFFilterPopup, e));
    }
    LoadSavedNames(d);
    // Without an untitled filter something must be chosen, so the first saved one is read.
    if (savedOnly && !name[0] && !ff.names.empty()) {
        tb::Str31 first;
        first[0] = uint8_t(ff.names.front().size());
        std::memcpy(first + 1, ff.names.front().data(), first[0]);
        ReadSaved(d, first);
    }
    if (name[0] && !EntryOfName(name)) {
        // The filter's file is gone: the untitled filter stands in.
        DisposeFilter(saved);
        saved = nullptr;
        name[0] = 0;
    }
    if (name[0] && !saved) {
        // A caller that keeps only the name (the label templates do): its filter is read now.
        tb::Str31 named;
        tb::PStrCopy(named, name, sizeof named);
        ReadSaved(d, named);
    }
    // Taken from the name after the reads above, since a failed read empties it and makes the
    // untitled slot current.
    ff.savedCurrent = name[0] != 0;
    tb::SetDialogPopupItems(d, kFFResultPopup, NumberedTexts("find result string %ld"));
    tb::SetDialogItemValue(d, kFFResultPopup, list ? 3 : findAll ? 2 : 1);
    FillScopePopup(record, d, kFFScopePopup, withinSelections, selectionsOnly);
    tb::SetDialogItemValue(d, kFFUseFilter, useFilter ? 1 : 0);
    const int16_t entry = name[0] ? EntryOfName(name) : 1;
    // The count is checked because a saved-only popup may have no entries, in which case entry 1
    // does not exist.
    if (entry && (entry <= tb::CountDialogPopupItems(d, kFFFilterPopup))) tb::SetDialogItemValue(d, kFFFilterPopup, entry);
    ff.lastPopup = entry ? entry : 1;
    tb::SetDialogUserItemProc(d, kFFSummary, FilterDisplayProc, nullptr);
    tb::SetDialogUserItemProc(d, kFFFrame, FilterDisplayProc, nullptr);
    tb::SetDialogUserItemProc(d, kFFLine, LineDrawProc, nullptr);
    tb::SetDialogDefaultItem(d, 1);
    EnableFilterItems(d);
    Redraw(d);
    tb::ShowDialog(d);

    tb::EventRecord event;
    int16_t item = 0;
    for (int round = 0;; ++round) {
        DRunDialogScript(d, round);
        ff.summary = BuildFilterString(CurrentSlot());
        item = HandleMModal(record, window, d, event, true, false, 0, 0, keys);
        if (item == 2) break;
        if (item == 1) {
            // OK needs a filter to search with, unless the filter is switched off or only saved
            // ones are offered; otherwise it beeps and the dialog stays.
            if (CurrentSlot() || !useFilter || savedOnly) break;
            tb::SysBeep();
            continue;
        }
        // Using one of the filter buttons implies wanting the filter, so the check box is ticked
        // first and the button's action then follows in the switch.
        if (item >= kFFEdit && item <= kFFNew && !useFilter) {
            useFilter = 1;
            tb::SetDialogItemValue(d, kFFUseFilter, 1);
            EnableFilterItems(d);
            tb::InvalDialogItem(d, kFFSummary);
        }
        switch (item) {
        case kFFUseFilter:
            useFilter = useFilter ? 0 : 1;
            tb::SetDialogItemValue(d, kFFUseFilter, useFilter);
            EnableFilterItems(d);
            tb::InvalDialogItem(d, kFFSummary);
            break;
        case kFFFilterPopup: ChooseFromPopup(d); break;
        case kFFEdit: EditCurrent(d); break;
        case kFFDelete: DeleteSaved(d); break;
        case kFFNew: NewFilter(d); break;
        case kFFSaveAs: SaveAs(d); break;
        default: break;
        }
    }
    // Reached after Cancel as well as OK, so scope and result flags are written in both cases.
    // DoFindDialog, by contrast, writes them on OK only.
    WriteFlags(d, kFFScopePopup, kFFResultPopup, allDisks, withinSelections, selectionsOnly, findAll, list);
    DDisposeDialog(d);
    ff = before;
    tb::SetApplicationCursor(tb::kArrowCursor);
    return item == 1;
}
