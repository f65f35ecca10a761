// Label item lists: making, linking, unlinking and moving items.
#include "Sources/LabelEditorWindow/labelEditorClick.h"

#include <new>

#include "Sources/Dialogs/dialogs.h"
#include "Sources/LabelEditorWindow/labelEditorDraw.h"
#include "Sources/LabelEditorWindow/labelEditorWindow.h"
#include "Sources/Labels/labelDrawing.h"
#include "Sources/Palvek/dataMem.h"
#include "Toolbox/Menus.h"
#include "Toolbox/Windows.h"

// Keeps label items as a doubly linked list of handles, with the front item at the start and the
// back one at the end, and tests what a click touches. The list routines that take `start` and
// `end` work on whichever list they are given; the others work on the edited template through
// leItemListStart and leItemListEnd. The selection is held in each item's itemSelected flag, in
// leSelectionCount and in leSelectedItem, and these have to change together. Changes to the
// template's items end in TemplateChanged, which marks it as unsaved.
LabelItemHandle LENewItem(const LabelTemplateItem& item) {
    LabelItemHandle h = tb::NewHandleClear(sizeof(LabelTemplateItem));
    if (!h) return nullptr;
    LabelTemplateItem* copy = new (h->bytes) LabelTemplateItem(item);
    copy->prevItem = copy->nextItem = nullptr;
    return h;
}

// The item must not be null or still linked elsewhere, since its old links are overwritten. In an
// empty list it becomes the start as well as the end.
void LEAppendItemToList(LabelItemHandle item, LabelItemHandle* start, LabelItemHandle* end) {
    LItem(item).prevItem = *end;
    LItem(item).nextItem = nullptr;
    if (*end) LItem(*end).nextItem = item;
    else *start = item;
    *end = item;
}

// Mirrors the append: the old first item is linked back to the new one, and in an empty list the
// new item is also the end.
void LEInsertItemAtListStart(LabelItemHandle item, LabelItemHandle* start, LabelItemHandle* end) {
    LItem(item).prevItem = nullptr;
    LItem(item).nextItem = *start;
    if (*start) LItem(*start).prevItem = item;
    else *end = item;
    *start = item;
}

// Unlinks the item and frees it together with its itemData, so a caller walking the list must
// fetch nextItem beforehand. The start and end move only if they name this item. The selection
// count is not touched: a selected item of the template has to be deselected first.
void LERemoveItemFromList(LabelItemHandle item, LabelItemHandle* start, LabelItemHandle* end) {
    if (!item) return;
    LabelTemplateItem& i = LItem(item);
    if (i.prevItem) LItem(i.prevItem).nextItem = i.nextItem;
    else if (*start == item) *start = i.nextItem;
    if (i.nextItem) LItem(i.nextItem).prevItem = i.prevItem;
    else if (*end == item) *end = i.prevItem;
    tb::DisposeHandle(i.itemData);
    tb::DisposeHandle(item);
}

// Each removal moves *start on to the following item, so the loop runs until the list is empty.
// The selection globals are left to the caller.
void LEClearItemList(LabelItemHandle* start, LabelItemHandle* end) {
    while (*start) LERemoveItemFromList(*start, start, end);
    *end = nullptr;
}

// Moves `first` and everything behind it, so passing the list's start moves the whole label.
// Negating both distances undoes the move.
void LEOffsetItems(int16_t dh, int16_t dv, LabelItemHandle first) {
    for (LabelItemHandle h = first; h; h = LItem(h).nextItem) {
        tb::Rect& r = LItem(h).itemBounds;
        r.left = int16_t(r.left + dh);
        r.right = int16_t(r.right + dh);
        r.top = int16_t(r.top + dv);
        r.bottom = int16_t(r.bottom + dv);
    }
}

// ---------------------------------------------------------------------------
// The edited template: its list, its selection and what lies under a point.

namespace {

constexpr int16_t kOutOfMemoryAlert = 19;

void TemplateChanged() {
    leTemplateHasBeenSaved = 0;
    LECheckControls();
}

// Swaps an item with the one behind it (`next` of `item`).
void SwapWithNext(LabelItemHandle item) {
    LabelItemHandle next = LItem(item).nextItem;
    if (!next) return;
    // Both outer neighbours are read before a link changes. In A B C D, swapping B takes A as
    // `prev` and D as `after` and gives A C B D; a missing neighbour means that the list's start
    // or end has to move instead.
    LabelItemHandle prev = LItem(item).prevItem, after = LItem(next).nextItem;
    if (prev) LItem(prev).nextItem = next;
    else leItemListStart = next;
    if (after) LItem(after).prevItem = item;
    else leItemListEnd = item;
    LItem(next).prevItem = prev;
    LItem(next).nextItem = item;
    LItem(item).prevItem = next;
    LItem(item).nextItem = after;
}

LabelItemHandle FirstSelected() {
    for (LabelItemHandle h = leItemListStart; h; h = LItem(h).nextItem)
        if (LItem(h).itemSelected) return h;
    return nullptr;
}

}  // namespace

LabelItemHandle LEAddItemToList(const LabelTemplateItem& item) {
    ReallocateBuffer();
    LabelItemHandle h = LENewItem(item);
    ReallocateBuffer();
    if (!h) {
        ShowNoMoreRAMBox(kOutOfMemoryAlert);
        return nullptr;
    }
    // The item copied from may have been selected. The flag is cleared because leSelectionCount
    // does not include the new item.
    LItem(h).itemSelected = 0;
    LEInsertItemAtListStart(h, &leItemListStart, &leItemListEnd);
    TemplateChanged();
    return h;
}

void LEMoveItemToFrontOfList(LabelItemHandle item) {
    if (!item || item == leItemListStart) return;
    LabelTemplateItem& x = LItem(item);
    // An item that is not the start has one before it, so prevItem needs no test here. The item is
    // unlinked but not freed, then inserted again, and its handle stays valid.
    LItem(x.prevItem).nextItem = x.nextItem;
    if (x.nextItem) LItem(x.nextItem).prevItem = x.prevItem;
    else leItemListEnd = x.prevItem;
    LEInsertItemAtListStart(item, &leItemListStart, &leItemListEnd);
    TemplateChanged();
}

void LEMoveItemToBackOfList(LabelItemHandle item) {
    if (!item || item == leItemListEnd) return;
    LabelTemplateItem& x = LItem(item);
    // An item that is not the end has one behind it, so nextItem is used untested.
    LItem(x.nextItem).prevItem = x.prevItem;
    if (x.prevItem) LItem(x.prevItem).nextItem = x.nextItem;
    else leItemListStart = x.nextItem;
    LEAppendItemToList(item, &leItemListStart, &leItemListEnd);
    TemplateChanged();
}

void LEMoveItemBackInList(LabelItemHandle item) {
    if (!item || !LItem(item).nextItem) return;
    SwapWithNext(item);
    TemplateChanged();
}

void LEMoveItemForwardInList(LabelItemHandle item) {
    if (!item || !LItem(item).prevItem) return;
    // Moving forward is the same swap seen from the item in front, which is why that one is
    // passed.
    SwapWithNext(LItem(item).prevItem);
    TemplateChanged();
}

void LEUpdateItem() {
    LEDrawRefreshWindowContent();
    TemplateChanged();
}

void LESelectItem(LabelItemHandle item, bool redraw) {
    if (!item || LItem(item).itemSelected) return;
    ++leSelectionCount;
    // The first item selected hands the palettes over from the current attributes to its own.
    // leSelectedItem keeps naming that item when more are added, so it stands for the whole
    // selection only while the count is 1.
    if (leSelectionCount == 1) {
        leSelectedItem = item;
        LECheckMenuItems(leCurrentState, LItem(item));
    } else if (leSelectionCount == 2 && leSelectedItem) {
        // Two or more: the palettes show the current attributes again.
        LECheckMenuItems(LItem(leSelectedItem), leCurrentState);
    }
    LItem(item).itemSelected = 1;
    if (redraw) LEDrawRefreshWindowContent();
}

void LEDeselectItem(LabelItemHandle item, bool redraw) {
    if (!item || !LItem(item).itemSelected) return;
    --leSelectionCount;
    LItem(item).itemSelected = 0;
    if (leSelectionCount == 1) {
        // The flag was cleared above, so the search finds the item that remains: with A and B
        // selected, deselecting A leaves a count of 1 and makes B the selected item.
        leSelectedItem = FirstSelected();
        if (leSelectedItem) LECheckMenuItems(leCurrentState, LItem(leSelectedItem));
    } else if (leSelectionCount == 0) {
        if (leSelectedItem) LECheckMenuItems(LItem(leSelectedItem), leCurrentState);
        leSelectedItem = nullptr;
    }
    if (redraw) LEDrawRefreshWindowContent();
}

void LEClearSelectionList() {
    // Only a single selection has its own attributes in the palettes. With two or more,
    // LESelectItem has already put the current ones back.
    if (leSelectionCount == 1 && leSelectedItem) LECheckMenuItems(LItem(leSelectedItem), leCurrentState);
    leSelectionCount = 0;
    for (LabelItemHandle h = leItemListStart; h; h = LItem(h).nextItem) LItem(h).itemSelected = 0;
    leSelectedItem = nullptr;
    LEDrawRefreshWindowContent();
}

void LEDoSelectAll() {
    // One drawing for the whole list, however long.
    for (LabelItemHandle h = leItemListStart; h; h = LItem(h).nextItem) LESelectItem(h, false);
    LEDrawRefreshWindowContent();
}

void LEDeleteSelection() {
    for (LabelItemHandle h = leItemListStart; h;) {
        // Fetched before the removal frees the item that holds the link.
        LabelItemHandle next = LItem(h).nextItem;
        if (LItem(h).itemSelected) {
            // Deselecting comes first, because it may still read the item's attributes to restore
            // the palettes and it keeps the count right. After the last selected item the count is
            // 0 and leSelectedItem is null.
            LEDeselectItem(h, false);
            LERemoveItemFromList(h, &leItemListStart, &leItemListEnd);
        }
        h = next;
    }
    TemplateChanged();
    LEDrawRefreshWindowContent();
}

void LENudgeSelections(int16_t direction, bool large) {
    if (leSelectionCount == 0) return;
    const int16_t step = large ? 5 : 1;
    // Directions 0 to 3 are left, right, up and down. Direction 2 with `large` gives dh 0 and dv
    // -5.
    const int16_t dh = direction == 0 ? int16_t(-step) : direction == 1 ? step : 0;
    const int16_t dv = direction == 2 ? int16_t(-step) : direction == 3 ? step : 0;
    for (LabelItemHandle h = leItemListStart; h; h = LItem(h).nextItem) {
        if (!LItem(h).itemSelected) continue;
        tb::Rect& b = LItem(h).itemBounds;
        b = {int16_t(b.top + dv), int16_t(b.left + dh), int16_t(b.bottom + dv), int16_t(b.right + dh)};
    }
    LEDrawRefreshWindowContent();
    TemplateChanged();
}

void LEArrangementMenuState(bool enabled[4]) {
    const bool one = leSelectionCount == 1 && leSelectedItem;
    // The first two commands move an item back and need one behind it; the other two move it
    // forward and need one before it. The front item of three therefore gets only the first two,
    // the middle one all four.
    const bool behind = one && LItem(leSelectedItem).nextItem;
    const bool before = one && LItem(leSelectedItem).prevItem;
    enabled[0] = enabled[1] = behind;
    enabled[2] = enabled[3] = before;
}

void LEHandleArrangementMenuClick() {
    LEDrawArrangementMenu(true);
    tb::MenuRef menu = leArrangementMenu ? leArrangementMenu : tb::GetMenuHandle(kLEArrangementMenuID);
    int16_t chosen = 0;
    if (menu) {
        bool enabled[4];
        LEArrangementMenuState(enabled);
        for (uint16_t i = 1; i <= 4; ++i) {
            if (enabled[i - 1]) tb::EnableMenuItem(menu, i);
            else tb::DisableMenuItem(menu, i);
        }
        tb::Point corner{leArrangementMenuRect.bottom, leArrangementMenuRect.right};
        tb::LocalToGlobal(leWindow, corner);
        // The low 16 bits hold the item number, and 0 means that nothing was chosen.
        // LEHandleArrangementMenu moves nothing for 0 and just redraws.
        chosen = int16_t(tb::PopUpMenuSelect(menu, corner.v, corner.h) & 0xFFFF);
    }
    LEDrawArrangementMenu(false);
    LEHandleArrangementMenu(chosen);
}

void LEHandleArrangementMenu(int16_t item) {
    if (leSelectedItem) {
        switch (item) {
            case 1: LEMoveItemToBackOfList(leSelectedItem); break;
            case 2: LEMoveItemBackInList(leSelectedItem); break;
            case 3: LEMoveItemForwardInList(leSelectedItem); break;
            case 4: LEMoveItemToFrontOfList(leSelectedItem); break;
            default: break;
        }
    }
    LEDrawRefreshWindowContent();
}

bool LEPointInItem(CGrafPtr port, tb::Point where, LabelItemHandle item) {
    if (!item) return false;
    LabelTemplateItem probe = LItem(item);
    // Works on a copy, so thin lines are easier to hit without changing how they are drawn. The
    // click becomes a square 2 pixels wide around the point: 50 across covers 49 to 51.
    if (probe.lineWidth < 3) probe.lineWidth = 3;
    const tb::Rect r{int16_t(where.v - 1), int16_t(where.h - 1), int16_t(where.v + 1), int16_t(where.h + 1)};
    return LEHitTestItemWithCGRect(port, probe, UCGRectOf(r));
}

bool LEHitTestItemWithCGRect(CGrafPtr port, const LabelTemplateItem& item, const tb::CGRect& r) {
    const bool shape = item.itemKind == kLabelRectangle || item.itemKind == kLabelRoundRect ||
                       item.itemKind == kLabelOval;
    // A rectangle, rounded rectangle or oval without a fill is hit on its outline only, so a click
    // inside it can reach an item behind. Other kinds count as filled.
    const bool filled = !(shape && item.fillPattern == 0);
    tb::CGMutablePathRef path = LDPathForItem(port, item);
    if (!path) return false;
    const bool hit = UCGRectHitsPath(r, path, float(item.lineWidth), filled);
    tb::CGPathRelease(path);
    return hit;
}

tb::Rect LEGetSelectionHandleRect(int16_t h, int16_t v) {
    // A square 6 pixels wide centred on the point: h 40 and v 10 give left 37, right 43, top 7 and
    // bottom 13.
    return tb::Rect{int16_t(v - 3), int16_t(h - 3), int16_t(v + 3), int16_t(h + 3)};
}

void LEAddSelectionHandleToPath(CGrafPtr, int16_t h, int16_t v, tb::CGMutablePathRef path) {
    tb::CGPathAddRect(path, nullptr, UCGRectOf(LEGetSelectionHandleRect(h, v)));
}

bool LECheckForHandleClick(CGrafPtr port, LabelItemHandle item, tb::Point where, bool convert) {
    if (!item) return false;
    const tb::Point offset = LETemplateToWindowOffset();
    // Shifts the whole list into window coordinates for the length of the test. The references
    // below then see the shifted bounds, and the list must be shifted back before returning.
    if (convert) LEOffsetItems(offset.h, offset.v, leItemListStart);
    const LabelTemplateItem& x = LItem(item);
    const tb::Rect& b = x.itemBounds;
    tb::CGMutablePathRef path = tb::CGPathCreateMutable();
    LEAddSelectionHandleToPath(port, b.left, b.top, path);
    // Lines have handles only at their two ends; other kinds have one at each corner.
    if (x.itemKind == kLabelLine || x.itemKind == kLabelHVLine) {
        LEAddSelectionHandleToPath(port, b.right, b.bottom, path);
    } else {
        LEAddSelectionHandleToPath(port, b.right, b.top, path);
        LEAddSelectionHandleToPath(port, b.left, b.bottom, path);
        LEAddSelectionHandleToPath(port, b.right, b.bottom, path);
    }
    const bool hit = tb::CGPathContainsPoint(path, nullptr, tb::CGPoint{double(where.h), double(where.v)}, true);
    tb::CGPathRelease(path);
    if (convert) LEOffsetItems(int16_t(-offset.h), int16_t(-offset.v), leItemListStart);
    return hit;
}
