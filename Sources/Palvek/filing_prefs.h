// The preference globals with their built-in defaults, and their bit names.
#pragma once

#include <cstdint>

#include "Sources/Drawing/display.h"
#include "Toolbox/MacTypes.h"

// gPrefFlags bits.
enum : uint32_t {
    kPrefGetInfoTwoItems = 0x80000000,
    kPrefRelativeDates = 0x02000000,
    kPrefDatesWithTime = 0x01000000,
    kPrefEmptyTrashWithoutAsking = 0x00800000,
    kPrefNeverCondense = 0x00400000,
    kPrefNoSplash = 0x00200000,
    kPrefReportsUseListFont = 0x00100000,
    kPrefPlainListBackground = 0x00080000,
    kPrefOpenReadOnly = 0x00040000,
};

// gScanFlags bits.
enum : uint32_t {
    kScanUpdateWithoutAsking = 1u << 31,
    kScanStuffItZipArchives = 1u << 30,
    kScanCompactProArchives = 1u << 29,
    kScanAliases = 1u << 27,
    kScanDesktopDatabaseFiles = 1u << 26,
    kScanDesktopFolder = 1u << 25,
    kScanTrash = 1u << 24,
    kScanInvisibleItems = 1u << 23,
    kScanMatchByCreationDate = 1u << 22,
    kScanMatchByName = 1u << 21,
    kScanAutoNewInFront = 1u << 19,
    kScanAutoKnownInFront = 1u << 18,
    kScanAutoNewInBackground = 1u << 17,
    kScanAutoKnownInBackground = 1u << 16,
    kScanNoIdentFiles = 1u << 15,
    kScanInvisibleAreHidden = 1u << 14,
    kScanLogicalSizes = 1u << 13,
    kScanVersions = 1u << 12,
    kScanOption11 = 1u << 11,
    kScanBlankCustomIconItems = 1u << 10,
};

constexpr uint32_t kDefaultPrefFlags = 0x02000000;
constexpr uint32_t kDefaultScanFlags = 0x7AF0C000;

extern uint32_t gPrefFlags;
extern uint32_t gScanFlags;
extern int16_t gCurrentFont;
extern uint16_t gFontSize;
extern uint16_t gIconSize;
extern int16_t gPrintingCurrentFont;
extern uint16_t gPrintingFontSize;
extern uint16_t gNewPrintingIconSize;
extern uint16_t gFileSortNum;
extern uint16_t gVolumeSortNum;
extern uint8_t gFSortDescending;
extern uint8_t gVSortDescending;
extern uint8_t gShowRuler;
extern uint8_t gIncludeTime;
extern uint16_t defaultHeaderWidth[kColumnCount];
extern uint8_t defaultHeaderVisible[kColumnCount];
extern ColumnHeader gDefaultCHeaders[kColumnCount];
extern tb::Str31 defaultLabelTemplate;
extern tb::Str31 defaultLabelSheetLayout;
extern uint8_t openLastUsedFiles;
extern uint8_t rememberWindowPositions;
extern int16_t defaultWindowSize[2];
extern uint8_t exportUsingCommas;
extern tb::OSType textCreator;
extern tb::Str4 indentChars;
extern uint8_t gExportOptions[6];
extern uint32_t gAutoFilterFlags;
extern uint32_t gDupFileFlags;
extern uint16_t printMode;
extern uint32_t gTemporaryDataVolumeCrDate;
extern tb::Str255 gTemporaryDataVolumeName;
// Heights new catalog windows take from the status-bar setting.
extern int16_t gRulerHeight;
extern int16_t gStatusHeight;
extern bool gHaveAqua;

// Sets every preference global to its built-in default, gDefaultCHeaders
// built from the width and visibility tables.
void SetDefaultPreferences();
// Fills the default column headers from defaultHeaderVisible and defaultHeaderWidth.
void BuildDefaultColumnHeaders();
