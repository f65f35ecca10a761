// The mouse in the label editor's drawing area: choosing, moving and
// resizing items, drawing new ones with the tools, selecting with a box and
// opening a text's dialog with a double-click. A gesture is a click, the
// steps while the button is held (every drag event and every 0.1 s) and the
// release. Points are window coordinates; item bounds template coordinates.
#pragma once

#include <cstdint>

#include "Sources/Labels/labelTypes.h"

// The gesture in progress (with the flags of labelEditorWindow.h).
extern LabelItemHandle leDragItem;
extern uint8_t leDragItemWasSelected;
extern tb::Point leInitialClick, leInitialResizeClick, leLastWhere;
extern uint32_t leLastClickAt;
extern tb::Rect leFirstRect, currentClickRect;
extern uint8_t leConstrainH, leConstrainV;

// The points a second click may lie from the first on each axis and still
// make a double-click.
constexpr int16_t kLEDoubleClickSlop = 5;
// Points the view scrolls per step of a gesture beyond the drawing area.
constexpr int16_t kLEAutoscrollStep = 14;

void LEHandleDrawAreaClick(tb::Point where, bool shift);
void LEHandleDrawAreaMouseStillDown();
void LEHandleDrawAreaMouseUp();
// The current move carries the whole selection.
void LESetUpMultipleDrag(tb::Point where);
// The bounds of a line from `anchor` toward `mouse`: free, or with `constrain`
// (and always for the horizontal/vertical kind) horizontal or vertical; the
// free line kind with `constrain` also at 45 degrees.
void LESetUpLine(int16_t kind, tb::Point mouse, tb::Point anchor, tb::Rect* r, bool constrain);
// Grows r by half the item's line width on every side (lines: moves it up and
// left by that much).
void LESetUpDrawingRect(tb::Rect* r, const LabelTemplateItem& item);
// True while a selection box is drawn, with the box.
bool LEIsSelectingWithBox(tb::Rect* r);
// Ends the gesture in progress as a release would (the release may never
// come: the pointer grab was lost or the window lost the focus).
void LEEndGestureWithoutRelease();
