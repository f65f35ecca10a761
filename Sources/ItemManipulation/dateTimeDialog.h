// The date and time dialog: a date and a time set component by component,
// each clicked and then stepped with its pair of little arrows, in the order
// and with the separators and clock of the international settings.
#pragma once

#include <cstdint>

#include "Sources/Palvek/utilities.h"
#include "Sources/Windows/windows.h"
#include "Toolbox/Dialogs.h"

extern CFGregorianDate adDateRec;
extern int16_t adSelectedDateField;  // 0 none, else the place (1 to 3) of the date component
extern int16_t adSelectedTimeField;  // 0 none, 1 hour, 2 minute, 3 second, 4 AM/PM
extern int16_t adMonthLengths[12];

// The dialog on a date in local seconds since 1904: the new date after OK,
// the one passed in after Cancel.
uint32_t ADDoDateDialog(WindowInfoHeader* info, WindowRef window, uint32_t seconds);

void ADChangeDateProc(tb::DialogRef dialog, int16_t item, void* context, const tb::Rect& rect, void* refCon);
void ADChangeTimeProc(tb::DialogRef dialog, int16_t item, void* context, const tb::Rect& rect, void* refCon);
// Select the component under a point of the dialog; true when one was hit.
bool ADHandleDateClick(tb::DialogRef dialog, tb::Point where);
bool ADHandleTimeClick(tb::DialogRef dialog, tb::Point where);
// The arrows' range is low - 1 .. high + 1, so that a step past either end
// shows as a value to wrap.
void ADSetUpDateArrowControl(tb::DialogRef dialog, int16_t low, int16_t high, int16_t value);
void ADSetUpTimeArrowControl(tb::DialogRef dialog, int16_t low, int16_t high, int16_t value);
// Applies the arrows' value to the selected component and redraws.
void ADAdjustDate(tb::DialogRef dialog);
void ADAdjustTime(tb::DialogRef dialog);
void ADShowDateStuff(tb::DialogRef dialog);
void ADShowTimeStuff(tb::DialogRef dialog);
int16_t ADPStringWidth(const unsigned char* s);
