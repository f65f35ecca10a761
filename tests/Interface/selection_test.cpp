#include "Sources/Interface/selection.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Sources/Windows/windows.h"

namespace {
std::vector<int32_t> Lines(const CatalogWindowInfo& info) {
    std::vector<int32_t> lines;
    for (const SelectionEntry* e = info.selectionHead; e; e = e->next) {
        lines.push_back(e->line);
        if (e->next) {
            EXPECT_EQ(e->next->prev, e);
        }
    }
    return lines;
}
}  // namespace

TEST(SelectionList, InsertsKeepLinesAscendingAndReorderPutsRenumberedEntriesRight) {
    CatalogWindowInfo info;
    std::vector<std::unique_ptr<SelectionEntry>> entries;
    for (int32_t line : {5, 9, 2, 7, 1, 12}) {
        entries.push_back(std::make_unique<SelectionEntry>());
        entries.back()->line = line;
        entries.back()->spec.offset = uint32_t(220 + 84 * line);
        InsertSelectionIntoList(&info, entries.back().get());
    }
    EXPECT_EQ(Lines(info), (std::vector<int32_t>{1, 2, 5, 7, 9, 12}));
    EXPECT_EQ(info.selectionHead->line, 1);
    EXPECT_EQ(info.selectionTail->line, 12);
    EXPECT_EQ(CountSelections(&info), 6);

    // Renumbering leaves the order alone until the list is reordered.
    ResortASelection(&info, {nullptr, uint32_t(220 + 84 * 12)}, 0);
    ResortASelection(&info, {nullptr, uint32_t(220 + 84 * 1)}, 30);
    EXPECT_EQ(Lines(info), (std::vector<int32_t>{30, 2, 5, 7, 9, 0}));
    ReorderSelectionList(&info);
    EXPECT_EQ(Lines(info), (std::vector<int32_t>{0, 2, 5, 7, 9, 30}));
    EXPECT_EQ(info.selectionTail->next, nullptr);
    EXPECT_EQ(info.selectionHead->prev, nullptr);
}

TEST(SelectionList, ReorderIsStableForEqualLines) {
    CatalogWindowInfo info;
    std::vector<std::unique_ptr<SelectionEntry>> entries;
    for (int32_t line : {4, 1, 4, 0}) {
        entries.push_back(std::make_unique<SelectionEntry>());
        entries.back()->line = line;
        InsertSelectionIntoList(&info, entries.back().get());
    }
    // Stale lines: both entries of line 4 become 2, in their list order.
    SelectionEntry* first4 = info.selectionTail->prev;
    SelectionEntry* second4 = info.selectionTail;
    first4->line = second4->line = 2;
    info.selectionHead->line = 9;
    ReorderSelectionList(&info);
    EXPECT_EQ(Lines(info), (std::vector<int32_t>{1, 2, 2, 9}));
    EXPECT_EQ(info.selectionHead->next, first4);
    EXPECT_EQ(info.selectionTail->prev, second4);
}
