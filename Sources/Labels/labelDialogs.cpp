// The label number fields and the template, printer position, template
// name and label copies dialogs.
// Calls the dialog frame, the preferences, the report and catalog windows
// and sorting.
#include "Sources/Labels/labelDialogs.h"

#include <charconv>
#include <cmath>
#include <vector>

#include "Sources/Dialogs/dialogs.h"
#include "Sources/Dialogs/dialogs_frame.h"
#include "Sources/Drawing/sorting.h"
#include "Sources/Interface/selection.h"
#include "Sources/Labels/labelServices.h"
#include "Sources/Palvek/filing_prefs.h"
#include "Sources/Palvek/menus.h"
#include "Sources/Palvek/utilities.h"
#include "Sources/Palvek/utilities_draw.h"
#include "Sources/Reports/reportDrawing.h"
#include "Sources/Reports/reportLayout.h"
#include "Sources/Reports/reportSelection.h"
#include "Sources/Reports/reportWindow.h"
#include "Toolbox/Drawing.h"
#include "Toolbox/Menus.h"
#include "Toolbox/Text.h"

namespace {

// The result of RunModalDialog that accepts a dialog. On any other result the template size,
// printer position and label copies dialogs return with the caller's values, the preferences and
// the disks as they were.
enum : int16_t { kOK = 1 };
constexpr int16_t kNumberChars = 5;
constexpr int16_t kNameChars = 31;

// The first byte of intlStuff, or a point when that is zero. Float2Str and Str2Float both use it,
// so that a number written into a field is read back the same way.
char Separator() { return intlStuff[0] ? char(intlStuff[0]) : '.'; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string FieldText(tb::DialogRef d, int16_t item) { return tb::GetDialogItemText(d, item); }

float FieldLength(tb::DialogRef d, int16_t item) { return Str2Float(FieldText(d, item)); }

// "%4.3f" whatever the locale's numbers.
std::string ThreeDecimals(double v) {
    // to_chars writes a point whatever Separator gives. The buffer is ample, as Str2Float keeps at
    // most five whole digits of a field.
    char buffer[48];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, 3);
    std::string text(buffer, result.ptr);
    while (text.size() < 4) text.insert(text.begin(), ' ');
    return text;
}

// ---- Template size ----

constexpr int16_t kLTDWidth = 5, kLTDBottom = 8, kLTDMiddle = 10, kLTDTop = 12;
constexpr int16_t kLTDInches = 14, kLTDCentimetresItem = 15, kLTDOutline = 19, kLTDSize = 18;
// The fields that hold a length. LTDCheckFields goes through them in this order and stops at the
// first bad one, and LChangeUnits converts them; a length field left out would keep its old number
// under the new unit.
constexpr int16_t kLTDFields[] = {kLTDWidth, kLTDBottom, kLTDMiddle, kLTDTop};

// Works the size out from the fields at each draw and stores nothing, so invalidating the item is
// enough to bring the display up to date. Parts of 0.5, 1.25 and 0.5 are shown as a height of
// 2.250.
void LTDRecalcTemplateDim(tb::DialogRef d, int16_t, void* context, const tb::Rect& rect, void*) {
    const float height = FieldLength(d, kLTDBottom) + FieldLength(d, kLTDMiddle) + FieldLength(d, kLTDTop);
    LDrawSizeDisplay(static_cast<tb::CGContextRef>(context), d, rect, "dialog group string sLTDDimBorder",
                     FieldLength(d, kLTDWidth), height);
}

void LTDFillFields(tb::DialogRef d, const LabelTemplateDimensions& dim) {
    tb::SetDialogItemText(d, kLTDWidth, Float2Str(dim.templateWidth));
    tb::SetDialogItemText(d, kLTDBottom, Float2Str(dim.bottomHeight));
    tb::SetDialogItemText(d, kLTDMiddle, Float2Str(dim.middleHeight));
    tb::SetDialogItemText(d, kLTDTop, Float2Str(dim.topHeight));
    const bool cm = (dim.dimFlags & kLTDCentimetres) != 0;
    tb::SetDialogItemValue(d, kLTDInches, !cm);
    tb::SetDialogItemValue(d, kLTDCentimetresItem, cm);
    tb::SetDialogItemValue(d, kLTDOutline, (dim.dimFlags & kLTDPrintOutline) != 0);
}

// Takes the texts without testing them, so LTDCheckFields has to have passed first. Of the flags
// it sets or clears only the outline; the unit is left to the caller, and the other bits stay.
void LTDFillRecord(tb::DialogRef d, LabelTemplateDimensions& dim) {
    dim.templateWidth = FieldLength(d, kLTDWidth);
    dim.bottomHeight = FieldLength(d, kLTDBottom);
    dim.middleHeight = FieldLength(d, kLTDMiddle);
    dim.topHeight = FieldLength(d, kLTDTop);
    dim.dimFlags = uint16_t(tb::GetDialogItemValue(d, kLTDOutline) ? (dim.dimFlags | kLTDPrintOutline)
                                                                   : (dim.dimFlags & ~kLTDPrintOutline));
}

bool LTDCheckFields(tb::DialogRef d, bool centimetres) {
    // All four fields are tested before any length is compared, so the sums below are made of
    // valid numbers only.
    for (int16_t item : kLTDFields)
        if (!LCheckLengthField(d, item)) return false;
    int16_t tooLarge = 0;
    // The width is tested alone but the heights as a sum, as the limit holds for the whole
    // template: three parts of 15 inches pass one by one, yet make 45 and are refused, with the
    // bottom field selected.
    if (LTemplateLengthTooLarge(FieldLength(d, kLTDWidth), centimetres)) tooLarge = kLTDWidth;
    else if (LTemplateLengthTooLarge(FieldLength(d, kLTDBottom) + FieldLength(d, kLTDMiddle) + FieldLength(d, kLTDTop),
                                     centimetres))
        tooLarge = kLTDBottom;
    if (!tooLarge) return true;
    tb::SelectDialogItemText(d, tooLarge, 0, -1);
    DStandardAlert(kAlertNote, 74, nullptr, nullptr, nullptr, nullptr, kAlertDefault1, nullptr);
    return false;
}

// ---- Printer position ----

constexpr int16_t kTPPDown = 5, kTPPUp = 6, kTPPVertical = 7, kTPPRight = 9, kTPPLeft = 10, kTPPHorizontal = 11;
constexpr int16_t kTPPInches = 13, kTPPCentimetres = 14;
constexpr int16_t kTPPFields[] = {kTPPVertical, kTPPHorizontal};

void TPPFillFields(tb::DialogRef d, const PrintTweak& t) {
    tb::SetDialogItemText(d, kTPPVertical, Float2Str(t.verticalOffset));
    tb::SetDialogItemText(d, kTPPHorizontal, Float2Str(t.horizontalOffset));
    // The direction is kept in a flag beside the offset and shown by a button, because the fields
    // take digits and a separator but no minus sign.
    tb::SetDialogItemValue(d, t.verticalPositive ? kTPPUp : kTPPDown, 1);
    tb::SetDialogItemValue(d, t.horizontalPositive ? kTPPLeft : kTPPRight, 1);
    tb::SetDialogItemValue(d, t.tweakUnits ? kTPPCentimetres : kTPPInches, 1);
}

bool TPPCheckFields(tb::DialogRef d, bool centimetres) {
    for (int16_t item : kTPPFields)
        if (!LCheckLengthField(d, item)) return false;
    for (int16_t item : kTPPFields)
        if (LPrintOffsetTooLarge(FieldLength(d, item), centimetres)) {
            tb::SelectDialogItemText(d, item, 0, -1);
            return false;
        }
    return true;
}

// ---- Names ----

// Whether a menu holds the name, ignoring case; its own spelling into `spelled`.
bool MenuHoldsName(tb::MenuRef menu, const unsigned char* name, tb::Str255 spelled) {
    if (!menu) return false;
    const uint16_t count = tb::CountMenuItems(menu);
    for (uint16_t i = 1; i <= count; ++i) {
        // Each item is read into `spelled`, so it holds the matching name only when the result is
        // true; after false it holds the last item tried, or is untouched when there was none.
        tb::GetMenuItemText(menu, i, spelled);
        if (UEqualString(spelled, name, false)) return true;
    }
    return false;
}

}  // namespace

// ---------------------------------------------------------------------------
// Number texts

std::string Float2Str(float value) {
    // Written this way round so that a NaN, which fails every comparison, becomes 0 along with the
    // negatives; converting either to unsigned would be undefined.
    if (!(value >= 0)) value = 0;
    uint32_t whole = uint32_t(value);
    const float fraction = value - float(whole);
    // The thousandths come from the same product as the digit they are
    // rounded on: taken from a product of their own they could already be
    // rounded up, and 0.009 would become 0.01.
    const uint32_t d4 = uint32_t(fraction * 10000.0f);
    uint32_t d3 = d4 / 10;
    if (d4 % 10 >= 5) {
        ++d3;
        // Rounding can carry into the whole part: 2.9996 has 999 thousandths and is rounded up to
        // 1000, which becomes 3 and 0, written as 3.0.
        if (d3 > 999) {
            ++whole;
            d3 = 0;
        }
    }
    std::string text = std::to_string(whole);
    text += Separator();
    text += char('0' + d3 / 100);
    text += char('0' + d3 / 10 % 10);
    text += char('0' + d3 % 10);
    // At most two zeros go, so one decimal stays and the separator is never reached: 2.500 becomes
    // 2.5 and 2.000 becomes 2.0.
    for (int i = 0; i < 2 && text.back() == '0'; ++i) text.pop_back();
    return text;
}

// Never fails: characters that are not digits are passed over, an empty text gives 0, and a text
// without a separator is read as a whole number. Testing what was typed is left to
// LCheckForValidFloat.
float Str2Float(const std::string& text) {
    const size_t p = text.find(Separator());
    uint32_t whole = 0;
    // The remainder keeps the number from overflowing by holding only the last five digits, so
    // 1234567 would be read as 34567.
    for (size_t i = 0; i < text.size() && i < p; ++i)
        if (IsDigit(text[i])) whole = (whole * 10 + uint32_t(text[i] - '0')) % 100000;
    uint32_t fraction = 0;
    bool roundUp = false;
    if (p != std::string::npos) {
        int digits = 0;
        for (size_t i = p + 1; i < text.size(); ++i) {
            if (!IsDigit(text[i])) continue;
            // Three decimals are taken, the fourth decides the rounding and later ones are
            // ignored: 1.2345 gives 234 thousandths and a round up, so about 1.235.
            if (digits < 3) fraction = fraction * 10 + uint32_t(text[i] - '0');
            else if (digits == 3) roundUp = text[i] >= '5';
            ++digits;
        }
        // Fills short fractions up to thousandths: the 5 of 2.5 becomes 500, while 2.05 gives 50.
        for (; digits < 3; ++digits) fraction *= 10;
    }
    float value = float(whole) + float(fraction) / 1000.0f;
    if (roundUp) value += 0.001f;
    return value;
}

bool LCheckForValidFloat(std::string& text) {
    const char sep = Separator();
    int separators = 0;
    size_t wholeDigits = 0;
    for (char c : text) {
        if (c == sep) {
            ++separators;
        } else if (!IsDigit(c)) {
            return false;
        } else if (separators == 0) {
            ++wholeDigits;
        }
    }
    // More whole digits than a length can have would lose the leading ones.
    if (separators > 1 || wholeDigits > 3) return false;
    text = Float2Str(Str2Float(text));
    return true;
}

bool LCheckForValidInt(std::string& text) {
    for (char c : text)
        if (!IsDigit(c)) return false;
    // An empty text counts as valid and becomes 0, which also keeps a later conversion from
    // meeting no digits. The range is for the caller to test; the copies dialog, for one, refuses
    // 0.
    if (text.empty()) text = "0";
    return true;
}

void LHandleInvalidEntry(tb::DialogRef dialog, int16_t item) {
    tb::SysBeep();
    // From 0 to -1 is the whole text, so that the next typing replaces the bad entry.
    tb::SelectDialogItemText(dialog, item, 0, -1);
}

void LMultiplyOneField(tb::DialogRef dialog, int16_t item, float factor) {
    // The product is rounded to three decimals as it goes back into the field, so changing units
    // to and fro can shift the last one: 1.002 cm becomes 0.394 inches, and that comes back as
    // 1.001 cm.
    tb::SetDialogItemText(dialog, item, Float2Str(FieldLength(dialog, item) * factor));
}

bool LCheckLengthField(tb::DialogRef dialog, int16_t item) {
    std::string text = FieldText(dialog, item);
    if (!LCheckForValidFloat(text)) {
        LHandleInvalidEntry(dialog, item);
        return false;
    }
    // Written back only when the checked form differs, so a field that is already in order is not
    // touched.
    if (text != FieldText(dialog, item)) tb::SetDialogItemText(dialog, item, text);
    return true;
}

bool LChangeUnits(tb::DialogRef dialog, int16_t inchItem, int16_t cmItem, int16_t pressed, bool& centimetres,
                  const int16_t* fields, size_t count) {
    const bool toCm = pressed == cmItem;
    bool changed = false;
    // `centimetres` is the unit the numbers are in now, whichever button was pressed. Pressing the
    // button of that same unit must convert nothing, or the lengths would be multiplied once more
    // at each press.
    if (toCm != centimetres) {
        const int16_t focus = tb::GetDialogKeyboardFocusItem(dialog);
        for (size_t i = 0; i < count; ++i)
            LMultiplyOneField(dialog, fields[i], toCm ? kInchesToCentimetres : kCentimetresToInches);
        // The field with the focus gets its whole text selected again, as the old selection
        // belonged to the old number; 0 or less means that no field has the focus.
        if (focus > 0) tb::SelectDialogItemText(dialog, focus, 0, -1);
        centimetres = toCm;
        changed = true;
    }
    // Both buttons are set even when nothing was converted, so they agree with `centimetres` after
    // every press.
    tb::SetDialogItemValue(dialog, inchItem, !centimetres);
    tb::SetDialogItemValue(dialog, cmItem, centimetres);
    return changed;
}

void LDrawSizeDisplay(tb::CGContextRef c, tb::DialogRef dialog, const tb::Rect& rect, const char* titleKey,
                      float width, float height) {
    tb::Str255 title;
    UGetLocalizedPString(titleKey, title);
    const tb::Rect frame{int16_t(rect.top + 7), int16_t(rect.left + 1), int16_t(rect.bottom - 1),
                         int16_t(rect.right - 1)};
    DDrawFrameBorderWithText(c, dialog, frame, title);
    // Inside the frame, below its title.
    const tb::Rect r{int16_t(rect.top + 18), int16_t(rect.left + 12), int16_t(rect.bottom - 7), int16_t(rect.right - 12)};
    // Clears the numbers drawn before; without it the new ones would be drawn over them.
    tb::CGContextSetFillColorWithColor(c, tb::CGColorForRGB(windowCompBkgnd));
    tb::CGContextFillRect(c, UCGRectOf(r));
    // The inner area is split in half, with the width above and the height below.
    const int16_t middle = int16_t((r.top + r.bottom) / 2);
    const tb::CGColor black{0, 0, 0, 1};
    const tb::Rect upper{r.top, int16_t(r.left + 4), middle, r.right};
    const tb::Rect lower{middle, int16_t(r.left + 4), r.bottom, r.right};
    tb::DrawThemeTextUTF8(c, DLocalizedText("dialog box string horizontal dimension prompt") + " " + ThreeDecimals(width),
                          tb::kSmallSystemFont, UCGRectOf(upper), 0, black);
    tb::DrawThemeTextUTF8(c, DLocalizedText("dialog box string vertical dimension prompt") + " " + ThreeDecimals(height),
                          tb::kSmallSystemFont, UCGRectOf(lower), 0, black);
}

bool LTemplateLengthTooLarge(float length, bool centimetres) {
    // The limits lie just above 40 inches and the same length in centimetres, 40 * 2.54 = 101.6,
    // so a template of exactly that size still passes while 40.02 inches is refused.
    return double(length) >= (centimetres ? 101.61 : 40.01);
}

bool LPrintOffsetTooLarge(float offset, bool centimetres) {
    // Ten inches are 25.4 cm. In inches the limit itself is already too large: 9.999 passes and 10
    // does not, whereas a template may be exactly 40.
    return centimetres ? double(offset) >= 25.4 : offset >= 10.0f;
}

// ---------------------------------------------------------------------------
// Dialogs

bool LDoLabelTemplateDimensionsDialog(WindowInfoHeader* record, WindowRef window, LabelTemplateDimensions& dim) {
    // The dialog works on this copy, and `dim` is replaced only after OK. `centimetres` is kept
    // beside it because it follows the unit buttons while the dialog is open, and the fields are
    // read by it.
    LabelTemplateDimensions work = dim;
    bool centimetres = (work.dimFlags & kLTDCentimetres) != 0;
    ModalSpec spec;
    spec.number = 155;
    spec.editFocused = true;
    spec.maxChars = kNumberChars;
    // The closures hold the locals by reference, which works because RunModalDialog is called and
    // returns within this function.
    spec.setUp = [&](tb::DialogRef d) {
        InstallGroupBoxes(d, {{6, "dialog group string sLTDABorder"},
                              {13, "dialog group string sLTDBCDBorder"},
                              {16, "dialog group string sLTDUnitBorder"}});
        tb::SetDialogUserItemProc(d, kLTDSize, LTDRecalcTemplateDim, nullptr);
        LTDFillFields(d, work);
        tb::SelectDialogItemText(d, kLTDWidth, 0, -1);
    };
    // Leaving a field puts its number in order and has the size drawn again. A bad entry is
    // selected instead, and the size display is not invalidated for it.
    spec.focusLeft = [](tb::DialogRef d, int16_t item) {
        if (LCheckLengthField(d, item)) tb::InvalDialogItem(d, kLTDSize);
    };
    spec.hit = [&](tb::DialogRef d, int16_t item) {
        if (item == kLTDInches || item == kLTDCentimetresItem) {
            if (LChangeUnits(d, kLTDInches, kLTDCentimetresItem, item, centimetres, kLTDFields, std::size(kLTDFields)))
                tb::InvalDialogItem(d, kLTDSize);
        } else if (item == kLTDOutline) {
            DToggleItem(d, item);
        }
    };
    // Tested in the unit now chosen, not the one the dialog opened with, as the fields were
    // converted when the unit changed.
    spec.acceptOK = [&](tb::DialogRef d) { return LTDCheckFields(d, centimetres); };
    spec.onOK = [&](tb::DialogRef d) {
        LTDFillRecord(d, work);
        // LTDFillRecord leaves the unit bit alone, so it is set here; without it the converted
        // lengths would be stored under the old unit.
        work.dimFlags = uint16_t(centimetres ? (work.dimFlags | kLTDCentimetres) : (work.dimFlags & ~kLTDCentimetres));
    };
    if (RunModalDialog(record, window, spec) != kOK) return false;
    dim = work;
    return true;
}

void LDoTweakPositionDialog(WindowInfoHeader* record, WindowRef window) {
    // A copy of the preference, so that the buttons can change its flags at once while printTweak
    // stays as it was until OK.
    PrintTweak work = printTweak;
    bool centimetres = work.tweakUnits != 0;
    ModalSpec spec;
    spec.number = 173;
    spec.editFocused = true;
    spec.maxChars = kNumberChars;
    spec.setUp = [&](tb::DialogRef d) {
        InstallGroupBoxes(d, {{8, "dialog group string sTPPVertBorder"},
                              {12, "dialog group string sTPPHorizBorder"},
                              {15, "dialog group string sTPPUnitBorder"}});
        TPPFillFields(d, work);
        tb::SelectDialogItemText(d, kTPPVertical, 0, -1);
    };
    spec.focusLeft = [](tb::DialogRef d, int16_t item) { LCheckLengthField(d, item); };
    spec.hit = [&](tb::DialogRef d, int16_t item) {
        switch (item) {
            case kTPPDown:
            case kTPPUp:
                work.verticalPositive = item == kTPPUp;
                tb::SetDialogItemValue(d, item, 1);
                break;
            case kTPPRight:
            case kTPPLeft:
                work.horizontalPositive = item == kTPPLeft;
                tb::SetDialogItemValue(d, item, 1);
                break;
            case kTPPInches:
            case kTPPCentimetres:
                LChangeUnits(d, kTPPInches, kTPPCentimetres, item, centimetres, kTPPFields, std::size(kTPPFields));
                work.tweakUnits = centimetres;
                break;
            default: break;
        }
    };
    spec.acceptOK = [&](tb::DialogRef d) { return TPPCheckFields(d, centimetres); };
    spec.onOK = [&](tb::DialogRef d) {
        // The offsets are read only at the end, while the directions and the unit went into `work`
        // as their buttons were pressed.
        work.verticalOffset = FieldLength(d, kTPPVertical);
        work.horizontalOffset = FieldLength(d, kTPPHorizontal);
    };
    if (RunModalDialog(record, window, spec) != kOK) return;
    // Replaced before the preferences are saved, so that the file gets the new position.
    printTweak = work;
    SavePreferencesFile();
}

// The name dialogs of templates and sheet layouts: a name that the menu
// holds is replaced only when the alert's first button says so.
bool LRunNameDialog(WindowInfoHeader* record, WindowRef window, int16_t number, const char* promptKey,
                    const char* replaceKey, tb::MenuRef menu, uint16_t alertFlags, tb::Str31 name,
                    const std::function<void(ModalSpec&)>& more) {
    // `name` is both the text the dialog opens with and, after OK, the result; the caller has to
    // have filled it in.
    std::string text = tb::MacRomanToUTF8(name + 1, name[0]);
    ModalSpec spec;
    spec.number = number;
    spec.editItem = 4;
    spec.maxChars = kNameChars;
    spec.setUp = [&](tb::DialogRef d) {
        tb::SetDialogItemText(d, 3, DLocalizedText(promptKey));
        tb::SetDialogItemText(d, 4, text);
        tb::SelectDialogItemText(d, 4, 0, -1);
    };
    spec.acceptOK = [&](tb::DialogRef d) {
        tb::Str255 typed, spelled;
        // Cut to the 31 characters a Str31 holds, as onOK does, so that a name longer than that is
        // compared in its shortened form.
        tb::UTF8ToPStr(tb::GetDialogItemText(d, 4), typed, sizeof(tb::Str31));
        if (typed[0] == 0) return false;
        if (!MenuHoldsName(menu, typed, spelled)) return true;
        // The prompt changes to the replace text before the alert comes up, and stays so when the
        // answer is not to replace.
        tb::SetDialogItemText(d, 3, DLocalizedText(replaceKey));
        int16_t answer = 0;
        DStandardAlert(kAlertNote, 65, spelled, spelled, nullptr, nullptr, alertFlags, &answer);
        return answer == 1;
    };
    spec.onOK = [&](tb::DialogRef d) {
        tb::UTF8ToPStr(tb::GetDialogItemText(d, 4), name, sizeof(tb::Str31));
        // A colon separates the parts of a path in classic Mac file names, so it cannot stay in a
        // name; one character takes the place of another and the length holds.
        for (int i = 1; i <= name[0]; ++i)
            if (name[i] == ':') name[i] = '-';
    };
    // Runs last, so that the caller finds the closures above in place and can wrap them; an empty
    // function adds nothing.
    if (more) more(spec);
    return RunModalDialog(record, window, spec) == kOK;
}

bool DoSaveLabelTemplateAsDialog(WindowInfoHeader* record, WindowRef window, tb::Str31 name, bool version1Allowed,
                                 bool& version1) {
    constexpr int16_t kVersion1Box = 6;
    bool chosen = version1;
    const bool ok = LRunNameDialog(
        record, window, 187, "dialog box string save label template prompt",
        "dialog box string replac label template text", tb::GetMenuHandle(kLabelTemplateMenuID), kAlertDefault1Cancel2,
        name, [&](ModalSpec& spec) {
            // The common setUp is copied into `inner` before being replaced, and called first.
            // Without that call the prompt and the name would not be filled in; onOK below is
            // extended in the same way.
            spec.setUp = [inner = spec.setUp, version1Allowed, &chosen](tb::DialogRef d) {
                inner(d);
                tb::SetDialogItemValue(d, kVersion1Box, version1Allowed && chosen);
                // Part 255 dims the box. It was set to off just before, so when version 1 is not
                // allowed, OK brings `version1` back as false.
                if (!version1Allowed) tb::HiliteDialogItem(d, kVersion1Box, 255);
            };
            spec.hit = [](tb::DialogRef d, int16_t item) {
                if (item == kVersion1Box) DToggleItem(d, item);
            };
            spec.onOK = [inner = spec.onOK, &chosen](tb::DialogRef d) {
                inner(d);
                chosen = tb::GetDialogItemValue(d, kVersion1Box) != 0;
            };
        });
    // The box is read into `chosen` and handed over only on OK, so cancelling leaves the caller's
    // choice alone.
    if (ok) version1 = chosen;
    return ok;
}

// Gives every disk selected in the front window, a report or a catalog, the same number of label
// copies, then brings the catalog's label total, the preview and the windows into line with it.
void DoDiskLabelCopiesDialog(WindowInfoHeader* record, WindowRef window) {
    constexpr int16_t kCopiesField = 4;
    CatalogWindowInfo* cInfo = nullptr;
    WindowRef catalogWindow = nullptr;
    WindowRef reportWindow = nullptr;
    std::vector<VolumeHandle> disks;
    // From a report the catalog is found through its source; from a catalog the label report comes
    // from labelListWindow, which may be null and is tested before it is drawn.
    if (ReportWindowInfo* r = ReportRecord(record)) {
        cInfo = r->sourceInfo;
        catalogWindow = r->sourceWindow;
        reportWindow = window;
        for (int32_t i = RFirstSelection(r); i >= 0; i = RNextSelection(r, i)) {
            ReportItem entry;
            RGetItemInfo(r, i, entry);
            disks.push_back(entry.spec.volume);
        }
    } else if ((cInfo = CatalogRecord(record)) != nullptr) {
        catalogWindow = window;
        reportWindow = cInfo->labelListWindow;
        for (SelectionEntry* e = cInfo->selectionHead; e; e = e->next) disks.push_back(e->spec.volume);
    }
    // The first disk has to exist because setUp reads its count; a null further on is passed over
    // in the loop at the end.
    if (!cInfo || disks.empty() || !disks.front()) return;
    uint32_t copies = 0;
    ModalSpec spec;
    spec.number = 185;
    spec.editItem = kCopiesField;
    spec.maxChars = kNumberChars;
    spec.setUp = [&](tb::DialogRef d) {
        // With several disks selected the field shows the first one's count, and OK gives that
        // field's number to them all.
        tb::SetDialogItemText(d, kCopiesField, std::to_string(disks.front()->labelCopies));
        tb::SelectDialogItemText(d, kCopiesField, 0, -1);
    };
    spec.acceptOK = [&](tb::DialogRef d) {
        std::string text = tb::GetDialogItemText(d, kCopiesField);
        copies = 0;
        // The length is tested before std::stoul, which throws on a number too long for it; five
        // digits at most reach the conversion, and an empty text has become 0 by then.
        bool valid = LCheckForValidInt(text) && text.size() <= 5;
        if (valid) copies = uint32_t(std::stoul(text));
        // The count is kept in 16 bits.
        if (!valid || copies == 0 || copies > 65535) {
            LHandleInvalidEntry(d, kCopiesField);
            return false;
        }
        return true;
    };
    if (RunModalDialog(record, window, spec) != kOK) return;
    for (VolumeHandle disk : disks) {
        if (!disk) continue;
        // A stored count of 0 stands for one label. Since it is read anew for each entry, a disk
        // listed twice changes the total once: the second time `before` equals `copies`.
        const uint32_t before = disk->labelCopies ? disk->labelCopies : 1;
        disk->labelCopies = uint16_t(copies);
        // Only disks with this bit set count in the total. Adding before subtracting keeps the sum
        // from passing below zero: a total of 10 with a disk going from 5 copies to 2 gives 12,
        // then 7.
        if (disk->volumeFlags & 0x80000000u)
            cInfo->labelTotal = decltype(cInfo->labelTotal)(cInfo->labelTotal + copies - before);
    }
    USetFileSavedState(cInfo, catalogWindow, false);
    // The preview took its number of labels when it opened, so one that belongs to this catalog
    // window is closed rather than left with the old count.
    if (lpParent && lpParent == catalogWindow) LPCloseWindow();
    if (reportWindow) RDrawWindow(reportWindow);
    // The methods are the ones already in use; the call has the same order applied again, now with
    // the new counts. The marks after it come before CDrawWindow, so that the drawing finds them
    // set.
    SetSortingMethod(cInfo, int16_t(cInfo->fileSortMethod), int16_t(cInfo->volumeSortMethod), true);
    CMarkWindowAsNeedingReorderSelections(cInfo);
    CMarkWindowContentAsDirty(cInfo);
    if (catalogWindow) CDrawWindow(catalogWindow);
}
