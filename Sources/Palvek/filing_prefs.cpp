// The preference globals and their built-in defaults.
#include "Sources/Palvek/filing_prefs.h"

#include <cstring>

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

static const uint16_t kDefaultWidths[kColumnCount] = {240, 50, 130, 40, 40, 100, 100, 50,  100,
                                                      60,  30, 30,  200, 60, 60, 200, 40, 200};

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
        x = int16_t(h.frame.right + 10);
    }
}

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

void SetStatusHeights() {
    gRulerHeight = gShowRuler ? 30 : 0;
    gStatusHeight = int16_t(gRulerHeight + (gHaveAqua ? 16 : 20));
}

// The tables hold their defaults from the start, before any start-up code runs.
static const bool sDefaultsSet = (SetDefaultPreferences(), true);
