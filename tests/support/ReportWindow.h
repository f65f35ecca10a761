// A fixture for tests of live report windows: a catalog document opened in
// its window, a search report over chosen items of it (or all of them) and
// the label report over chosen disks, with the points of a row's parts.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Sources/Reports/reportWindow.h"
#include "tests/support/AppFixture.h"

namespace qvtest {

// Every item of the catalog but the disk roots (with them when asked), in storage order.
std::vector<DataPtr> AllItems(CatalogWindowInfo* c, bool withRoots = false);

class ReportWindowTest : public AppWindowsTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Opens a document of the disks; its window is in front.
    WindowRef OpenDisks(const std::vector<DiskSpec>& disks, const std::string& name = "report.qvc");
    // The search report over the items; null when it did not open.
    static WindowRef OpenSearchReport(WindowRef catalog, const std::vector<DataPtr>& items);
    // Puts the disks on the catalog's label list and chooses Labels > Disks
    // to Be Labeled; answers the report.
    static WindowRef OpenLabelReport(WindowRef catalog, const std::vector<VolumeHandle>& disks);

    static ReportWindowInfo* Report(WindowRef w) { return ReportRecordOf(w); }
    // The names of the rows, in report order.
    static std::vector<std::string> RowNames(WindowRef w);
    // Whether the selection totals equal a recount over the rows.
    static ::testing::AssertionResult TotalsAreExact(WindowRef w);
    // A point in the middle of the name text, and one in the blank part
    // past the last cell, of view row `row`.
    static tb::Point NamePoint(WindowRef w, int row);
    static tb::Point BlankPoint(WindowRef w, int row);
    // Content size changed to width x height, laid out and drawn.
    static void Resize(WindowRef w, int width, int height);
    static void ChooseMenu(int16_t menu, uint16_t item);

private:
    uint32_t savedPrefs_ = 0;
    uint16_t savedFontSize_ = 0;
};

}  // namespace qvtest
