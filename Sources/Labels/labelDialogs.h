// The number fields of the label dialogs (lengths in inches or centimetres
// as decimal text with the locale's separator) and the dialogs of a
// template's size, the printer position, saving a template under a name
// and the number of label copies of disks.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "Sources/Dialogs/dialogs_frame.h"

#include "Sources/Labels/labelTypes.h"
#include "Sources/Windows/windows.h"
#include "Toolbox/Dialogs.h"
#include "Toolbox/Menus.h"

// Single-precision unit factors of the unit change.
constexpr float kInchesToCentimetres = 2.54f;
constexpr float kCentimetresToInches = 0.3937008f;

// The normal text of a non-negative length: three decimals rounded on the
// fourth, up to two trailing zeros dropped ("2.75", "3.0", "0.01").
std::string Float2Str(float value);
// The length a text of digits and at most one separator stands for: three
// decimals, rounded up on a fourth of 5 or more.
float Str2Float(const std::string& text);
// True when the text is a valid length (digits, at most one separator, at
// most three digits before it); a valid text becomes its normal text, an
// empty one "0.0".
bool LCheckForValidFloat(std::string& text);
// True when the text holds digits only; an empty text becomes "0".
bool LCheckForValidInt(std::string& text);

// Beeps and selects the whole text of the item.
void LHandleInvalidEntry(tb::DialogRef dialog, int16_t item);
// The field's length times the factor, written back as its normal text.
void LMultiplyOneField(tb::DialogRef dialog, int16_t item, float factor);
// The field's text as a length; false (and the field beeped and selected)
// when it is not one.
bool LCheckLengthField(tb::DialogRef dialog, int16_t item);
// The unit change of a dialog's inch and centimetre buttons: pressing the
// other unit's button converts every length field and `centimetres`, the
// unit the fields hold. True when the unit changed.
bool LChangeUnits(tb::DialogRef dialog, int16_t inchItem, int16_t cmItem, int16_t pressed, bool& centimetres,
                  const int16_t* fields, size_t count);
// The size display of a dialog: the titled frame, and inside it on grey the
// width and height prompts with their values.
void LDrawSizeDisplay(tb::CGContextRef c, tb::DialogRef dialog, const tb::Rect& rect, const char* titleKey,
                      float width, float height);

// The template size dialog on the caller's copy: true on OK, with the
// lengths, the unit and the outline flag in `dim`.
bool LDoLabelTemplateDimensionsDialog(WindowInfoHeader* record, WindowRef window, LabelTemplateDimensions& dim);
// The printer position dialog: on OK printTweak changes and the
// preferences file is written.
void LDoTweakPositionDialog(WindowInfoHeader* record, WindowRef window);
// The template name dialog: true on OK with the name (Mac Roman, ":" made
// "-") and the old-format flag.
bool DoSaveLabelTemplateAsDialog(WindowInfoHeader* record, WindowRef window, tb::Str31 name, bool version1Allowed,
                                 bool& version1);
// Sets the label copies of the disks selected in the front catalog window
// or report.
void DoDiskLabelCopiesDialog(WindowInfoHeader* record, WindowRef window);

// A name dialog (item 3 the prompt, 4 the name) for a name the menu may
// hold already: such a name is taken only when alert 65's first button
// says so. `more` adds to the dialog's spec. True on OK, with the name
// (Mac Roman, each ":" made "-").
bool LRunNameDialog(WindowInfoHeader* record, WindowRef window, int16_t number, const char* promptKey,
                    const char* replaceKey, tb::MenuRef menu, uint16_t alertFlags, tb::Str31 name,
                    const std::function<void(ModalSpec&)>& more);

// The limit a template's width and total height stay below, and the
// printer offsets' limit, in the unit given (centimetres when true).
bool LTemplateLengthTooLarge(float length, bool centimetres);
bool LPrintOffsetTooLarge(float offset, bool centimetres);
