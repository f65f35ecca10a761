// Selection benchmark on a catalog of about 10,000 and one of about
// 1,000,000 lines with every folder open: Select All, a re-sort that
// renumbers and reorders the whole selection, closing a folder that holds
// half the selection, and a Shift range over half the list. Each entry is
// found through the window's index and a range links each entry next to the
// one before, so every figure grows with the number of lines, not its square.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Sources/Drawing/display.h"
#include "Sources/Drawing/sorting.h"
#include "Sources/Interface/keyboard.h"
#include "Sources/Interface/selection.h"
#include "Sources/Searching/searching_window.h"
#include "Sources/Windows/windows.h"
#include "tests/support/BigCatalog.h"

using namespace qvtest;
using Clock = std::chrono::steady_clock;

static double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// Stops the run when a step did not do what it is timed for.
static void Expect(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "selection_bench: %s\n", what);
    std::exit(1);
}

static bool ListAscending(const CatalogWindowInfo* c) {
    for (const SelectionEntry* e = c->selectionHead; e && e->next; e = e->next)
        if (e->next->line < e->line || e->next->prev != e) return false;
    return true;
}

static void ShowList(CatalogWindowInfo* c) {
    c->windowBounds = {0, 0, 800, 1000};
    c->rebuildPane1 = c->rebuildPane2 = 1;
    SetUpList(c, nullptr, true, true);
}

struct Figures {
    double selectAll = 1e9, resort = 1e9, sortOnly = 1e9, renumber = 1e9, reorder = 1e9, close = 1e9, range = 1e9;
};

// Each figure is the best of a few runs, so that other work on the machine weighs less.
constexpr int kRuns = 3;

static void Keep(double& best, double seconds) { best = std::min(best, seconds); }

// Select All, the re-sort and the Shift range on the random catalog.
static void MeasureListed(int disks, int itemsPerDisk, Figures& f) {
    CatalogBuilder builder;
    CatalogWindowInfo* c = BuildOpenListedCatalog(builder, disks, itemsPerDisk);
    const uint32_t lines = c->lineCount;
    const int32_t half = int32_t(lines / 2);
    ShowList(c);
    for (int run = 0; run < kRuns; ++run) {
        ClearSelectionList(c, nullptr, false);
        auto t = Clock::now();
        DoSelectAll(c, nullptr);
        Keep(f.selectAll, Seconds(t));
        Expect(c->selectionEntries == lines, "Select All left lines out");

        // By size, then back by name: every line moves.
        t = Clock::now();
        SetSortingMethod(c, run % 2 ? kFileSortName : kFileSortSize, run % 2 ? kVolumeSortName : kVolumeSortSize, true);
        const double sorted = Seconds(t);
        CMarkWindowAsNeedingReorderSelections(c);
        auto t2 = Clock::now();
        SetUpList(c, nullptr, true, true);
        const double renumbered = Seconds(t2);
        t2 = Clock::now();
        ReorderSelectionList(c);
        c->needsSelectionReorder = 0;
        Keep(f.reorder, Seconds(t2));
        Keep(f.resort, Seconds(t));
        Keep(f.sortOnly, sorted);
        Keep(f.renumber, renumbered);
        Expect(ListAscending(c) && c->selectionHead->line == 0 && c->selectionTail->line == int32_t(lines) - 1,
               "the re-sort left the selection out of order");

        ClearSelectionList(c, nullptr, false);
        DataPtr spec;
        FileDirInfo record;
        GetFirstEntry(c, spec, record);
        AddASelection(c, nullptr, spec, record, 0, false, 0, false);
        for (int32_t l = 0; l < half; ++l) GetNextEntry(c, spec, true, spec, record);
        t = Clock::now();
        ExtendSelectionTo(c, nullptr, spec, record, half - c->pane1TopLine);
        Keep(f.range, Seconds(t));
        Expect(c->selectionEntries == uint32_t(half) + 1 && ListAscending(c), "the Shift range is not whole");
    }
    ClearSelectionList(c, nullptr, false);
    DisposeList1(c);
    DisposeList2(c);
    std::printf("%8u lines: Select All %.4f s, re-sort %.4f s (sorting %.4f, renumbering %.4f, reordering %.4f), "
                "Shift range over %d lines %.4f s\n",
                lines, f.selectAll, f.resort, f.sortOnly, f.renumber, f.reorder, half, f.range);
}

// Closing the first of two open folders that hold the lines between them,
// everything selected.
static void MeasureClose(int items, Figures& f) {
    std::vector<ItemSpec> a, b;
    for (int k = 0; k < items / 2; ++k) {
        a.push_back(File("a " + std::to_string(k), uint64_t(k)));
        b.push_back(File("b " + std::to_string(k), uint64_t(k)));
    }
    CatalogBuilder builder;
    DiskSpec disk;
    disk.name = "Disk";
    disk.items = {Folder("A", std::move(a)), Folder("B", std::move(b))};
    VolumeHandle v = builder.AddDisk(disk);
    CatalogWindowInfo* c = builder.info();
    OpenEveryContainer(c);
    SetSortingMethod(c, kFileSortName, kVolumeSortName, true);
    const uint32_t lines = uint32_t(3 + 2 * (items / 2));
    c->headerTop = 30;
    c->listTop = 46;
    const DataPtr folder = FindItem(c, v, "A");
    for (int run = 0; run < kRuns; ++run) {
        ClearSelectionList(c, nullptr, false);
        FileDirInfo record;
        GetFileData(folder, record, c->scratchRefNum);
        if (!(record.flags & kFDExpanded)) {
            record.flags |= kFDExpanded;
            PutFileData(folder, record, c->scratchRefNum);
            SWOpenHierarchy(c, folder, record);
        }
        c->lineCount = lines;
        ShowList(c);
        DoSelectAll(c, nullptr);
        Expect(c->selectionEntries == lines, "Select All left lines out");

        auto t = Clock::now();
        SWCloseHierarchy(c, nullptr, folder);
        AdjustSelections(c, 1 - c->pane1TopLine, lines, c->lineCount);
        Keep(f.close, Seconds(t));
        Expect(c->selectionEntries == uint32_t(3 + items / 2) && c->selectionTail->line == int32_t(c->lineCount) - 1,
               "closing the folder kept its items selected");
        GetFileData(folder, record, c->scratchRefNum);
        record.flags &= uint16_t(~kFDExpanded);
        PutFileData(folder, record, c->scratchRefNum);
    }
    ClearSelectionList(c, nullptr, false);
    DisposeList1(c);
    DisposeList2(c);
    std::printf("%8d items: closing a folder of %d selected items %.4f s\n", items, items / 2, f.close);
}

int main() {
    // 100k between the two shows how much of the ratio is the small
    // catalog's fitting in the processor's caches.
    Figures small, middle, big;
    MeasureListed(1, 10000, small);
    MeasureClose(10000, small);
    MeasureListed(1, 100000, middle);
    MeasureClose(100000, middle);
    MeasureListed(10, 100000, big);
    MeasureClose(1000000, big);
    std::printf("1M / 10k: Select All %.0f, re-sort %.0f, close %.0f, Shift range %.0f (goal < 150 each); "
                "1M / 100k: %.1f, %.1f, %.1f, %.1f; at 1M: %.3f, %.3f, %.3f, %.3f s (goal < 1 s each)\n",
                big.selectAll / small.selectAll, big.resort / small.resort, big.close / small.close,
                big.range / small.range, big.selectAll / middle.selectAll, big.resort / middle.resort,
                big.close / middle.close, big.range / middle.range, big.selectAll, big.resort, big.close, big.range);
    return 0;
}
