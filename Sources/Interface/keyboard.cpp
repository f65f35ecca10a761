// Selecting from the keyboard in a catalog window, Select All, and the
// commands that go into and out of folders.
#include "Sources/Interface/keyboard.h"

#include <cstring>

#include "Sources/Drawing/display.h"
#include "Sources/Drawing/display_levels.h"
#include "Sources/Drawing/display_scroll.h"
#include "Sources/Drawing/sorting.h"
#include "Sources/Drawing/windowComponents_status.h"
#include "Sources/Interface/clicking.h"
#include "Sources/Interface/selection.h"
#include "Sources/ItemManipulation/finderEvents.h"
#include "Sources/MoreInterface/operationStatus.h"
#include "Sources/MoreInterface/utilization_hierarchy.h"
#include "Sources/Palvek/utilities.h"
#include "Sources/Palvek/utilities_scroll.h"

namespace {

// The typed text of type-to-select and the tick up to which it continues.
tb::Str255 bufferStr{};
uint32_t resetTime = 0;
constexpr uint32_t ticksTilReset = 45;
// Once 30 characters are held, further ones are dropped, though each still pushes resetTime on.
constexpr int kMaxTyped = 30;

void Select(CatalogWindowInfo* cInfo, WindowRef window, const DataPtr& spec, const FileDirInfo& record, int32_t line,
            bool extend) {
    AddASelection(cInfo, window, spec, record, line - cInfo->pane1TopLine, extend, 0, true);
}

// Both sides of a name comparison go through here, so upper and lower case sort and match alike.
void UpperName(CatalogWindowInfo* cInfo, const DataPtr& spec, const FileDirInfo& record, tb::Str255 name) {
    GetItemName(cInfo, spec, record, name);
    StrToUpperCase(name);
}

// A line of the display order with its name.
struct NamedLine {
    DataPtr spec;
    FileDirInfo record;
    // -1 means no line taken yet; TabStep tests for it before comparing names.
    int32_t line = -1;
    tb::Str255 name{};
};

// One step of Tab (forward) or Shift-Tab: the line whose name follows (or
// precedes) the reference in the order (name, line).
void TabStep(CatalogWindowInfo* cInfo, WindowRef window, bool forward) {
    DataPtr spec;
    FileDirInfo record;
    if (!GetFirstEntry(cInfo, spec, record)) return;
    // Multiplying comparisons and line differences by the sign lets one loop serve both
    // directions.
    const int sign = forward ? 1 : -1;
    NamedLine ref;
    bool wrap = !cInfo->selectionHead;
    if (!wrap) {
        // With every line of a longer list selected there is no next name to go to, so Tab starts
        // over from the end of the name order.
        if (cInfo->selectionEntries >= cInfo->lineCount && cInfo->selectionHead->next) {
            wrap = true;
        } else if (forward) {
            // Forward, the reference is the greatest selected name; backward, it is the smallest.
            for (const SelectionEntry* e = cInfo->selectionHead; e; e = e->next) {
                NamedLine n{e->spec, {}, e->line, {}};
                GetFileData(e->spec, n.record, cInfo->scratchRefNum);
                UpperName(cInfo, n.spec, n.record, n.name);
                if (ref.line < 0 || UCompareString(n.name, ref.name) > 0) ref = n;
            }
        } else {
            for (const SelectionEntry* e = cInfo->selectionTail; e; e = e->prev) {
                NamedLine n{e->spec, {}, e->line, {}};
                GetFileData(e->spec, n.record, cInfo->scratchRefNum);
                UpperName(cInfo, n.spec, n.record, n.name);
                if (ref.line < 0 || UCompareString(n.name, ref.name) < 0) ref = n;
            }
        }
    }
    NamedLine extreme, candidate, n;
    bool have = forward ? true : GetLastEntry(cInfo, spec, record);
    int32_t i = forward ? 0 : int32_t(cInfo->lineCount) - 1;
    for (; have; i += sign, have = forward ? GetNextEntry(cInfo, spec, true, spec, record)
                                           : GetPrevEntry(cInfo, spec, spec, record)) {
        n.spec = spec;
        n.record = record;
        n.line = i;
        UpperName(cInfo, spec, record, n.name);
        // The fallback for wrapping: the first name of the order going forward, the last going
        // backward. Among equal names the strict comparison keeps the one met first in the walk.
        if (extreme.line < 0 || sign * UCompareString(n.name, extreme.name) < 0) extreme = n;
        if (wrap) continue;
        const int16_t toRef = int16_t(sign * UCompareString(n.name, ref.name));
        const bool afterRef = sign * (i - ref.line) > 0;
        if (toRef == 0 && afterRef) {
            candidate = n;  // the same name further on follows at once
            break;
        }
        if (toRef > 0 && (candidate.line < 0 || sign * UCompareString(n.name, candidate.name) < 0)) candidate = n;
    }
    if (!wrap && candidate.line >= 0) {
        SetupOffscreenEntry1(cInfo, window, candidate.spec, candidate.line, 2);
        Select(cInfo, window, candidate.spec, candidate.record, candidate.line, false);
    } else if (extreme.line >= 0) {
        // The extreme line may itself be selected, and AddASelection neither clears the list nor
        // adds an entry for a selected item, so the list is emptied first.
        ClearSelectionList(cInfo, window, true);
        SetupOffscreenEntry1(cInfo, window, extreme.spec, extreme.line, 2);
        // The copy from the walk may still carry kFDSelected, which AddASelection would take as
        // already selected; the stored record has it cleared by now.
        GetFileData(extreme.spec, extreme.record, cInfo->scratchRefNum);
        Select(cInfo, window, extreme.spec, extreme.record, extreme.line, false);
    }
    DrawSelectionSize(cInfo, window);
}

void AfterArrow(CatalogWindowInfo* cInfo, WindowRef window) {
    DrawSelectionSize(cInfo, window);
    // A pending rename is cancelled here once renaming exists.
}

}  // namespace

void DoDownArrow(CatalogWindowInfo* cInfo, WindowRef window, bool shift) {
    DataPtr spec;
    FileDirInfo record;
    if (const SelectionEntry* tail = cInfo->selectionTail) {
        // Copied now because ClearSelectionList deletes the entry that tail points to; tail must
        // not be used after it.
        const int32_t line = tail->line;
        if (GetNextEntry(cInfo, tail->spec, true, spec, record)) {
            if (!shift) ClearSelectionList(cInfo, window, false);
            SetupOffscreenEntry1(cInfo, window, spec, line + 1, 1);
            if (line + 1 > cInfo->pane1TopLine + cInfo->pane1PageLines - 2) {
                USetLongScrollBarValue(&cInfo->pane1ScrollBar, UGetLongScrollBarValue(&cInfo->pane1ScrollBar) + 1);
                ScrollDown1(cInfo, window);
            }
            GetFileData(spec, record, cInfo->scratchRefNum);
            Select(cInfo, window, spec, record, line + 1, shift);
        } else if (GetLastEntry(cInfo, spec, record)) {
            const int32_t last = int32_t(cInfo->lineCount) - 1;
            SetupOffscreenEntry1(cInfo, window, spec, last, 1);
            // Passes false even with Shift, since extending onto an item that is already selected
            // would deselect it.
            Select(cInfo, window, spec, record, last, false);
        }
    } else if (GetFirstEntry(cInfo, spec, record)) {
        SetupOffscreenEntry1(cInfo, window, spec, 0, 0);
        Select(cInfo, window, spec, record, 0, false);
    }
    AfterArrow(cInfo, window);
}

// The mirror of DoDownArrow, working from the head, the lowest selected line; with nothing
// selected it starts at the last line.
void DoUpArrow(CatalogWindowInfo* cInfo, WindowRef window, bool shift) {
    DataPtr spec;
    FileDirInfo record;
    if (const SelectionEntry* head = cInfo->selectionHead) {
        const int32_t line = head->line;
        if (GetPrevEntry(cInfo, head->spec, spec, record)) {
            if (!shift) ClearSelectionList(cInfo, window, false);
            SetupOffscreenEntry1(cInfo, window, spec, line - 1, 0);
            if (line - 1 < cInfo->pane1TopLine) {
                USetLongScrollBarValue(&cInfo->pane1ScrollBar, UGetLongScrollBarValue(&cInfo->pane1ScrollBar) - 1);
                ScrollUp1(cInfo, window);
            }
            GetFileData(spec, record, cInfo->scratchRefNum);
            Select(cInfo, window, spec, record, line - 1, shift);
        } else if (GetFirstEntry(cInfo, spec, record)) {
            SetupOffscreenEntry1(cInfo, window, spec, 0, 0);
            Select(cInfo, window, spec, record, 0, false);
        }
    } else if (GetLastEntry(cInfo, spec, record)) {
        const int32_t last = int32_t(cInfo->lineCount) - 1;
        SetupOffscreenEntry1(cInfo, window, spec, last, 1);
        Select(cInfo, window, spec, record, last, false);
    }
    AfterArrow(cInfo, window);
}

void DoTab(CatalogWindowInfo* cInfo, WindowRef window) { TabStep(cInfo, window, true); }
void DoShiftTab(CatalogWindowInfo* cInfo, WindowRef window) { TabStep(cInfo, window, false); }

void SelectString(CatalogWindowInfo* cInfo, WindowRef window, uint8_t character, uint32_t when) {
    // The signed difference keeps the test right when the tick count wraps. After a key at tick
    // 1000, one at 1045 continues the text and one at 1046 starts it anew.
    if (int32_t(when - resetTime) > 0) bufferStr[0] = 0;
    resetTime = when + ticksTilReset;
    if (character >= 'a' && character <= 'z') character = uint8_t(character - 'a' + 'A');
    if (bufferStr[0] < kMaxTyped) bufferStr[++bufferStr[0]] = character;
    NamedLine best, n;
    if (!GetFirstEntry(cInfo, n.spec, n.record)) return;
    // The first line is the starting best, so some line gets selected even when no name resembles
    // the typed text.
    best.spec = n.spec;
    best.record = n.record;
    best.line = 0;
    UpperName(cInfo, best.spec, best.record, best.name);
    int32_t i = 0;
    do {
        UpperName(cInfo, n.spec, n.record, n.name);
        bool exact = false;
        if (CalculateStrDelta(best.name, n.name, bufferStr, &exact) || exact) {
            best.spec = n.spec;
            best.record = n.record;
            best.line = i;
            std::memcpy(best.name, n.name, sizeof n.name);
            // The first exact match in display order wins; later lines are not looked at.
            if (exact) break;
        }
        ++i;
    } while (GetNextEntry(cInfo, n.spec, true, n.spec, n.record));
    SetupOffscreenEntry1(cInfo, window, best.spec, best.line, 2);
    const SelectionEntry* head = cInfo->selectionHead;
    // When the best line is already the sole selection it is left alone, so typing on does not
    // clear and select it again.
    if (!(head && !head->next && DataEqual(head->spec, best.spec))) {
        ClearSelectionList(cInfo, window, true);
        GetFileData(best.spec, best.record, cInfo->scratchRefNum);
        Select(cInfo, window, best.spec, best.record, best.line, false);
    }
    DrawSelectionSize(cInfo, window);
}

void DoSelectAll(CatalogWindowInfo* cInfo, WindowRef window) {
    ReallocateBuffer();
    // Rows below are relative to pane 1, and AddASelection adds pane 2's top line when this is
    // set, which would store wrong line numbers.
    pane2Selected = 0;
    DataPtr spec;
    FileDirInfo record;
    int32_t i = 0;
    for (bool have = GetFirstEntry(cInfo, spec, record); have; have = GetNextEntry(cInfo, spec, true, spec, record)) {
        StepLongOperation(kOSDontActivateProgressWindow);
        // Selected items are skipped because AddASelection with extend set would deselect them;
        // their lines are still counted in i.
        if (!(record.flags & kFDSelected)) {
            // No entry could be had (its alert has shown): what is selected stays.
            if (!AddASelection(cInfo, window, spec, record, i - cInfo->pane1TopLine, true, 1, false)) break;
        }
        ++i;
        if (CheckForOutOfMem()) break;
    }
    // The additions were made without redrawing, so the window is drawn once here, also after an
    // early stop.
    CMarkWindowContentAsDirty(cInfo);
    CDrawWindow(window);
    DrawSelectionSize(cInfo, window);
}

void DoCmdUpArrow(CatalogWindowInfo* cInfo, WindowRef window) {
    // Without a level stack there is no level to leave.
    if (!cInfo->levelStack) return;
    GoUpInHierarchy(cInfo, window);
    UpdatePanes(cInfo, window);
    CMarkWindowContentAsDirty(cInfo);
    CDrawWindow(window);
    SetUpWindowTitle(cInfo, window);
}

void DoCmdDownArrow(CatalogWindowInfo* cInfo, WindowRef window) {
    const SelectionEntry* head = cInfo->selectionHead;
    if (!head) return;
    FileDirInfo record;
    GetFileData(head->spec, record, cInfo->scratchRefNum);
    // Only a single selected container is entered; several items, or one that is no container, are
    // opened instead.
    if (!head->next && (record.flags & kFDContainer)) {
        GoDownInHierarchy(cInfo, window, head->spec, head->line);
        DrawHierarchyLevel(cInfo, window, false);
        DrawUpButton(cInfo, window, false);
        SetUpWindowTitle(cInfo, window);
        return;
    }
    DoFinderLaunch(HeaderOf(cInfo), window);
}
