// Window records and catalog windows: the head every window record starts
// with, the catalog window record (its first 624 bytes are the stored catalog
// header), the application's window list and its View menu items, catalog
// window creation, titles, drawing requests, scroll bar layout, activation,
// closing with the save question, and quitting.
// Calls the Toolbox's windows, controls and menus, the catalog model and the list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Sources/Drawing/display.h"
#include "Sources/Palvek/dataMem.h"
#include "Toolbox/Files.h"
#include "Toolbox/MacTypes.h"
#include "Toolbox/Memory.h"
#include "Toolbox/Windows.h"

namespace tb {
struct Window;
struct PMPrintSettings;
struct PMPageFormat;
}  // namespace tb
using WindowRef = tb::Window*;

// WindowKind: the value of windowType.
enum WindowKind : uint16_t {
    catalogType = 0,
    searchReportType = 1,
    labelReportType = 2,
    getInfoType = 3,
    labelEditorType = 4,
    labelPreviewType = 5,
};

#pragma pack(push, 2)
// The stored catalog header, host order in memory; the document codec
// converts it field by field. Offsets are those of the file.
struct CatFileData {
    uint32_t signature1;            // 0   'disk'
    uint32_t signature2;            // 4   'vorn'
    uint32_t notInterpreted8;       // 8
    uint16_t windowType;            // 12
    uint16_t fileFormat;            // 14
    uint32_t firstBlockPos;         // 16
    uint32_t notInterpreted20;      // 20
    int16_t catalogID[3];           // 24
    uint32_t notUsed30;             // 30  0xFFFFFFFF
    ColumnHeader columns[18];       // 34
    uint16_t columnWidths[18];      // 358
    uint32_t totalFiles;            // 394
    uint32_t totalArchives;         // 398
    uint32_t volumeCount;           // 402
    int16_t columnSlotOfKind[18];   // 406
    uint8_t notInterpreted442[8];   // 442
    int16_t headerTop;              // 450
    int16_t listTop;                // 452
    uint8_t showStatusBar;          // 454
    uint8_t notInterpreted455;      // 455
    uint32_t signature3;            // 456 '1.00'
    uint16_t fileSortMethod;        // 460
    uint16_t volumeSortMethod;      // 462
    uint8_t fileSortDescending;     // 464
    uint8_t volumeSortDescending;   // 465
    uint16_t startingSerial;        // 466
    uint32_t lineCount;             // 468
    int32_t pane1TopLine;           // 472
    int32_t pane2TopLine;           // 476
    int16_t pane1PageLines;         // 480
    int16_t pane2PageLines;         // 482
    tb::Rect windowBounds;          // 484
    uint16_t windowValueA;          // 492
    uint16_t windowValueB;          // 494
    uint8_t legacyPrintRecord[120]; // 496
    uint32_t signature4;            // 616 'bryl'
    uint32_t viewFlags;             // 620 bit 31 = show hidden items
};
#pragma pack(pop)
static_assert(sizeof(CatFileData) == 624, "the stored catalog header is 624 bytes");

constexpr uint32_t kViewShowHidden = 0x80000000;

// A tagged block of a catalog: {tag, data, next}.
struct TaggedBlock {
    OSType tag = 0;
    tb::Handle data = nullptr;
    TaggedBlock* next = nullptr;
};

struct OffscreenEntry;
struct SelectionEntry;
struct HierarchyLevel;

// A 32-bit scroll value over a 16-bit control.
struct LongScrollBar {
    void* control = nullptr;
    int32_t value = 1;
    int32_t viewSize = 0;
    int32_t minimum = 1;
    int32_t maximum = 1;
};

// Comparators of the window's sort methods: negative when A comes first.
using FileCompareProc = int16_t (*)(CatalogWindowInfo* cInfo, const DataPtr& a, const FileDirInfo& itemA,
                                    const DataPtr& b, const FileDirInfo& itemB);
using VolumeCompareProc = int16_t (*)(CatalogWindowInfo* cInfo, VolumeHandle a, VolumeHandle b);

// The catalog window record. Run-time links are members of their own and are
// never taken from the stored header's bytes.
struct CatalogWindowInfo : CatFileData {
    WindowRef nextWindow = nullptr;
    WindowRef window = nullptr;

    OffscreenEntry* pane1RowsHead = nullptr;
    OffscreenEntry* pane1RowsTail = nullptr;
    OffscreenEntry* pane2RowsHead = nullptr;
    OffscreenEntry* pane2RowsTail = nullptr;
    VolumeHandle volumeListHead = nullptr;
    VolumeHandle volumeListTail = nullptr;
    TaggedBlock* taggedBlocks = nullptr;
    int16_t splitY = 0;
    SelectionEntry* selectionHead = nullptr;
    SelectionEntry* selectionTail = nullptr;
    FileCompareProc fileCompare = nullptr;
    VolumeCompareProc volumeCompare = nullptr;
    uint8_t rebuildPane1 = 0;
    uint8_t rebuildPane2 = 0;
    uint8_t recountSelection = 0;
    uint8_t volumeRemoved = 0;
    uint64_t selectedBytes = 0;
    uint32_t selectedItems = 0;
    uint32_t selectedHidden = 0;
    uint32_t selectionEntries = 0;  // entries of the selection list, kept by its operations
    // The selection list's own: its entries by item, in buckets chained
    // through their sameBucket link, and the entry it linked in last.
    std::vector<SelectionEntry*> selectionBuckets;
    SelectionEntry* selectionLastInserted = nullptr;
    tb::FSRef documentRef;
    tb::FSRef scratchFileRef;
    tb::FSRef extScratchFileRef;
    tb::Handle labelList = nullptr;
    int16_t labelListSortKey = 1;
    uint8_t labelListSortReverse = 0;
    uint32_t labelListCount = 0;  // run-time only: 32 bits, so large copy counts never wrap
    uint32_t labelTotal = 0;
    WindowRef labelListWindow = nullptr;
    tb::FSIORefNum documentRefNum = 0;
    tb::FSIORefNum scratchRefNum = 0;
    tb::FSIORefNum extScratchRefNum = 0;
    uint8_t savedState = 1;
    uint8_t readOnly = 0;
    uint8_t importedOldFormat = 0;
    LongScrollBar hScrollBar;
    LongScrollBar pane1ScrollBar;
    LongScrollBar pane2ScrollBar;
    HierarchyLevel* levelStack = nullptr;
    uint16_t placardWidth = 192;
    uint16_t fileSortColumn = 0;
    uint16_t volumeSortColumn = 0;
    uint16_t untitledNumber = 0;
    uint8_t dragInProgress = 0;
    uint8_t needsSetUpList = 0;
    uint8_t needsSelectionReorder = 0;
    int16_t noteExtID = kDefaultNoteExtID;
    int16_t versionExtID = kDefaultVersionExtID;
    int16_t commentExtID = kDefaultCommentExtID;
    int16_t aliasExtID = kDefaultAliasExtID;
    int16_t nameExtID = kDefaultNameExtID;
    int16_t userVolumeExtID = kDefaultUserVolumeExtID;
    int16_t pathExtID = kDefaultPathExtID;
    int16_t unicodeNameExtID = kDefaultUnicodeNameExtID;
    tb::PMPrintSettings* printSettings = nullptr;
    tb::PMPageFormat* pageFormat = nullptr;

    CatalogWindowInfo() : CatFileData{} {}
};

// The record of a new catalog window: the stored header with the application's
// defaults, the run-time part, the print objects and the tagged blocks 'cver',
// 'extd', 'pgft' and 'ptst'. Null when memory runs out.
CatalogWindowInfo* NewCatalogWindowRecord(WindowRef window, const tb::Rect& windowBounds);
// Releases a catalog window record with its volumes, tagged blocks, label list
// and print objects; null does nothing.
void DisposeCatalogWindowRecord(CatalogWindowInfo* record);
// columnSlotOfKind from the columns in use: 0xFFFF for kinds not shown.
void SetupHeaderPtrs(CatalogWindowInfo* record);

// ---------------------------------------------------------------------------
// Window records and the window list

#pragma pack(push, 2)
// The head of every window record. A catalog record keeps its stored header's
// first 12 bytes and fileFormat around windowType; its run-time links are the
// CatalogWindowInfo members of the same names.
struct WindowInfoHeader {
    uint8_t kindSpecific[12];
    uint16_t windowType;
    uint16_t kindSpecific14;
    WindowRef nextWindow;
    WindowRef window;
};
#pragma pack(pop)
static_assert(offsetof(CatFileData, windowType) == offsetof(WindowInfoHeader, windowType),
              "every record keeps its kind at the same place");

// The record in a window's reference constant, or null.
WindowInfoHeader* GetWindowRecord(WindowRef window);
inline WindowInfoHeader* HeaderOf(CatalogWindowInfo* record) { return reinterpret_cast<WindowInfoHeader*>(record); }
// The record as a catalog record; null for a record of another kind.
CatalogWindowInfo* CatalogRecord(WindowInfoHeader* record);
inline CatalogWindowInfo* CatalogRecordOf(WindowRef window) { return CatalogRecord(GetWindowRecord(window)); }
// A new head-only record (Get Info, label editor, label preview).
WindowInfoHeader* NewWindowInfoHeader(uint16_t windowType, WindowRef window);

extern WindowRef gFirstWindow;
extern uint16_t gNumberOfWindows;
extern uint16_t gWindowNumber;
extern uint16_t gMenuItem;
extern WindowRef gTargetWindow;
extern WindowRef gFoundWindow;
extern bool gDoneCounting;
extern uint16_t gUntitledWindowNumber;
extern uint16_t gWindowPos;
// Set by the click handlers around the standard handling: redraw requests
// then do the list's set-up work at once.
extern bool g_wDrawEventDisabled;
// The search report window (0 = none); the report windows set it.
extern WindowRef gSearchResultWindow;

// Window helpers: an application window (window kind 8); the saved state of a
// catalog with the window's modified mark; whether the front window is an
// untitled, unchanged catalog whose list was never laid out; bringing a
// window to the front.
bool IsAppWindow(WindowRef window);
void USetFileSavedState(CatalogWindowInfo* record, WindowRef window, bool saved);
bool UIsTopWindowEmpty();
void USelectWindow(WindowRef window);

// ---------------------------------------------------------------------------
// Catalog windows

// The attributes of a document window (catalogs, reports, the label editor):
// resizable with the standard frame controls, drawn live while resized, and
// the only kind of window that shows the menu bar. Other windows (Get Info,
// progress, dialogs) go without a bar; their command keys still reach the
// menus through the main loop.
constexpr uint32_t kDocumentWindowAttributes = tb::kWindowStandardDocumentAttributes |
                                               tb::kWindowLiveResizeAttribute | tb::kWindowStandardHandlerAttribute |
                                               tb::kWindowMenuBarAttribute;

bool DoNewCatalogWindow();
void SetUpWindowTitle(CatalogWindowInfo* record, WindowRef window);
// The window's file name: the document's, the untitled name, a report's
// source catalog's, or the window's title.
tb::OSErr GetWindowFileName(WindowInfoHeader* record, tb::Str255 name);
// The same whole, in UTF-8: a document's file name as it stands on disk.
std::string GetWindowFileNameUTF8(WindowInfoHeader* record);
void CDrawWindow(WindowRef window);
void CMarkWindowContentAsDirty(CatalogWindowInfo* record);
void CMarkWindowAsNeedingReorderSelections(CatalogWindowInfo* record);
void ResetScrollbars(CatalogWindowInfo* record, WindowRef window);
void SetUpControlPanelDimensions(CatalogWindowInfo* record, WindowRef window);
tb::Rect WCalcSplitBoxRect(CatalogWindowInfo* record, WindowRef window);
tb::Rect GetWindowStructureRect(WindowRef window);

// The window list and its items in the View menu (from item 9, Ctrl+1..9).
void AddWindowToMenu(WindowRef window);
void RemoveWindowFromMenu(WindowRef window);
void ResetViewMenu();
void DoSelectFromWindowsMenu(uint16_t item);
uint16_t GetMenuItemForWindow(WindowRef window);
using WindowListProc = void (*)();
using WindowEachProc = void (*)(WindowRef window);
void ForEachWindowDo(WindowListProc start, WindowEachProc each, WindowListProc end);

void DoActivateWindow(WindowRef window, bool activate);
void WHandleActiviatedWindow(WindowRef window);
void WHandleDeactivatedWindow(WindowRef window);

void CloseAnyWindow(WindowRef window);
void DoCloseWindow(WindowRef window);
void DisposeLinkedSearchWindow(WindowRef catalogWindow);
void DoQuit();
