// List printing benchmark: a catalog of about 1,000,000 items printed in the
// whole-catalog mode to PDF through the desktop's Print to File printer.
// Pages 1-20 against pages 27,000-27,020 (each page costs its own rows,
// wherever it lies), then the whole list in pages per second.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "Sources/Drawing/display.h"
#include "Sources/Palvek/filing_prefs.h"
#include "Sources/Windows/printing.h"
#include "Sources/Windows/windows.h"
#include "Toolbox/Printing.h"
#include "tests/support/AppHarness.h"
#include "tests/support/BigCatalog.h"
#include "tests/support/ProcessorTime.h"

using namespace qvtest;

namespace {

// One print of the front catalog, the dialog answered at once.
TimedRun PrintRange(WindowRef w, const std::string& out, uint32_t first, uint32_t last) {
    CatalogWindowInfo* c = Catalog(w);
    tb::PMDefaultPrintSettings(c->printSettings);
    if (first) tb::PMSetPageRange(c->printSettings, first, last);
    std::remove(out.c_str());
    tb::PMSetPrintDialogHookForTests([] { tb::PMPrintDialogTestRespond(true); });
    const TimedRun run = TimeRun([&] { DoPrint(GetWindowRecord(w), w); });
    tb::PMSetPrintDialogHookForTests(nullptr);
    return run;
}

}  // namespace

int main() {
    char folder[] = "/tmp/quorvane-print-bench-XXXXXX";
    if (!mkdtemp(folder)) return 1;
    const std::string out = std::string(folder) + "/out.pdf";
    setenv("QUORVANE_PRINT_TO_FILE", out.c_str(), 1);
    StartApplicationForTests();
    printMode = 1;

    CatalogBuilder builder;
    BuildOpenListedCatalog(builder, 10, 100000);
    WindowRef w = OpenBuiltCatalog(builder, std::string(folder) + "/big.qvc");
    if (!w) return 1;
    CatalogWindowInfo* c = Catalog(w);
    tb::PMSetCustomPaperForTests(c->pageFormat, 612, 792);
    std::printf("%d items to print\n", CatalogPrintCount(c, 1));

    const TimedRun head = PrintRange(w, out, 1, 20);
    const TimedRun tail = PrintRange(w, out, 27000, 27020);
    std::printf("pages 1-20: %.2f s wall, %.2f s processor\n", head.wall, head.cpu);
    std::printf("pages 27000-27020: %.2f s wall, %.2f s processor\n", tail.wall, tail.cpu);
    const double ratio = tail.wall / head.wall;
    std::printf("ratio %.2f (goal <= 1.5)\n", ratio);

    const TimedRun whole = PrintRange(w, out, 0, 0);
    const int pages = PrintPageCount(CatalogPrintCount(c, 1), PrintLinesPerPage(792, gCatalogPrintingLineHeight));
    const double rate = pages / whole.wall;
    std::printf("whole list: %d pages in %.2f s wall, %.2f s processor: %.0f pages/s (goal >= 300)\n", pages, whole.wall,
                whole.cpu, rate);
    std::remove(out.c_str());
    CloseAllWindowsForTests();
    std::remove((std::string(folder) + "/big.qvc").c_str());
    rmdir(folder);
    return ratio <= 1.5 && rate >= 300 ? 0 : 1;
}
