// Label item lists: making, linking, unlinking and moving items.
#include "Sources/LabelEditorWindow/labelEditorClick.h"

#include <new>

LabelItemHandle LENewItem(const LabelTemplateItem& item) {
    LabelItemHandle h = tb::NewHandleClear(sizeof(LabelTemplateItem));
    if (!h) return nullptr;
    LabelTemplateItem* copy = new (h->bytes) LabelTemplateItem(item);
    copy->prevItem = copy->nextItem = nullptr;
    return h;
}

void LEAppendItemToList(LabelItemHandle item, LabelItemHandle* start, LabelItemHandle* end) {
    LItem(item).prevItem = *end;
    LItem(item).nextItem = nullptr;
    if (*end) LItem(*end).nextItem = item;
    else *start = item;
    *end = item;
}

void LEInsertItemAtListStart(LabelItemHandle item, LabelItemHandle* start, LabelItemHandle* end) {
    LItem(item).prevItem = nullptr;
    LItem(item).nextItem = *start;
    if (*start) LItem(*start).prevItem = item;
    else *end = item;
    *start = item;
}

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

void LEClearItemList(LabelItemHandle* start, LabelItemHandle* end) {
    while (*start) LERemoveItemFromList(*start, start, end);
    *end = nullptr;
}

void LEOffsetItems(int16_t dh, int16_t dv, LabelItemHandle first) {
    for (LabelItemHandle h = first; h; h = LItem(h).nextItem) {
        tb::Rect& r = LItem(h).itemBounds;
        r.left = int16_t(r.left + dh);
        r.right = int16_t(r.right + dh);
        r.top = int16_t(r.top + dv);
        r.bottom = int16_t(r.bottom + dv);
    }
}
