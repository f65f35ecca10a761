// Label positions on the sheets, the drawing of labels onto sheets with the
// template in hand, and the print job of the label list.
#include "Sources/Labels/labelPrinting.h"

#include <algorithm>

#include "Sources/Dialogs/dialogs.h"
#include "Sources/DragAndDrop/dragAndDrop.h"
#include "Sources/LabelEditorWindow/labelEditorClick.h"
#include "Sources/Labels/labelDrawing.h"
#include "Sources/Labels/labelFiles.h"
#include "Sources/Labels/labelSheetDialogs.h"
#include "Sources/Palvek/filing_filters.h"
#include "Sources/Palvek/utilities.h"
#include "Sources/Palvek/utilities_windows.h"
#include "Sources/Reports/labelList.h"
#include "Sources/Reports/reportWindow.h"
#include "Sources/SearchDialogs/filterDialogs.h"
#include "Sources/Windows/windows.h"
#include "Toolbox/Printing.h"

namespace {

// Positions before the start label on the first sheet, in 32 bits: a
// count of labels past 32,767 stays positive.
int64_t StartOffset(const LabelSheetLayout& l) {
    // startLabel is shared and may have been set under another layout, so it is adjusted before it
    // is used.
    LClampStartLabel(l);
    // With 3 columns, a start at row 1 and column 2 gives 1 * 3 + 2 = 5 skipped positions.
    return int64_t(startLabel.v) * l.sheetColumns + startLabel.h;
}

int64_t PerSheet(const LabelSheetLayout& l) { return int64_t(l.sheetColumns ? l.sheetColumns : 1) * (l.sheetRows ? l.sheetRows : 1); }

}  // namespace

void LPFindLabelLocation(int32_t label, int32_t& column, int32_t& row, int32_t& page) {
    const LabelSheetLayout& l = currentLabelSheetLayout;
    const int64_t columns = l.sheetColumns ? l.sheetColumns : 1, rows = l.sheetRows ? l.sheetRows : 1;
    // Labels count from 0, pages from 1. With 3 columns, 4 rows and 5 skipped positions, label 7
    // has n = 12: column 0, r = 4, so row 0 of page 2.
    const int64_t n = int64_t(label) + StartOffset(l);
    column = int32_t(n % columns);
    const int64_t r = n / columns;
    page = int32_t(r / rows + 1);
    row = int32_t(r % rows);
}

int32_t LPFirstLabelOfSheet(int32_t page, int32_t labelTotal) {
    if (page < 1) return labelTotal;
    const LabelSheetLayout& l = currentLabelSheetLayout;
    // The skipped cells hold no labels, so they shorten page 1 without moving its first label, and
    // later pages start that much earlier. With 12 cells and 5 skipped, page 2 starts at 12 - 5 =
    // 7, in agreement with LPFindLabelLocation.
    const int64_t first = int64_t(page - 1) * PerSheet(l) - (page == 1 ? 0 : StartOffset(l));
    return first >= labelTotal ? labelTotal : int32_t(first);
}

int32_t LPSheetCount(int32_t labelTotal) {
    if (labelTotal <= 0) return 0;
    int32_t column = 0, row = 0, page = 0;
    // The page of the last label is the count: with the same 5 of 12 cells skipped, 7 labels fit
    // one sheet and 8 need two.
    LPFindLabelLocation(labelTotal - 1, column, row, page);
    return page;
}

tb::Rect LPLabelCellRect(const LabelSheetLayout& l, const PrintTweak& t, int32_t i, int32_t j) {
    const float u = l.sheetUnits ? kPointsPerCentimetre : kPointsPerInch;
    const double f = t.tweakUnits ? 28.3464566929 : 72.0;
    // Offsets become whole points first and get their direction from separate flags.
    int16_t h = int16_t(double(t.horizontalOffset) * f), v = int16_t(double(t.verticalOffset) * f);
    if (!t.horizontalPositive) h = int16_t(-h);
    if (!t.verticalPositive) v = int16_t(-v);
    const float fi = float(i), fj = float(j);
    tb::Rect r;
    // Each edge is worked out from the margin, not from its neighbour, so truncation does not add
    // up along the sheet. In inches with margin 0.5, height 1 and gap 0.25, row 2 runs from 3 * 72
    // = 216 to 4 * 72 = 288.
    r.top = int16_t((l.topMargin + fi * (l.labelHeight + l.verticalGap)) * u + float(v));
    r.bottom = int16_t((l.topMargin + fi * l.verticalGap + (fi + 1) * l.labelHeight) * u + float(v));
    r.left = int16_t((l.leftMargin + fj * (l.labelWidth + l.horizontalGap)) * u + float(h));
    r.right = int16_t((l.leftMargin + fj * l.horizontalGap + (fj + 1) * l.labelWidth) * u + float(h));
    return r;
}

// ---------------------------------------------------------------------------
// Drawing the labels of a catalog's label list, and the print job

namespace {

constexpr int16_t kLabelPrintErrorAlert = 88;

void ClearItems(LPTemplateInHand& t) { LEClearItemList(&t.start, &t.end); }

bool ReadTemplate(LPTemplateInHand& t, const unsigned char* name) {
    if (!name || !name[0]) return false;
    ++t.reads;
    LabelTemplateItem current;
    // The template's current attributes are dropped, as drawing does not use them. After a failure
    // some items may be in the list, and the caller has to clear them.
    return ReadLabelTemplateFromDisk(&current, &t.start, &t.end, &t.dim, &t.prefs, name, nullptr);
}

tb::CGRect QuartzRect(const tb::Rect& r) { return tb::CGRectMake(r.left, r.top, r.right - r.left, r.bottom - r.top); }

tb::Rect Offset(tb::Rect r, int16_t dh, int16_t dv) {
    r.left = int16_t(r.left + dh), r.right = int16_t(r.right + dh);
    r.top = int16_t(r.top + dv), r.bottom = int16_t(r.bottom + dv);
    return r;
}

}  // namespace

void LPReleaseTemplate(LPTemplateInHand& t) {
    ClearItems(t);
    DisposeFilter(t.filter);
    t.filter = nullptr;
    t.name[0] = 0;
    t.dim = LabelTemplateDimensions();
    t.prefs = FileListPrefs();
}

void LPTakeTemplateForDisk(LPTemplateInHand& t, VolumeHandle disk) {
    const unsigned char* name = disk ? disk->labelTemplateName : nullptr;
    // The template in hand is kept when the names agree apart from case. A disk without a template
    // name never matches, so it goes through the default each time.
    if (name && name[0] && t.name[0] && UEqualString(name, t.name, false)) return;
    // The name asked for is kept even when the default ends up in its place, so further labels
    // with that name neither read nor beep again.
    tb::PStrCopy(t.name, name ? name : reinterpret_cast<const unsigned char*>(""), sizeof t.name);
    ClearItems(t);
    t.dim = LabelTemplateDimensions();
    t.prefs = FileListPrefs();
    if (!ReadTemplate(t, name)) {
        ClearItems(t);
        t.dim = LabelTemplateDimensions();
        t.prefs = FileListPrefs();
        if (!ReadTemplate(t, defaultLabelTemplate)) {
            // Whatever a damaged file left in the list is not drawn.
            ClearItems(t);
            DoBeep();
        }
    }
    DisposeFilter(t.filter);
    t.filter = nullptr;
    // The filter follows the preferences of whichever template was read, the default's included;
    // without one, file lists show every item.
    if (t.prefs.useFilter && t.prefs.filterName[0] && ReadFilterFromDisk(&t.filter, t.prefs.filterName) && t.filter) {
        ResolveFilter(t.filter);
        MaxMinFilter(t.filter, false);
    }
}

void LPDrawLabelInCell(tb::CGContextRef c, const LPTemplateInHand& t, CatalogWindowInfo* cInfo, const DataPtr& root,
                       const FileDirInfo& rootRecord, const LabelSheetLayout& layout, const tb::Rect& cell) {
    tb::CGContextSaveGState(c);
    // Template coordinates have their origin at the centre, so moving by the cell's centre places
    // them: a cell from 36 to 144 gives dh = 36 + 54 = 90.
    const int16_t dh = int16_t(cell.left + (cell.right - cell.left) / 2);
    const int16_t dv = int16_t(cell.top + (cell.bottom - cell.top) / 2);
    const tb::CGRect templ = QuartzRect(Offset(LDCalculateTemplateRect(t.dim), dh, dv));
    const tb::CGRect label = QuartzRect(Offset(LDCalculateLabelSheetLabelRect(layout), dh, dv));
    // Both rectangles share their centre, so they always overlap.
    const double left = std::max(templ.origin.x, label.origin.x), top = std::max(templ.origin.y, label.origin.y);
    const double right = std::min(templ.origin.x + templ.size.width, label.origin.x + label.size.width);
    const double bottom = std::min(templ.origin.y + templ.size.height, label.origin.y + label.size.height);
    // The overlap, never negative, plus one point each way: an overlap 100 wide gives an area of
    // 101, and the outline below is stroked 100 wide from half a point in.
    const tb::CGRect area = tb::CGRectMake(left, top, std::max(0.0, right - left) + 1, std::max(0.0, bottom - top) + 1);

    tb::CGContextSaveGState(c);
    tb::CGContextSetRGBFillColor(c, 1, 1, 1, 1);
    tb::CGContextFillRect(c, area);
    tb::CGContextRestoreGState(c);
    tb::CGContextClipToRect(c, area);
    if (t.end) {
        // The shared items themselves are moved and then moved back, so both calls belong
        // together; without the second the next label from this template would be drawn displaced.
        LEOffsetItems(dh, dv, t.start);
        LDDrawItemList(c, nullptr, t.end, false, cInfo, root, rootRecord, t.prefs, t.filter);
        LEOffsetItems(int16_t(-dh), int16_t(-dv), t.start);
    }
    if (t.dim.dimFlags & kLTDPrintOutline) {
        tb::CGContextSaveGState(c);
        tb::CGContextSetRGBStrokeColor(c, 0, 0, 0, 1);
        tb::CGContextSetLineWidth(c, 1);
        // The line lies inside the area, so the clip cuts none of its sides.
        tb::CGContextStrokeRect(c, tb::CGRectMake(area.origin.x + 0.5, area.origin.y + 0.5, area.size.width - 1,
                                                  area.size.height - 1));
        tb::CGContextRestoreGState(c);
    }
    tb::CGContextRestoreGState(c);
}

bool LPStartLabelRun(LPLabelRun& run, CatalogWindowInfo* cInfo) {
    run = LPLabelRun();
    run.cInfo = cInfo;
    if (!cInfo || !cInfo->labelList || cInfo->labelListCount == 0 || cInfo->labelTotal == 0) return false;
    const ReportItem* entries = reinterpret_cast<const ReportItem*>(cInfo->labelList->bytes);
    const size_t held = std::min<size_t>(cInfo->labelListCount, tb::GetHandleSize(cInfo->labelList) / sizeof(ReportItem));
    uint32_t first = 0;
    for (size_t i = 0; i < held; ++i) {
        // An entry without a volume is left out of both lists, which must stay parallel.
        if (!entries[i].spec.volume) continue;
        run.disks.push_back(entries[i].spec.volume);
        run.firstLabel.push_back(first);
        // Disks with 2, 0 and 3 labels start at 0, 2 and 2.
        first += LRLabelsOfDisk(entries[i].spec.volume);
    }
    run.labelTotal = int32_t(std::min<uint32_t>(cInfo->labelTotal, uint32_t(INT32_MAX)));
    return !run.disks.empty();
}

void LPEndLabelRun(LPLabelRun& run) { LPReleaseTemplate(run.templ); }

size_t LPDiskOfLabel(const LPLabelRun& run, int32_t label) {
    if (run.firstLabel.empty()) return 0;
    // Finds the first disk that starts after the label and steps back one. With starts 0, 2, 2,
    // label 1 gives disk 0 and label 2 gives disk 2, passing over the one without labels. The
    // first start is 0, so the step back stays in range.
    const auto after = std::upper_bound(run.firstLabel.begin(), run.firstLabel.end(), uint32_t(std::max(label, 0)));
    return size_t(after - run.firstLabel.begin()) - 1;
}

int32_t LPDrawSheet(tb::CGContextRef c, LPLabelRun& run, int32_t page, bool stamp) {
    if (run.disks.empty()) return 0;
    const LabelSheetLayout& layout = currentLabelSheetLayout;
    int32_t drawn = 0;
    size_t disk = SIZE_MAX;
    DataPtr root;
    FileDirInfo record;
    for (int32_t label = LPFirstLabelOfSheet(page, run.labelTotal); label < run.labelTotal; ++label) {
        int32_t column = 0, row = 0, at = 0;
        LPFindLabelLocation(label, column, row, at);
        if (at != page) break;
        const size_t d = LPDiskOfLabel(run, label);
        if (d != disk) {
            disk = d;
            root = DataPtr{run.disks[d], kRootOffset};
            GetFileData(root, record, run.cInfo->scratchRefNum);
        }
        if (stamp) {
            // Stamped before drawing, so the new date is already in place for the label.
            // run.stamped later tells LDoPrintLabels to mark the catalog as unsaved.
            run.disks[d]->labelDate = UGetDateTime();
            run.stamped = true;
        }
        LPTakeTemplateForDisk(run.templ, run.disks[d]);
        LPDrawLabelInCell(c, run.templ, run.cInfo, root, record, layout, LPLabelCellRect(layout, printTweak, row, column));
        ++drawn;
    }
    return drawn;
}

void LDoPrintLabels(WindowInfoHeader* record, WindowRef window) {
    if (!record) return;
    ReallocateBuffer();
    ReportWindowInfo* report = ReportRecord(record);
    CatalogWindowInfo* cInfo = report ? report->sourceInfo : CatalogRecord(record);
    LPLabelRun run;
    // The last return before the clean-up at the end: from here on errors go into err, so that all
    // that is switched off or begun below is undone.
    if (!LPStartLabelRun(run, cInfo)) return;

    // No drop is taken or carried out while the dialog is up or pages are made.
    DDDisableDragAndDrop();
    DADisablePendingDragActions();
    tb::PMBegin();
    // The answer is not used: the check warns, and LPTakeTemplateForDisk then turns to the default
    // template.
    CheckExistanceOfDiskLabelTemplates(cInfo);

    // The catalog's paper when it can be used, else the defaults, for this
    // job only: what the dialog changes stays with the job. The settings are
    // always new, so every run starts from one copy of all sheets.
    tb::PMPageFormat* format = nullptr;
    tb::PMPrintSettings* settings = nullptr;
    tb::OSStatus err = tb::kPMNoError;
    tb::Handle flat = nullptr;
    if (cInfo->pageFormat && tb::PMValidatePageFormat(cInfo->pageFormat, nullptr) == tb::kPMNoError &&
        tb::PMFlattenPageFormat(cInfo->pageFormat, flat) == tb::kPMNoError)
        tb::PMUnflattenPageFormat(flat, format);
    tb::DisposeHandle(flat);
    // The defaults are asked for only when the object was made; with the catalog's format in hand
    // err is still kPMNoError.
    if (!format && !(err = tb::PMNewPageFormat(format))) err = tb::PMDefaultPageFormat(format);
    if (!err && !(err = tb::PMNewPrintSettings(settings))) err = tb::PMDefaultPrintSettings(settings);

    bool begun = false;
    if (!err) {
        tb::PrintJob job;
        job.format = format;
        job.settings = settings;
        job.fullPage = true;
        job.begin = [&](tb::CGFloat, tb::CGFloat) -> int32_t {
            begun = true;
            DoActivateWindow(window, false);
            return LPSheetCount(run.labelTotal);
        };
        // GTK draws only the sheets of the dialog's ranges, once per copy;
        // sheets drawn for its preview are not printed and stamp nothing.
        job.drawPage = [&](tb::CGContextRef c, int32_t page, tb::CGFloat, tb::CGFloat) {
            // The job counts pages from 0, LPDrawSheet from 1.
            LPDrawSheet(c, run, page + 1, !job.previewing);
        };
        err = tb::PMRunPrintJob(job);
    }
    if (begun) DoActivateWindow(window, true);
    // The callbacks hold run by reference, so the template goes after the job. The stamped flag
    // outlives this call and is read below.
    LPEndLabelRun(run);
    tb::PMRelease(format);
    tb::PMRelease(settings);
    tb::PMEnd();
    if (run.stamped) USetFileSavedState(cInfo, cInfo->window, false);
    DAEnablePendingDragActions();
    DDEnableDragAndDrop();
    if (err != tb::kPMNoError && err != tb::kPMCancel) {
        tb::Str255 number;
        UNumToString(err, number);
        DStandardAlert(kAlertStop, kLabelPrintErrorAlert, number, nullptr, nullptr, nullptr, kAlertDefault1, nullptr);
    }
}
