// The long scroll bar: a 32-bit value, view size and range kept beside a
// 16-bit scroll bar control and mapped onto it, scaled past +-30,000. List
// code reads and writes the 32-bit values only through these accessors;
// every one accepts null (getters then give 0, setters do nothing).
#pragma once

#include <cstdint>

#include "Toolbox/Controls.h"
#include "Toolbox/MacTypes.h"

struct LongScrollBar;
struct CatalogWindowInfo;

constexpr double kUMaximumScrollBarMagnitude = 30000.0;

// Makes the scroll bar control in w (live tracking through `action` when
// given) for the record `sb`, which becomes the control's reference, and
// sets value and range with view size 0. On failure nothing is left made.
tb::OSErr UNewLongScrollBar(LongScrollBar* sb, tb::WindowRef w, const tb::Rect* bounds, int32_t value,
                            int32_t minimum, int32_t maximum, tb::ControlActionProcPtr action);
void UDisposeLongScrollBar(LongScrollBar* sb);
tb::ControlRef UGetLongScrollBarControlH(const LongScrollBar* sb);
// The record a scroll bar control belongs to (its reference), or null.
LongScrollBar* UGetLongScrollBarOfControl(tb::ControlRef control);

int32_t UGetLongScrollBarValue(const LongScrollBar* sb);
int32_t UGetLongScrollBarMinimum(const LongScrollBar* sb);
int32_t UGetLongScrollBarMaximum(const LongScrollBar* sb);
int32_t UGetLongScrollBarView(const LongScrollBar* sb);
// Each stores its field, then updates the control.
void USetLongScrollBarValue(LongScrollBar* sb, int32_t v);
void USetLongScrollBarMinimum(LongScrollBar* sb, int32_t v);
void USetLongScrollBarMaximum(LongScrollBar* sb, int32_t v);
void USetLongScrollBarView(LongScrollBar* sb, int32_t v);

// Clamps the record (minimum <= value <= maximum) and writes it into the
// control, setting only what changed.
void UUpdateLongScrollBar(LongScrollBar* sb);
// Reads the control's value back after the user moved the thumb.
void UUpdateVirtualLongScrollBar(LongScrollBar* sb);

// The horizontal range of a catalog window from the right edge of its last
// shown column.
void ResetHorizontalScroll(CatalogWindowInfo* cInfo, tb::WindowRef w);
