#include "Sources/LabelEditorWindow/labelEditorClick.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/LabelItems.h"

using namespace qvtest;

namespace {

std::vector<int16_t> Tops(LabelItemHandle start) {
    std::vector<int16_t> tops;
    for (LabelItemHandle h = start; h; h = LItem(h).nextItem) tops.push_back(LItem(h).itemBounds.top);
    return tops;
}

std::vector<int16_t> TopsBackward(LabelItemHandle end) {
    std::vector<int16_t> tops;
    for (LabelItemHandle h = end; h; h = LItem(h).prevItem) tops.insert(tops.begin(), LItem(h).itemBounds.top);
    return tops;
}

}  // namespace

TEST(LabelItemLists, RemovingClearingAndOffsetting) {
    ItemList empty;
    LEClearItemList(&empty.start, &empty.end);
    EXPECT_EQ(empty.start, nullptr);
    EXPECT_EQ(empty.end, nullptr);

    ItemList only;
    only.Add(MakeItem(kLabelText, {1, 0, 5, 5}, "gone"));
    LERemoveItemFromList(only.start, &only.start, &only.end);
    EXPECT_EQ(only.start, nullptr);
    EXPECT_EQ(only.end, nullptr);

    ItemList list;
    LabelItemHandle a = list.Add(MakeItem(kLabelRectangle, {1, 0, 5, 5}));
    LabelItemHandle b = list.Add(MakeItem(kLabelText, {2, 0, 5, 5}, "middle"));
    list.Add(MakeItem(kLabelOval, {3, 0, 5, 5}));
    LEInsertItemAtListStart(LENewItem(MakeItem(kLabelOval, {0, 0, 5, 5})), &list.start, &list.end);
    EXPECT_EQ(Tops(list.start), (std::vector<int16_t>{0, 1, 2, 3}));
    LERemoveItemFromList(b, &list.start, &list.end);
    EXPECT_EQ(Tops(list.start), (std::vector<int16_t>{0, 1, 3}));
    EXPECT_EQ(TopsBackward(list.end), (std::vector<int16_t>{0, 1, 3}));

    // Offsetting from the second item leaves the front-most one where it was.
    LEOffsetItems(10, -20, a);
    EXPECT_EQ(Tops(list.start), (std::vector<int16_t>{0, -19, -17}));
    EXPECT_EQ(LItem(a).itemBounds.left, 10);
    EXPECT_EQ(LItem(a).itemBounds.right, 15);
    EXPECT_EQ(LItem(a).itemBounds.bottom, -15);
    EXPECT_EQ(LItem(list.start).itemBounds.left, 0);

    LEClearItemList(&list.start, &list.end);
    EXPECT_EQ(list.start, nullptr);
    EXPECT_EQ(list.end, nullptr);
}
