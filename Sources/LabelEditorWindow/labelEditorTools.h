// The label editor's tool palette: which tool draws the next item.
#pragma once

#include <cstdint>

#include "Sources/Labels/labelTypes.h"
#include "Toolbox/MacTypes.h"

// A click at height v (window coordinates) in the tool palette chooses the
// tool of that button; leaving the arrow clears the selection.
void LEHandleToolPaletteClick(int16_t v);

// The attribute palettes and popups. Each changes the target: the one
// selected item, else the current attributes (with two or more selected the
// current attributes take the value and every selected item follows).
void LEHandleLinePaletteClick(int16_t v);
void LEHandlePatternPaletteClick(tb::Point where);
// The line and fill selectors: what the patterns and colours act on.
void LEHandleLinePatternClick();
void LEHandleAreaPatternClick();
void LEHandleNoneButtonClick();
void LEHandleForeColorClick();
void LEHandleBackColorClick();
void LEHandleFontMenuClick();
// A result of the font popup (menu in the high word, item in the low).
void LEHandleFontMenu(int32_t result);
void LEHandleInfoFieldMenu();

// The fields LEUpdateItemList copies.
enum LEField : int16_t {
    kLEFieldLineWidth = 0,
    kLEFieldFillForeColor,
    kLEFieldLineForeColor,
    kLEFieldFillBackColor,
    kLEFieldLineBackColor,
    kLEFieldLinePattern,
    kLEFieldFillPattern,
    kLEFieldTextFont,
    kLEFieldTextSize,
    kLEFieldTextStyle,
    kLEFieldTextJustification,
    kLEFieldTextDirection,
    kLEFieldInfoFieldKind,
};
// Copies one field from `state` to every selected item, redraws, and counts
// the template as changed when any item is selected.
void LEUpdateItemList(const LabelTemplateItem& state, int16_t field);
