// The print job of catalog lists and reports. The desktop's print dialog
// gives the page range, copies and collation; the pages are counted once,
// with each page's first row kept, so any page costs only its own rows.
#include "Sources/Windows/printing.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Sources/Dialogs/dialogs.h"
#include "Sources/DragAndDrop/dragAndDrop.h"
#include "Sources/Drawing/display.h"
#include "Sources/Drawing/sorting.h"
#include "Sources/Palvek/dataMem.h"
#include "Sources/Palvek/filing_prefs.h"
#include "Sources/Palvek/utilities.h"
#include "Sources/Reports/reportLayout.h"
#include "Sources/Reports/reportSelection.h"
#include "Sources/Reports/reportWindow.h"
#include "Sources/Windows/printedPages.h"
#include "Toolbox/Bundle.h"
#include "Toolbox/Printing.h"

namespace {

constexpr int16_t kPrintErrorAlert = 50;
constexpr int16_t kCatalogPrintModes = 2000;
constexpr int16_t kReportPrintModes = 2001;

// Any value other than 1 or 2 turns into 1, so the code after it can test for mode 2 and treat
// everything else as mode 1. It runs before the dialog, again when pages are counted and once more
// after the job.
void NormalizePrintMode() {
    if (printMode != 1 && printMode != 2) printMode = 1;
}

void ShowPrintError(tb::OSStatus err) {
    tb::Str255 number;
    UNumToString(err, number);
    DStandardAlert(0, kPrintErrorAlert, number, nullptr, nullptr, nullptr, 1, nullptr);
}

// The catalog's print objects, given their defaults when they cannot be used.
tb::OSStatus ReadyPrintObjects(CatalogWindowInfo* cInfo, bool reset) {
    // The comma joins creation and defaults into one statement, so a missing object is created and
    // filled in the same step.
    if (!cInfo->pageFormat) tb::PMNewPageFormat(cInfo->pageFormat), tb::PMDefaultPageFormat(cInfo->pageFormat);
    if (!cInfo->printSettings)
        tb::PMNewPrintSettings(cInfo->printSettings), tb::PMDefaultPrintSettings(cInfo->printSettings);
    if (tb::OSStatus err = tb::PMValidatePageFormat(cInfo->pageFormat, nullptr)) {
        // With `reset` false a failed validation goes back to the caller; with `reset` true the
        // object gets its defaults instead. DoPrint has already called with true, so the later
        // calls with false only check.
        if (!reset) return err;
        if ((err = tb::PMDefaultPageFormat(cInfo->pageFormat))) return err;
    }
    if (tb::OSStatus err = tb::PMValidatePrintSettings(cInfo->printSettings, nullptr)) {
        if (!reset) return err;
        if ((err = tb::PMDefaultPrintSettings(cInfo->printSettings))) return err;
    }
    return tb::kPMNoError;
}

// The dialog's tab: the two mode buttons, set from printMode, which each
// press stores at once (a cancelled dialog keeps the choice).
void SetModeButtons() {
    tb::PMSetPrintTabItemValue(1, printMode == 1);
    tb::PMSetPrintTabItemValue(2, printMode == 2);
}

// Both buttons are set again from printMode after each press, which makes them act as a radio
// pair. An item other than 1 or 2 leaves the mode as it was.
void ModeItemHit(int16_t item) {
    if (item == 1 || item == 2) printMode = uint16_t(item);
    SetModeButtons();
}

std::string TabTitle() {
    std::string text;
    tb::CopyLocalizedString("printing string print modes tab", text);
    return text;
}

// A job over the catalog's print objects with the mode buttons as the dialog's tab.
tb::PrintJob ModesJob(CatalogWindowInfo* cInfo, int16_t tabDialogID) {
    tb::PrintJob job;
    job.format = cInfo->pageFormat;
    job.settings = cInfo->printSettings;
    job.tabDialogID = tabDialogID;
    job.tabTitle = TabTitle();
    job.itemHit = ModeItemHit;
    job.tabShown = SetModeButtons;
    return job;
}

// The catalog's rows of a job: where they start and how to step.
struct CatalogRows {
    CatalogWindowInfo* cInfo;
    bool listed;  // mode 2: the rows as the window lists them
    bool First(DataPtr& ref, FileDirInfo& record) const {
        if (listed) return GetFirstEntry(cInfo, ref, record);
        // The walk starts at the opened level's own item and steps once, so that item is not
        // printed itself. This matches CatalogPrintCount, which takes descendantCount without
        // adding 1.
        if (cInfo->levelStack) {
            ref = cInfo->levelStack->spec;
            GetFileData(ref, record, cInfo->scratchRefNum);
            GetNextUnsortedItem(cInfo, ref, record);
        } else {
            if (!cInfo->volumeListHead) return false;
            // At the top level the first volume's root is itself the first row, hence the + 1 for
            // each volume in CatalogPrintCount.
            ref = DataPtr{cInfo->volumeListHead, kRootOffset};
            GetFileData(ref, record, cInfo->scratchRefNum);
        }
        return ref.offset != 0;
    }
    bool Next(DataPtr& ref, FileDirInfo& record) const {
        if (listed) return GetNextEntry(cInfo, ref, true, ref, record);
        GetNextUnsortedItem(cInfo, ref, record);
        return ref.offset != 0;
    }
};

// Both parts are kept because the stepping functions need the reference and its record together to
// go on from a row.
struct PageStart {
    DataPtr ref;
    FileDirInfo record;
};

}  // namespace

// For a height of 700.9 and a line height of 20: 700 - 54 = 646, 646 / 20 = 32, less one gives 31
// lines. A height of 40 works out at -1 and is raised to 1. The test for a line height of 0 must
// come before the division.
int32_t PrintLinesPerPage(double pageHeight, int32_t lineHeight) {
    const int32_t hp = int32_t(std::trunc(pageHeight));
    if (lineHeight <= 0) return 1;
    return std::max<int32_t>(1, (hp - kPrintedHeaderHeight) / lineHeight - 1);
}

int32_t CatalogPrintCount(CatalogWindowInfo* cInfo, uint16_t mode) {
    if (mode == 2) return int32_t(cInfo->lineCount);
    if (cInfo->levelStack) {
        FileDirInfo record;
        GetFileData(cInfo->levelStack->spec, record, cInfo->scratchRefNum);
        return int32_t(record.descendantCount);
    }
    // The sum is kept in 64 bits so that many large volumes cannot overflow it, and is capped at
    // INT32_MAX on return.
    int64_t total = 0;
    for (VolumeHandle v = cInfo->volumeListHead; v; v = v->nextVolume) {
        FileDirInfo root;
        GetFileData(DataPtr{v, kRootOffset}, root, cInfo->scratchRefNum);
        total += int64_t(root.descendantCount) + 1;
    }
    return int32_t(std::min<int64_t>(total, INT32_MAX));
}

static tb::OSStatus PrintCatalog(CatalogWindowInfo* cInfo, WindowRef window) {
    ReallocateBuffer();
    NormalizePrintMode();
    if (tb::OSStatus err = ReadyPrintObjects(cInfo, false)) return err;

    std::vector<PageStart> starts;
    int32_t total = 0, lines = 1;
    bool guarded = false;
    CatalogRows rows{cInfo, false};
    tb::PrintJob job = ModesJob(cInfo, kCatalogPrintModes);
    // The two lambdas share `starts`, `total` and `lines` by reference: this one fills them and
    // drawPage reads them, so the locals must outlive the job. The mode is read here, not earlier,
    // because the dialog's buttons may have changed it. The result is the number of pages, 0 for
    // nothing to print.
    job.begin = [&](tb::CGFloat, tb::CGFloat height) -> int32_t {
        NormalizePrintMode();
        // Drops wait until the job is over.
        DDDisableDragAndDrop();
        DADisablePendingDragActions();
        guarded = true;
        rows.listed = printMode == 2;
        total = CatalogPrintCount(cInfo, printMode);
        if (total <= 0) return 0;
        DoActivateWindow(window, false);
        CalculatePrintingLineDimensions(nullptr);
        lines = PrintLinesPerPage(height, gCatalogPrintingLineHeight);
        const int32_t pages = PrintPageCount(total, lines);
        // The computed page count only reserves room; the count returned is the number of starts
        // found, which is smaller if the walk ends early.
        starts.reserve(size_t(pages));
        PageStart at;
        if (!rows.First(at.ref, at.record)) return 0;
        for (int32_t row = 0; row < total; ++row) {
            // With 70 rows at 31 lines, rows 0, 31 and 62 are kept, which makes three pages.
            if (row % lines == 0) starts.push_back(at);
            if (row + 1 < total && !rows.Next(at.ref, at.record)) break;
        }
        return int32_t(starts.size());
    };
    job.drawPage = [&](tb::CGContextRef c, int32_t page, tb::CGFloat width, tb::CGFloat height) {
        if (page < 0 || size_t(page) >= starts.size()) return;
        // A copy is stepped along, so the stored start stays put and the same page can be drawn
        // again.
        PageStart at = starts[size_t(page)];
        tb::CGContextSaveGState(c);
        tb::CGContextClipToRect(c, tb::CGRectMake(0, 0, width, height));
        const int32_t first = page * lines;
        for (int32_t line = 1; line <= lines && first + line <= total; ++line) {
            PrintACatalogDataRowInContext(c, cInfo, at.record, at.ref, line, rows.listed, width);
            if (first + line < total && !rows.Next(at.ref, at.record)) break;
        }
        tb::CGContextRestoreGState(c);
        // Drawn after the state is restored, so the rows' clip no longer applies to the header.
        PrintCatalogPageHeader(c, cInfo, width, page + 1, int32_t(starts.size()));
    };
    tb::OSStatus err = tb::PMRunPrintJob(job);
    // `total` is above 0 just when the begin step went on to deactivate the window, so this undoes
    // that step and nothing else.
    if (total > 0) DoActivateWindow(window, true);
    // The begin step may not have run, for example after a cancelled dialog; enabling is done only
    // if disabling was.
    if (guarded) {
        DAEnablePendingDragActions();
        DDEnableDragAndDrop();
    }
    NormalizePrintMode();
    // A job with nothing to print ends as a cancelled one: no alert either way.
    if (err == tb::kPMCancel) err = tb::kPMNoError;
    return err;
}

tb::OSStatus PrintReport(ReportWindowInfo* r, WindowRef window) {
    CatalogWindowInfo* cInfo = r->sourceInfo;
    if (!cInfo) return tb::kPMGeneralError;
    ReallocateBuffer();
    NormalizePrintMode();
    if (tb::OSStatus err = ReadyPrintObjects(cInfo, false)) return err;

    std::vector<int32_t> starts;
    int32_t total = 0, lines = 1;
    bool selected = false, begun = false;
    tb::PrintJob job = ModesJob(cInfo, kReportPrintModes);
    // Maps one printed row to the next item index. In mode 2 the indexes may jump, say 3, 7, 9,
    // while the rows still count 0, 1, 2.
    auto next = [&](int32_t index) { return selected ? RNextSelection(r, index) : index + 1; };
    job.begin = [&](tb::CGFloat, tb::CGFloat height) -> int32_t {
        begun = true;
        NormalizePrintMode();
        selected = printMode == 2;
        total = selected ? r->selectedCount : r->itemCount;
        if (total <= 0) return 0;
        DoActivateWindow(window, false);
        lines = PrintLinesPerPage(height, ReportPrintingLineHeight());
        int32_t index = selected ? RFirstSelection(r) : 0;
        // The index is checked as well as the row count, so a selection that runs out early ends
        // the list instead of reading past the items.
        for (int32_t row = 0; row < total && index >= 0 && index < r->itemCount; ++row) {
            if (row % lines == 0) starts.push_back(index);
            index = next(index);
        }
        return int32_t(starts.size());
    };
    job.drawPage = [&](tb::CGContextRef c, int32_t page, tb::CGFloat width, tb::CGFloat height) {
        if (page < 0 || size_t(page) >= starts.size()) return;
        int32_t index = starts[size_t(page)];
        tb::CGContextSaveGState(c);
        tb::CGContextClipToRect(c, tb::CGRectMake(0, 0, width, height));
        const int32_t first = page * lines;
        for (int32_t line = 1; line <= lines && first + line <= total && index >= 0 && index < r->itemCount; ++line) {
            PrintReportRow(c, r, index, line, width);
            index = next(index);
        }
        tb::CGContextRestoreGState(c);
        PrintReportPageHeader(c, r, width, page + 1, int32_t(starts.size()), total);
    };
    tb::OSStatus err = tb::PMRunPrintJob(job);
    if (total > 0) DoActivateWindow(window, true);
    NormalizePrintMode();
    // A cancel before the begin step is passed on to the caller; one after it, such as an empty
    // job, counts as done.
    if (err == tb::kPMCancel && begun) err = tb::kPMNoError;
    return err;
}

// A report prints with the print objects of its source catalog. The alert comes after PMEnd, and a
// cancel shows none.
void DoPrint(WindowInfoHeader* record, WindowRef window) {
    if (!record) return;
    ReportWindowInfo* r = ReportRecord(record);
    CatalogWindowInfo* cInfo = r ? r->sourceInfo : CatalogRecord(record);
    if (!cInfo) return;
    tb::PMBegin();
    tb::OSStatus err = ReadyPrintObjects(cInfo, true);
    if (!err) err = r ? PrintReport(r, window) : PrintCatalog(cInfo, window);
    tb::PMEnd();
    if (err != tb::kPMNoError && err != tb::kPMCancel) ShowPrintError(err);
}

void DoPageSetup(CatalogWindowInfo* cInfo) {
    if (!cInfo) return;
    tb::PMBegin();
    // The catalog is flagged unsaved only when the dialog returns true; PMEnd runs in either case,
    // to balance PMBegin.
    if (ReadyPrintObjects(cInfo, true) == tb::kPMNoError &&
        tb::PMRunPageSetupDialog(cInfo->pageFormat, cInfo->printSettings))
        USetFileSavedState(cInfo, cInfo->window, false);
    tb::PMEnd();
}
