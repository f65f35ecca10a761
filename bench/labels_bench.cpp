// Label printing benchmark: one disk with 20,000 label copies on a 10 x 3
// sheet layout printed to PDF through the desktop's Print to File printer.
// Sheet 600 alone against sheet 1 alone (a sheet's first label is found by
// arithmetic, so a late sheet costs what an early one does), then the whole
// job in sheets per second.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Sources/LabelEditorWindow/labelEditorClick.h"
#include "Sources/Labels/labelDrawing.h"
#include "Sources/Labels/labelFiles.h"
#include "Sources/Labels/labelPrinting.h"
#include "Sources/Palvek/filing_prefs.h"
#include "Sources/Palvek/menus.h"
#include "Sources/Reports/labelList.h"
#include "Sources/Windows/windows.h"
#include "Toolbox/Printing.h"
#include "tests/support/AppHarness.h"
#include "tests/support/CatalogBuilder.h"
#include "tests/support/LabelItems.h"
#include "tests/support/ProcessorTime.h"

using namespace qvtest;

namespace {

const unsigned char* P(const char* text, tb::Str255 buffer) {
    tb::PStrSet(buffer, reinterpret_cast<const uint8_t*>(text), std::strlen(text), sizeof(tb::Str255));
    return buffer;
}

// Labels > Print Labels on the front catalog, the dialog answered at once with sheets first..last (0: all).
TimedRun PrintSheets(WindowRef w, const std::string& out, uint32_t first, uint32_t last) {
    std::remove(out.c_str());
    tb::PMSetPrintDialogHookForTests([first, last] {
        tb::PMPrintDialogTestSetCopiesAndRange(1, first, last);
        tb::PMPrintDialogTestRespond(true);
    });
    const TimedRun run = TimeRun([&] { LDoPrintLabels(GetWindowRecord(w), w); });
    tb::PMSetPrintDialogHookForTests(nullptr);
    return run;
}

}  // namespace

int main() {
    char folder[] = "/tmp/quorvane-labels-bench-XXXXXX";
    if (!mkdtemp(folder)) return 1;
    const std::string out = std::string(folder) + "/labels.pdf";
    setenv("QUORVANE_PRINT_TO_FILE", out.c_str(), 1);
    StartApplicationForTests();

    // A template of a name field, a text and the disk's serial number.
    tb::Str255 name;
    ItemList items;
    items.Add(MakeItem(kLabelInfoField, {-30, -80, -10, 80}, "Disk: "));
    LabelTemplateItem serial = MakeItem(kLabelInfoField, {-5, -80, 15, 80}, "Serial: ");
    serial.infoFieldKind = kInfoSerial;
    items.Add(serial);
    items.Add(MakeItem(kLabelText, {18, -80, 34, 80}, "Quorvane benchmark"));
    LabelTemplateDimensions dim;
    dim.templateWidth = 2.625f;
    dim.middleHeight = 1.0f;
    if (!WriteLabelTemplateToDisk(LabelTemplateItem(), items.start, dim, FileListPrefs(), P("Bench", name), true,
                                  false))
        return 1;

    LabelSheetLayout layout;
    layout.sheetRows = 10;
    layout.sheetColumns = 3;
    layout.topMargin = 0.5f;
    layout.leftMargin = 0.1875f;
    layout.labelWidth = 2.625f;
    layout.labelHeight = 1.0f;
    layout.horizontalGap = 0.125f;
    layout.verticalGap = 0.0f;
    currentLabelSheetLayout = layout;
    startLabel = tb::Point{0, 0};

    CatalogBuilder builder;
    builder.AddDisk(Disk("Bench Disk", 7, {File("Only file", 1)}));
    WindowRef w = OpenBuiltCatalog(builder, std::string(folder) + "/labels.qvc");
    if (!w) return 1;
    CatalogWindowInfo* c = Catalog(w);
    VolumeHandle disk = c->volumeListHead;
    disk->labelCopies = 20000;
    tb::PStrCopy(disk->labelTemplateName, P("Bench", name), sizeof disk->labelTemplateName);
    const DataPtr root{disk, kRootOffset};
    if (!LRAddSpecToList(c, &root, nullptr, false)) return 1;
    disk->volumeFlags |= kOnLabelListFlag;
    const int32_t sheets = LPSheetCount(int32_t(c->labelTotal));
    std::printf("%u labels on %d sheets\n", c->labelTotal, sheets);

    const TimedRun head = PrintSheets(w, out, 1, 1);
    const TimedRun late = PrintSheets(w, out, 600, 600);
    std::printf("sheet 1: %.3f s wall, %.3f s processor\n", head.wall, head.cpu);
    std::printf("sheet 600: %.3f s wall, %.3f s processor\n", late.wall, late.cpu);
    const double ratio = late.wall / head.wall;
    std::printf("ratio %.2f (goal <= 1.5)\n", ratio);

    const TimedRun whole = PrintSheets(w, out, 0, 0);
    const double rate = sheets / whole.wall;
    std::printf("whole job: %d sheets in %.2f s wall, %.2f s processor: %.0f sheets/s (goal >= 50)\n", sheets,
                whole.wall, whole.cpu, rate);
    std::remove(out.c_str());
    CloseAllWindowsForTests();
    std::remove((std::string(folder) + "/labels.qvc").c_str());
    std::system((std::string("rm -rf '") + folder + "'").c_str());
    return ratio <= 1.5 && rate >= 50 ? 0 : 1;
}
