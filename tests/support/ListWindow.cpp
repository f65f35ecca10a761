/*
 * Sets up a window record by hand and runs the list code over it. The constructor gives the record
 * its bounds and columns, disks are then added, and Rebuild turns the catalog into cached rows for
 * RowOf to search. AddOpenDisk calls no rebuild itself, so Rebuild has to follow it before RowOf
 * is asked about the new disk.
 */
#include "tests/support/ListWindow.h"

#include "Sources/Drawing/display.h"
#include "Sources/Drawing/sorting.h"
#include "Sources/Palvek/filing_prefs.h"
#include "tests/support/ListLines.h"

namespace qvtest {

ListWindow::ListWindow(int width, int height) {
    gIconSize = 16;
    gFontSize = 9;
    CatalogWindowInfo* c = info();
    c->showStatusBar = 1;
    c->headerTop = 30;
    c->listTop = 46;
    c->windowBounds = {100, 100, int16_t(100 + height), int16_t(100 + width)};
    // Columns are not scrolled.
    c->hScrollBar.minimum = c->hScrollBar.value = 0;
    LayOutColumnFrames(c->columns);
    SetupHeaderPtrs(c);
}

ListWindow::~ListWindow() {
    DisposeList1(info());
    DisposeList2(info());
}

VolumeHandle ListWindow::AddOpenDisk(const DiskSpec& disk) {
    VolumeHandle v = b.AddDisk(disk);
    SetItemFlags(info(), {v, kRootOffset}, kFDExpanded);
    return v;
}

void ListWindow::Rebuild() {
    SetSortingMethod(info(), kFileSortName, kVolumeSortName, true);
    info()->lineCount = uint32_t(LinesForward(info()).size());
    info()->rebuildPane1 = info()->rebuildPane2 = 1;
    SetUpList(info(), nullptr, true, true);
}

int16_t ListWindow::RowOf(VolumeHandle v, const std::string& path) {
    const DataPtr item = FindItem(info(), v, path);
    int16_t n = 1;
    // n moves in step with e, so an item in the third entry gives 3, and 0 stays free to mean that
    // no cached row shows it.
    for (OffscreenEntry* e = info()->pane1RowsHead; e; e = e->next, ++n)
        if (DataEqual(e->spec, item)) return n;
    return 0;
}

}  // namespace qvtest
