/*
 * Opens real report windows over a built catalog and gives tests the means to read and click them.
 * A test opens a catalog with OpenDisks, picks items or disks from it, and hands them to
 * OpenSearchReport or OpenLabelReport. The window that comes back is what the row, point, resize
 * and total helpers work on. The openers let the run loop go idle before they answer, so that
 * pending window work is done by then.
 */
#include "tests/support/ReportWindow.h"

#include "Sources/Drawing/drawData.h"
#include "Sources/Palvek/filing_prefs.h"
#include "Sources/Palvek/menus.h"
#include "Sources/Palvek/palvek.h"
#include "Sources/Palvek/utilities_draw.h"
#include "Sources/Reports/reportDrawing.h"
#include "Sources/Reports/reportLayout.h"
#include "Sources/Reports/reportSelection.h"
#include "Sources/Reports/reportWindowControls.h"
#include "Sources/Searching/searching.h"
#include "Toolbox/Menus.h"
#include "Toolbox/Windows.h"

namespace qvtest {

void ReportWindowTest::SetUp() {
    AppWindowsTest::SetUp();
    savedPrefs_ = gPrefFlags;
    savedFontSize_ = gFontSize;
    // These defaults are set anew for each test, so a sort order or column choice that an earlier
    // test left behind cannot change the rows.
    defaultReportSortType = 1;
    defaultReportSortReverse = 0;
    defaultReportShowSecond = 0;
}

void ReportWindowTest::TearDown() {
    gPrefFlags = savedPrefs_;
    gFontSize = savedFontSize_;
    AppWindowsTest::TearDown();
}

WindowRef ReportWindowTest::OpenDisks(const std::vector<DiskSpec>& disks, const std::string& name) {
    CatalogBuilder b;
    for (const DiskSpec& d : disks) b.AddDisk(d);
    return OpenBuiltCatalog(b, dir / name);
}

std::vector<DataPtr> AllItems(CatalogWindowInfo* c, bool withRoots) {
    std::vector<DataPtr> items;
    for (VolumeHandle v = c->volumeListHead; v; v = v->nextVolume) {
        const uint32_t n = VolumeRecordCount(v);
        // Record 0 of a volume is its root, so starting at 1 leaves the disk itself out. Record k
        // lies at kRootOffset + k * kRecordSize.
        for (uint32_t k = withRoots ? 0 : 1; k < n; ++k) items.push_back(DataPtr{v, kRootOffset + k * kRecordSize});
    }
    return items;
}

WindowRef ReportWindowTest::OpenSearchReport(WindowRef catalog, const std::vector<DataPtr>& items) {
    CatalogWindowInfo* c = Catalog(catalog);
    tb::Handle hits = tb::NewHandleClear(items.size() * sizeof(ReportItem));
    auto* rows = reinterpret_cast<ReportItem*>(hits->bytes);
    for (size_t i = 0; i < items.size(); ++i) rows[i] = ReportItem{items[i], 0};
    // The handle is disposed of here just when the window could not be set up; after a success it
    // must be left alone, as the report uses its rows.
    if (!SetupSearchResultWindow(c, catalog, hits, int32_t(items.size()))) {
        tb::DisposeHandle(hits);
        return nullptr;
    }
    RunLoopUntilIdle();
    return gSearchResultWindow;
}

WindowRef ReportWindowTest::OpenLabelReport(WindowRef catalog, const std::vector<VolumeHandle>& disks) {
    CatalogWindowInfo* c = Catalog(catalog);
    for (VolumeHandle v : disks) {
        const DataPtr root{v, kRootOffset};
        LRAddSpecToList(c, &root, nullptr, false);
        v->volumeFlags |= kOnLabelListFlag;
    }
    // The command is chosen from the menus as a user would do it, so the catalog has to be the
    // selected window first.
    USelectWindow(catalog);
    RunLoopUntilIdle();
    ChooseMenu(kLabelsMenuID, 7);
    return c->labelListWindow;
}

std::vector<std::string> ReportWindowTest::RowNames(WindowRef w) {
    std::vector<std::string> names;
    ReportWindowInfo* r = Report(w);
    for (int32_t i = 0; i < r->itemCount; ++i) names.push_back(ItemName(r->sourceInfo, RItems(r)[i].spec));
    return names;
}

::testing::AssertionResult ReportWindowTest::TotalsAreExact(WindowRef w) {
    ReportWindowInfo* r = Report(w);
    int32_t count = 0, hidden = 0;
    uint64_t size = 0;
    // Reads the record of each selected row again instead of relying on any kept sum. A hidden
    // item counts in both numbers: two selected rows, one of them hidden, must give a count of 2
    // and a hidden count of 1. On a mismatch the message shows both sets as count/hidden/size.
    for (int32_t i = 0; i < r->itemCount; ++i) {
        const ReportItem& e = RItems(r)[i];
        if (!e.selected) continue;
        FileDirInfo record;
        GetFileData(e.spec, record, r->sourceInfo->scratchRefNum);
        ++count;
        hidden += (record.flags & kFDHidden) ? 1 : 0;
        size += RItemSize(e.spec, record);
    }
    if (count == r->selectedCount && hidden == r->selectedHidden && size == r->selectedSize)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "kept " << r->selectedCount << "/" << r->selectedHidden << "/"
                                         << r->selectedSize << ", counted " << count << "/" << hidden << "/" << size;
}

// Finds a click point by running the report's own row and cell layout, so the point follows the
// font, the window width and the columns in use. RAbsRef turns the view row into an item index
// that is used unchecked, so the row must hold an item.
static tb::Point CellPoint(WindowRef w, int row, bool blank) {
    ReportWindowInfo* r = ReportRecordOf(w);
    tb::Rect content, rowRect;
    tb::GetWindowPortBounds(w, content);
    RGetRowRect(content, rowRect, row);
    const int32_t index = RAbsRef(r, row);
    FileDirInfo record;
    GetFileData(RItems(r)[index].spec, record, r->sourceInfo->scratchRefNum);
    RCell cells[5];
    RRowCells(r, w, rowRect, RItems(r)[index].spec, record, cells);
    const int16_t v = int16_t((rowRect.top + rowRect.bottom) / 2);
    // Four pixels in from the right edge: a row ending at 400 gives 396.
    if (blank) return tb::Point{v, int16_t(rowRect.right - 4)};
    tb::Rect text;
    int16_t font, size;
    RRowFont(font, size);
    // Measures the drawn text and not the whole cell, because a short name fills just part of its
    // cell. Text from 20 to 80 gives a click at 50.
    UGetListTextQDRect(w, cells[0].text, &cells[0].box, 0, font, size, cells[0].face, &text);
    return tb::Point{v, int16_t((text.left + text.right) / 2)};
}

tb::Point ReportWindowTest::NamePoint(WindowRef w, int row) { return CellPoint(w, row, false); }
tb::Point ReportWindowTest::BlankPoint(WindowRef w, int row) { return CellPoint(w, row, true); }

void ReportWindowTest::Resize(WindowRef w, int width, int height) {
    tb::Rect bounds;
    tb::GetWindowBounds(w, tb::kWindowContentRgn, bounds);
    bounds.right = int16_t(bounds.left + width);
    bounds.bottom = int16_t(bounds.top + height);
    tb::SetWindowBounds(w, tb::kWindowContentRgn, bounds);
    RunLoopUntilIdle();
    // The report is laid out for the new size by this direct call, after the window bounds have
    // changed.
    RResizeWindow(ReportRecordOf(w), w);
}

void ReportWindowTest::ChooseMenu(int16_t menu, uint16_t item) {
    MAdjustMenus();
    HandleMenuCommand(MenuResult(menu, item), false, false, false);
    RunLoopUntilIdle();
}

}  // namespace qvtest
