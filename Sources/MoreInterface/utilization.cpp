// The Edit commands of a catalog window.
#include "Sources/MoreInterface/utilization.h"

#include <functional>
#include <new>

#include "Sources/Dialogs/dialogs.h"
#include "Sources/Drawing/drawData.h"
#include "Sources/Interface/selection.h"
#include "Sources/ItemManipulation/deleteItems.h"
#include "Sources/MoreInterface/utilization_lines.h"
#include "Sources/Drawing/sorting.h"
#include "Sources/Palvek/dataMem.h"
#include "Sources/Palvek/dataMem_scrap.h"
#include "Sources/Palvek/dataMem_undo.h"
#include "Sources/Reports/reportSelection.h"
#include "Sources/Windows/windows.h"
#include "Toolbox/Clipboard.h"
#include "Toolbox/Dialogs.h"
#include "Toolbox/Text.h"

namespace {

constexpr int16_t kAlertNoMemory = 19;

// Appends lines made by `line` into `text`, a CR after each; the string grows
// by doubling. False when memory ran out.
bool CollectLines(std::string& text, const std::function<bool(uint8_t*, int32_t&)>& line) {
    uint8_t buffer[kMaxTextLineBytes];
    try {
        text.clear();
        text.reserve(10240);
        int32_t length = 0;
        while (line(buffer, length)) {
            text.append(reinterpret_cast<const char*>(buffer), size_t(length));
            text.push_back('\r');
        }
    } catch (const std::bad_alloc&) {
        text.clear();
        text.shrink_to_fit();
        return false;
    }
    return true;
}

// Puts the collected lines without the final CR on the clipboard.
void PutCollected(const std::string& text) {
    const size_t n = text.empty() ? 0 : text.size() - 1;
    if (tb::PutScrapUTF8Text(text.data(), n) != tb::noErr) ShowNoMoreRAMBox(kAlertNoMemory);
}

// The steps both commands share: the reserve checked, the clipboard emptied,
// the text collected and put.
void CopyText(const std::function<bool(std::string&)>& collect) {
    ReallocateBuffer();
    if (CheckForOutOfMem()) return;
    tb::ClearCurrentScrap();
    std::string text;
    const bool collected = collect(text);
    ReallocateBuffer();
    if (!collected) {
        tb::SetApplicationCursor(tb::kArrowCursor);
        MemoryError(kAlertNoMemory, tb::memFullErr);
        return;
    }
    PutCollected(text);
}

}  // namespace

bool CollectCopyText(CatalogWindowInfo* cInfo, bool withHeaders, std::string& text) {
    bool headers = withHeaders;
    SelectionEntry* entry = cInfo->selectionHead;
    return CollectLines(text, [&](uint8_t* buffer, int32_t& length) {
        if (headers) {
            headers = false;
            ConstructHeadersLine(cInfo, buffer, length);
            return true;
        }
        if (!entry) return false;
        FileDirInfo record;
        GetFileData(entry->spec, record, cInfo->scratchRefNum);
        ConstructScrapLine(cInfo, entry->spec, record, buffer, length, false, false);
        entry = entry->next;
        return true;
    });
}

// The line of one path: up to 255 characters it comes whole, a longer one
// cut as the Path column cuts it; UTF-8 names whole.
static int32_t PathLine(CatalogWindowInfo* cInfo, const DataPtr& spec, uint8_t* buffer) {
    std::string path = GetFullPathUTF8(cInfo, spec);
    if (tb::UTF8CharCount(path) > 255) path = GetPathUTF8(cInfo, spec);
    return int32_t(AppendLineField(buffer, reinterpret_cast<const uint8_t*>(path.data()), path.size(), '\t') -
                   buffer) - 1;
}

bool CollectPathText(CatalogWindowInfo* cInfo, std::string& text) {
    SelectionEntry* entry = cInfo->selectionHead;
    return CollectLines(text, [&](uint8_t* buffer, int32_t& length) {
        if (!entry) return false;
        length = PathLine(cInfo, entry->spec, buffer);
        entry = entry->next;
        return true;
    });
}

void DoCopy(CatalogWindowInfo* cInfo, bool withHeaders) {
    if (!cInfo) return;
    CopyText([&](std::string& text) { return CollectCopyText(cInfo, withHeaders, text); });
    // A selection of disks alone is also copied whole into the disk scrap.
    if (CheckForOutOfMem()) return;
    if (ResetMyScrap() != tb::noErr || cInfo->selectedItems != 0) return;
    for (SelectionEntry* e = cInfo->selectionHead; e; e = e->next)
        if (e->spec.offset == kRootOffset && !AddDiskToMyScrap(cInfo, e->spec.volume)) break;
}

// What follows a change of the catalog's disks: the lines recounted, the
// window rebuilt and redrawn, the catalog unsaved.
static void FinishDiskChange(CatalogWindowInfo* cInfo, WindowRef window) {
    cInfo->lineCount = CountListedLines(cInfo);
    cInfo->rebuildPane1 = cInfo->rebuildPane2 = cInfo->recountSelection = 1;
    CMarkWindowContentAsDirty(cInfo);
    if (window) CDrawWindow(window);
    USetFileSavedState(cInfo, window, false);
}

void DoCut(CatalogWindowInfo* cInfo, WindowRef window, bool withHeaders) {
    if (!cInfo) return;
    DoCopy(cInfo, withHeaders);
    // Only a Copy that filled the disk scrap lets selected disks go.
    bool disks = false;
    for (const SelectionEntry* e = cInfo->selectionHead; e && !disks; e = e->next) disks = e->spec.offset == kRootOffset;
    if (disks && !scrapInUse) return;
    DoDelete(HeaderOf(cInfo), window, kUndoClear, true, true);
    if (gUndoWinInfo == cInfo && gUndoMode == kUndoClear) gUndoMode = kUndoCut;
}

void DoClear(CatalogWindowInfo* cInfo, WindowRef window) {
    if (cInfo) DoDelete(HeaderOf(cInfo), window, kUndoClear, true, true);
}

void DoPaste(CatalogWindowInfo* cInfo, WindowRef window) {
    if (!cInfo || !scrapInUse) return;
    ReallocateBuffer();
    ClearUndoStack();
    ForgetJustAdded(cInfo);
    gUndoMode = kUndoPaste;
    gUndoWinInfo = cInfo;
    gUndoWindow = window;
    AddMyScrapToList(cInfo);
    SortVolumeList(cInfo);
    FinishDiskChange(cInfo, window);
}

void DoCopyPath(CatalogWindowInfo* cInfo) {
    if (!cInfo) return;
    CopyText([&](std::string& text) { return CollectPathText(cInfo, text); });
}

bool CollectReportPathText(ReportWindowInfo* r, std::string& text) {
    int32_t i = RFirstSelection(r);
    return CollectLines(text, [&](uint8_t* buffer, int32_t& length) {
        if (i < 0) return false;
        length = PathLine(r->sourceInfo, RItems(r)[i].spec, buffer);
        i = RNextSelection(r, i);
        return true;
    });
}

void DoReportCopyPath(ReportWindowInfo* r) {
    if (!r || r->windowType != searchReportType) return;
    CopyText([&](std::string& text) { return CollectReportPathText(r, text); });
}
