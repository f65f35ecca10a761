// The preference globals and their built-in defaults, and the copying of a
// catalog's list settings to and from them. Calls the window, menu, sorting
// and selection code and the alerts.
#include "Sources/Palvek/filing_prefs.h"

#include <cstring>

#include "Sources/Dialogs/dialogs.h"
#include "Sources/Drawing/sorting.h"
#include "Sources/Interface/selection.h"
#include "Sources/Palvek/menus.h"
#include "Sources/Windows/windows.h"

// The literal values here are in place before sDefaultsSet runs SetDefaultPreferences at start-up
// and writes most of them again. A default changed only here is therefore overwritten, so both
// places must agree.
uint32_t gPrefFlags = kDefaultPrefFlags;
uint32_t gScanFlags = kDefaultScanFlags;
int16_t gCurrentFont = 1;
uint16_t gFontSize = 9;
uint16_t gIconSize = 16;
int16_t gPrintingCurrentFont = 1;
uint16_t gPrintingFontSize = 9;
uint16_t gNewPrintingIconSize = 16;
uint16_t gFileSortNum = 1;
uint16_t gVolumeSortNum = 1;
uint8_t gFSortDescending = 0;
uint8_t gVSortDescending = 0;
uint8_t gShowRuler = 1;
uint8_t gIncludeTime = 0;
uint16_t defaultHeaderWidth[kColumnCount];
uint8_t defaultHeaderVisible[kColumnCount];
ColumnHeader gDefaultCHeaders[kColumnCount];
tb::Str31 defaultLabelTemplate;
tb::Str31 defaultLabelSheetLayout;
uint8_t openLastUsedFiles = 1;
uint8_t rememberWindowPositions = 0;
// Index 0 scales the height and index 1 the width, in halves of the room beyond the smallest
// window: 0 adds none, 1 half, 2 all. PlaceDocumentWindow then caps the width by the columns.
int16_t defaultWindowSize[2] = {1, 2};
uint8_t exportUsingCommas = 0;
tb::OSType textCreator = tb::FourCC("ttxt");
tb::Str4 indentChars = {1, ' '};
uint8_t gExportOptions[6] = {1, 1, 0, 0, 0, 0};
uint32_t gAutoFilterFlags = 0x81900000;
uint32_t gDupFileFlags = 0x899C0000;
PrintTweak printTweak = {};
uint16_t printMode = 1;
uint32_t gTemporaryDataVolumeCrDate = 0;
tb::Str255 gTemporaryDataVolumeName;
int16_t gRulerHeight = 30;
int16_t gStatusHeight = 46;
bool gHaveAqua = true;

// Indexed by column kind, not by the position of a column on the screen.
static const uint16_t kDefaultWidths[kColumnCount] = {240, 50, 130, 40, 40, 100, 100, 50,  100,
                                                      60,  30, 30,  200, 60, 60, 200, 40, 200};

// Packs the visible kinds into the first slots in kind order, leaving no gap between them.
// LastDefaultColumnRight relies on this, because it stops at the first slot not in use.
void BuildDefaultColumnHeaders() {
    for (ColumnHeader& h : gDefaultCHeaders) h = ColumnHeader{};
    int slot = 0;
    int16_t x = 5;
    for (int kind = 0; kind < kColumnCount; ++kind) {
        if (!defaultHeaderVisible[kind]) continue;
        ColumnHeader& h = gDefaultCHeaders[slot++];
        h.inUse = defaultHeaderVisible[kind];
        h.headerNumber = int16_t(kind + 1);
        h.kind = int16_t(kind);
        h.width = defaultHeaderWidth[kind];
        h.frame = {1, x, 16, int16_t(x + h.width)};
        // Leaves 10 between columns: widths 240 and 50 give frames from 5 to 245 and from 255 to
        // 305.
        x = int16_t(h.frame.right + 10);
    }
}

// Reads gHaveAqua but does not set it, so that must hold its value beforehand.
void SetDefaultPreferences() {
    gPrefFlags = kDefaultPrefFlags | (gHaveAqua ? uint32_t(kPrefPlainListBackground) : 0u);
    gScanFlags = kDefaultScanFlags;
    gCurrentFont = 1;
    gFontSize = 9;
    gIconSize = 16;
    gPrintingCurrentFont = 1;
    gPrintingFontSize = 9;
    gNewPrintingIconSize = 16;
    gFileSortNum = 1;
    gVolumeSortNum = 1;
    gFSortDescending = 0;
    gVSortDescending = 0;
    gShowRuler = 1;
    gIncludeTime = 0;
    std::memcpy(defaultHeaderWidth, kDefaultWidths, sizeof defaultHeaderWidth);
    // Clearing the whole table first leaves just the four kinds set below visible, whatever was
    // chosen before. Both tables must be filled before the headers are built from them.
    std::memset(defaultHeaderVisible, 0, sizeof defaultHeaderVisible);
    defaultHeaderVisible[kColumnName] = defaultHeaderVisible[kColumnSize] = 1;
    defaultHeaderVisible[kColumnKind] = defaultHeaderVisible[kColumnModified] = 1;
    BuildDefaultColumnHeaders();
    defaultLabelTemplate[0] = 0;
    defaultLabelSheetLayout[0] = 0;
    openLastUsedFiles = 1;
    rememberWindowPositions = 0;
    defaultWindowSize[0] = 1;
    defaultWindowSize[1] = 2;
    exportUsingCommas = 0;
    textCreator = tb::FourCC("ttxt");
    // The first byte is the Pascal string's length, so this is one space.
    indentChars[0] = 1;
    indentChars[1] = ' ';
    const uint8_t exportDefaults[6] = {1, 1, 0, 0, 0, 0};
    std::memcpy(gExportOptions, exportDefaults, sizeof gExportOptions);
    gAutoFilterFlags = 0x81900000;
    gDupFileFlags = 0x899C0000;
    printMode = 1;
    printTweak = PrintTweak{};
    gTemporaryDataVolumeCrDate = 0;
    gTemporaryDataVolumeName[0] = 0;
    SetStatusHeights();
}

// The status height includes the ruler height, so the ruler comes first. With gHaveAqua set, a
// shown ruler gives 30 and 46, a hidden one 0 and 16.
void SetStatusHeights() {
    gRulerHeight = gShowRuler ? 30 : 0;
    gStatusHeight = int16_t(gRulerHeight + (gHaveAqua ? 16 : 20));
}

// The tables hold their defaults from the start, before any start-up code runs.
static const bool sDefaultsSet = (SetDefaultPreferences(), true);

// ---- Copying list settings between a catalog and the defaults ----

// Asks alert `number` about the catalog by its window's file name; true for item 1.
static bool ConfirmCopy(CatalogWindowInfo* record, int16_t number) {
    // Starting from 0 means that an alert that stores no item counts as a refusal.
    int16_t item = 0;
    DStandardAlertUTF8(kAlertCaution, number, {GetWindowFileNameUTF8(HeaderOf(record)), "", "", ""},
                       kAlertDefault1Cancel2, &item);
    return item == 1;
}

// A null record or a refused alert leaves the catalog untouched.
void CopyAppPrefsToDocument(CatalogWindowInfo* record, WindowRef window) {
    if (!record || !ConfirmCopy(record, 70)) return;
    std::memcpy(record->columns, gDefaultCHeaders, sizeof record->columns);
    std::memcpy(record->columnWidths, defaultHeaderWidth, sizeof record->columnWidths);
    record->showStatusBar = gShowRuler;
    record->headerTop = gShowRuler ? 30 : 0;
    // Repeats the arithmetic of SetStatusHeights for this one catalog, so the two must change
    // together.
    record->listTop = int16_t(record->headerTop + (gHaveAqua ? 16 : 20));
    // The catalog keeps its own order; the columns that show it are new.
    SetSortingMethod(record, int16_t(record->fileSortMethod), int16_t(record->volumeSortMethod), true);
    // Directions pass through the same function as methods, coded as 15 plus the flag for files
    // and 16 plus the flag for volumes. A file flag of 1 and a volume flag of 0 thus both give 16,
    // told apart by argument position.
    SetSortingMethod(record, int16_t(15 + record->fileSortDescending), int16_t(16 + record->volumeSortDescending),
                     true);
    ReorderSelectionList(record);
    SetupHeaderPtrs(record);
    // The columns are part of the document, so the catalog now differs from it.
    USetFileSavedState(record, window, false);
    CMarkWindowAsNeedingReorderSelections(record);
    CMarkWindowContentAsDirty(record);
    CDrawWindow(window);
    ResetTheMenus(HeaderOf(record), HeaderOf(record));
}

void CopyDocumentPrefsToApp(CatalogWindowInfo* record) {
    if (!record || !ConfirmCopy(record, 69)) return;
    for (int i = 0; i < kColumnCount; ++i) {
        // Headers are stored by slot but widths and visibility by kind, so i counts slots on this
        // line and kinds in the rest of the loop.
        gDefaultCHeaders[i] = record->columns[i];
        defaultHeaderWidth[i] = record->columnWidths[i];
        const int16_t slot = record->columnSlotOfKind[i];
        // A slot outside the table marks the kind as hidden and also keeps the index in bounds. If
        // kind 3 sits in slot 1, its visibility comes from columns[1].
        defaultHeaderVisible[i] = slot >= 0 && slot < kColumnCount ? record->columns[slot].inUse : 0;
    }
    gShowRuler = record->showStatusBar;
    // The heights are derived again from the ruler setting just copied, not taken from the
    // catalog.
    SetStatusHeights();
    gFSortDescending = record->fileSortDescending;
    gVSortDescending = record->volumeSortDescending;
    gFileSortNum = record->fileSortMethod;
    gVolumeSortNum = record->volumeSortMethod;
    ResetTheMenus(HeaderOf(record), HeaderOf(record));
    // Comes last because the file is written from the globals, which must all be updated by then.
    SavePreferencesFile();
}
