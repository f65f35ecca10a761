// Lists of label items: every template's items, the editor's as well as the
// preview's and printing's, are doubly linked blocks from the front-most
// (start) to the back-most (end) item.
#pragma once

#include <cstdint>

#include "Sources/Labels/labelTypes.h"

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
