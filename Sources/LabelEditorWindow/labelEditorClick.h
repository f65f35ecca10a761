// Lists of label items: every template's items, the editor's as well as the
// preview's and printing's, are doubly linked blocks from the front-most
// (start) to the back-most (end) item.
#pragma once

#include <cstdint>

#include "Sources/Labels/labelTypes.h"
#include "Sources/Palvek/utilities_draw.h"
#include "Toolbox/Drawing.h"

// A new item block holding `item` unlinked (its data block is taken over);
// none when memory gives no room.
LabelItemHandle LENewItem(const LabelTemplateItem& item);
// Links the item at the end (back) of the list, or at its start (front).
void LEAppendItemToList(LabelItemHandle item, LabelItemHandle* start, LabelItemHandle* end);
void LEInsertItemAtListStart(LabelItemHandle item, LabelItemHandle* start, LabelItemHandle* end);
// Unlinks the item from the list and disposes it with its data.
void LERemoveItemFromList(LabelItemHandle item, LabelItemHandle* start, LabelItemHandle* end);
// Removes every item of the list.
void LEClearItemList(LabelItemHandle* start, LabelItemHandle* end);
// Adds dh and dv to the bounds of `first` and of every item behind it.
void LEOffsetItems(int16_t dh, int16_t dv, LabelItemHandle first);

// ---- The edited template's items ----

// A new item at the front of the template, unselected; the template counts
// as changed. None (after the out-of-memory alert) when memory is short.
LabelItemHandle LEAddItemToList(const LabelTemplateItem& item);
// The arrangement popup's reorderings; each counts as a change.
void LEMoveItemToFrontOfList(LabelItemHandle item);
void LEMoveItemForwardInList(LabelItemHandle item);
void LEMoveItemToBackOfList(LabelItemHandle item);
void LEMoveItemBackInList(LabelItemHandle item);
// Redraws the content and counts the template as changed.
void LEUpdateItem();

// ---- The selection ----
void LESelectItem(LabelItemHandle item, bool redraw);
void LEDeselectItem(LabelItemHandle item, bool redraw);
void LEClearSelectionList();
void LEDoSelectAll();
// Removes every selected item; the template counts as changed even when
// nothing was selected.
void LEDeleteSelection();
// Moves the selected items 1 point (5 with `large`): direction 0 left,
// 1 right, 2 up, 3 down. Nothing without a selection.
void LENudgeSelections(int16_t direction, bool large);
// The arrangement popup under a click, and the reordering it chose.
void LEHandleArrangementMenuClick();
void LEHandleArrangementMenu(int16_t item);
// Which entries of the arrangement popup apply: none unless one item is
// selected; to the back (1, 2) with an item behind it, to the front (3, 4)
// with one in front.
void LEArrangementMenuState(bool enabled[4]);

// ---- Hit tests, in window coordinates ----
// The item is under the point (a hairline reached as if 3 points wide).
bool LEPointInItem(CGrafPtr port, tb::Point where, LabelItemHandle item);
// The item touches the rectangle; an unfilled rectangle, rounded rectangle
// or oval only by its outline.
bool LEHitTestItemWithCGRect(CGrafPtr port, const LabelTemplateItem& item, const tb::CGRect& r);
// The point lies in one of the item's handle squares, counted by the
// even-odd rule (where two squares of a small item overlap, neither
// counts). `convert`: the items are in template coordinates and are moved
// into the window's for the test.
bool LECheckForHandleClick(CGrafPtr port, LabelItemHandle item, tb::Point where, bool convert);
void LEAddSelectionHandleToPath(CGrafPtr port, int16_t h, int16_t v, tb::CGMutablePathRef path);
tb::Rect LEGetSelectionHandleRect(int16_t h, int16_t v);
