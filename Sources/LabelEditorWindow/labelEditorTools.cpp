// The label editor's tool palette.
#include "Sources/LabelEditorWindow/labelEditorTools.h"

#include <algorithm>

#include "Sources/LabelEditorWindow/labelEditorClick.h"
#include "Sources/LabelEditorWindow/labelEditorDraw.h"
#include "Sources/LabelEditorWindow/labelEditorWindow.h"
#include "Sources/Dialogs/dialogs_prefs.h"
#include "Sources/Palvek/utilities.h"
#include "Sources/Palvek/utilities_draw.h"
#include "Toolbox/Bundle.h"
#include "Toolbox/ColorPicker.h"
#include "Toolbox/Controls.h"
#include "Toolbox/Menus.h"
#include "Toolbox/Windows.h"

namespace {

// Turns clicks in the tool, line, pattern and colour palettes, and choices from the font and info
// field popups, into new label attributes. An attribute handler takes its target from Target(),
// writes the value there and passes the field's number to ApplyToTarget, which redraws a single
// item or has LEUpdateItemList copy that field to several. Patterns and colours act on the line or
// the fill as areaPatternSelected says, and the two selector handlers set it. Choosing a tool
// changes itemKind in the current attributes and leaves the items' own attributes alone.
constexpr int16_t kToolPaletteTop = 3;
constexpr int16_t kToolButtonHeight = 20;
constexpr int16_t kLastTool = 7;
constexpr int16_t kWidthCellHeight = 12, kLastWidth = 8;
constexpr int16_t kPatternRowHeight = 14, kPatternColumnWidth = 15, kPatternColumns = 19;
constexpr int16_t kTextSizes[7] = {7, 9, 10, 12, 14, 18, 24};
constexpr int16_t kOtherSizeItem = 9;

// What the attribute handlers change: the one selected item, else the
// current attributes.
LabelTemplateItem& Target() {
    // With several items selected this yields leCurrentState, so a handler's write lands there
    // first and LEUpdateItemList can then use it as the source for the copies.
    return leSelectionCount == 1 && leSelectedItem ? LItem(leSelectedItem) : leCurrentState;
}

// With two or more items selected a choice always goes to all of them, even
// when the current attributes already held it.
bool ManySelected() { return leSelectionCount >= 2; }

// The flag is cleared before LECheckControls runs, because that call reads it to decide whether
// Save and Revert are enabled.
void Changed() {
    leTemplateHasBeenSaved = 0;
    LECheckControls();
}

// After the target changed: one item is redrawn, several follow the current
// attributes, and with none only the attributes for new items changed.
void ApplyToTarget(int16_t field) {
    // One selected item already holds the new value, since Target() returned the item itself, so
    // only the redraw and the changed flag remain. LEUpdateItemList does both for several.
    if (leSelectionCount == 1) {
        LEDrawRefreshWindowContent();
        Changed();
    } else if (ManySelected()) {
        LEUpdateItemList(leCurrentState, field);
    }
}

bool FillChosen() { return areaPatternSelected != 0; }

void ChangeColour(bool fore) {
    LabelTemplateItem& t = Target();
    const bool fill = FillChosen();
    // The reference and the field number below must pick the same one of the four colours;
    // otherwise a multiple selection would receive a colour other than the one just chosen.
    tb::RGBColor& colour = fore ? (fill ? t.fillForeColor : t.lineForeColor) : (fill ? t.fillBackColor : t.lineBackColor);
    const int16_t field = fore ? (fill ? kLEFieldFillForeColor : kLEFieldLineForeColor)
                               : (fill ? kLEFieldFillBackColor : kLEFieldLineBackColor);
    std::string prompt;
    tb::CopyLocalizedString(fore ? "dialog box string select fore color prompt" : "dialog box string select back color prompt",
                            prompt);
    // A cancelled chooser changes nothing, not even the selected items.
    tb::RGBColor chosen = colour;
    if (tb::GetColor(prompt, chosen)) {
        colour = chosen;
        ApplyToTarget(field);
    }
    LEDrawItemStateControls();
}

}  // namespace

void LEHandleToolPaletteClick(int16_t v) {
    // The palette's bottom edge still belongs to the last button.
    const int16_t tool = int16_t(std::clamp((v - kToolPaletteTop) / kToolButtonHeight, 0, int(kLastTool)));
    // itemKind is one more than the button's index. A click at v = 45 gives (45 - 3) / 20 = 2, so
    // itemKind becomes 3.
    const int16_t oldTool = int16_t(leCurrentState.itemKind - 1);
    if (tool == oldTool) return;
    // This must be tested while itemKind still holds the old tool, as the next line overwrites it.
    if (leCurrentState.itemKind == kLabelArrow) LEClearSelectionList();
    leCurrentState.itemKind = int16_t(tool + 1);
    LESelectToolButton(oldTool);
    LESelectToolButton(tool);
}

// Finds the items by walking the whole list and testing itemSelected. Just the one field is
// copied, so items that differ in other attributes keep those differences.
void LEUpdateItemList(const LabelTemplateItem& state, int16_t field) {
    bool any = false;
    for (LabelItemHandle h = leItemListStart; h; h = LItem(h).nextItem) {
        LabelTemplateItem& item = LItem(h);
        if (!item.itemSelected) continue;
        any = true;
        switch (field) {
            case kLEFieldLineWidth: item.lineWidth = state.lineWidth; break;
            case kLEFieldFillForeColor: item.fillForeColor = state.fillForeColor; break;
            case kLEFieldLineForeColor: item.lineForeColor = state.lineForeColor; break;
            case kLEFieldFillBackColor: item.fillBackColor = state.fillBackColor; break;
            case kLEFieldLineBackColor: item.lineBackColor = state.lineBackColor; break;
            case kLEFieldLinePattern: item.linePattern = state.linePattern; break;
            case kLEFieldFillPattern: item.fillPattern = state.fillPattern; break;
            case kLEFieldTextFont: item.textFont = state.textFont; break;
            case kLEFieldTextSize: item.textSize = state.textSize; break;
            case kLEFieldTextStyle: item.textStyle = state.textStyle; break;
            case kLEFieldTextJustification: item.textJustification = state.textJustification; break;
            case kLEFieldTextDirection: item.textDirection = state.textDirection; break;
            case kLEFieldInfoFieldKind: item.infoFieldKind = state.infoFieldKind; break;
            default: break;
        }
    }
    LEDrawRefreshWindowContent();
    if (any) Changed();
}

void LEHandleLinePaletteClick(int16_t v) {
    // Each cell is 12 points high and widths start at 1: 30 points below the top gives 30 / 12 + 1
    // = 3. Clicks outside the cells are held to 1..8.
    const int16_t width =
        int16_t(std::clamp((v - leLinePaletteRect.top) / kWidthCellHeight + 1, 1, int(kLastWidth)));
    LabelTemplateItem& t = Target();
    // Choosing the width already set must not mark the template as changed.
    if (width == t.lineWidth && !ManySelected()) return;
    t.lineWidth = width;
    LEDrawItemStateControls();
    ApplyToTarget(kLEFieldLineWidth);
}

void LEHandleLinePatternClick() {
    if (areaPatternSelected == 0) return;
    // The selector is not part of the template, so the controls are redrawn but the saved flag
    // stays as it is.
    areaPatternSelected = 0;
    LEDrawItemStateControls();
}

void LEHandleAreaPatternClick() {
    if (areaPatternSelected == 1) return;
    areaPatternSelected = 1;
    LEDrawItemStateControls();
}

namespace {

// Pattern 0 is what the None button passes; the palette passes 1 to 38. The controls are redrawn
// even when the pattern stays the same.
void SetPattern(int16_t pattern) {
    LabelTemplateItem& t = Target();
    int16_t& field = FillChosen() ? t.fillPattern : t.linePattern;
    if (pattern != field || ManySelected()) {
        field = pattern;
        ApplyToTarget(FillChosen() ? kLEFieldFillPattern : kLEFieldLinePattern);
    }
    LEDrawItemStateControls();
}

}  // namespace

void LEHandlePatternPaletteClick(tb::Point where) {
    // Two rows of 19 patterns, numbered from 1. A click 20 points down and 31 right of the corner
    // gives row 1, column 2 and pattern 1 * 19 + 2 + 1 = 22.
    const int row = std::clamp((where.v - lePatternPaletteRect.top) / kPatternRowHeight, 0, 1);
    const int column = std::clamp((where.h - lePatternPaletteRect.left) / kPatternColumnWidth, 0, kPatternColumns - 1);
    SetPattern(int16_t(row * kPatternColumns + column + 1));
}

void LEHandleNoneButtonClick() { SetPattern(0); }

void LEHandleForeColorClick() { ChangeColour(true); }

void LEHandleBackColorClick() { ChangeColour(false); }

void LEHandleFontMenuClick() {
    LEDrawFontMenu(true);
    // Stays 0 when there is no menu; LEHandleFontMenu then sees item 0 and returns without a
    // change.
    int32_t result = 0;
    if (leFontMenu) {
        tb::Point corner{leFontMenuRect.bottom, leFontMenuRect.right};
        tb::LocalToGlobal(leWindow, corner);
        result = tb::PopUpMenuSelect(leFontMenu, corner.v, corner.h);
    }
    LEDrawFontMenu(false);
    LEHandleFontMenu(result);
}

void LEHandleFontMenu(int32_t result) {
    const int16_t menu = int16_t(result >> 16), item = int16_t(result & 0xFFFF);
    // Relies on the submenu numbers from font name to direction being consecutive; the switch's
    // default branch takes the direction menu.
    if (menu < kLEFontNameMenuID || menu > kLEDirectionMenuID || item <= 0) return;
    LabelTemplateItem& t = Target();
    // A copy by value, because t is changed in place and LECheckMenuItems needs the attributes
    // from before and after.
    const LabelTemplateItem old = t;
    int16_t field = kLEFieldTextFont;
    switch (menu) {
        case kLEFontNameMenuID:
            t.textFont = UQDFontNumberForFontName(tb::GetMenuItemTextUTF8(tb::GetMenuHandle(menu), uint16_t(item)));
            break;
        case kLESizeMenuID:
            field = kLEFieldTextSize;
            // Item 4 gives kTextSizes[3], which is 12. Item 9 asks for a size, starting from the
            // present one.
            if (item >= 1 && item <= 7) t.textSize = kTextSizes[item - 1];
            else if (item == kOtherSizeItem) t.textSize = DoOtherTextSizeDialog(t.textSize);
            break;
        case kLEStyleMenuID:
            field = kLEFieldTextStyle;
            if (item == 1) t.textStyle = 0;
            else if (item <= 8) t.textStyle = uint8_t(t.textStyle ^ (1u << (item - 2)));
            break;
        case kLEJustificationMenuID:
            field = kLEFieldTextJustification;
            t.textJustification = uint8_t(item);
            break;
        default:
            field = kLEFieldTextDirection;
            t.textDirection = uint8_t(item);
            break;
    }
    LECheckMenuItems(old, t);
    ApplyToTarget(field);
}

void LEHandleInfoFieldMenu() {
    if (!leInfoFieldMenu) return;
    const int16_t kind = tb::GetControlValue(leInfoFieldMenu);
    LabelTemplateItem& t = Target();
    // The popup's value is stored directly as the kind. Unlike the font menu, an unchanged choice
    // stops here unless several items are selected.
    if (kind == t.infoFieldKind && !ManySelected()) return;
    const LabelTemplateItem old = t;
    t.infoFieldKind = kind;
    // The button edits the file list's settings, else the field's prefix.
    const bool buttonOn = leSelectionCount == 1 || (leSelectionCount == 0 && kind == kInfoFileList);
    LECheckMenuItems(old, t);
    if (leFileListPrefBtn) tb::HiliteControl(leFileListPrefBtn, buttonOn ? 0 : tb::kControlInactivePart);
    ApplyToTarget(kLEFieldInfoFieldKind);
}
