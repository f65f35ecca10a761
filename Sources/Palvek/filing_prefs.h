// The preference globals with their built-in defaults and their bit names,
// the preferences file that keeps them between runs with the list of
// catalogs to reopen, and the copying of list settings to and from a catalog.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Sources/Drawing/display.h"
#include "Toolbox/Files.h"
#include "Toolbox/MacTypes.h"

struct CatalogWindowInfo;
namespace tb {
struct Window;
}
using WindowRef = tb::Window*;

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

// The label printer's alignment: offsets below 10 inches or 25.4 cm, their
// signs (non-zero: down or right as they stand) and the units (non-zero: cm).
#pragma pack(push, 2)
struct PrintTweak {
    float verticalOffset;
    float horizontalOffset;
    uint8_t verticalPositive;
    uint8_t horizontalPositive;
    uint8_t tweakUnits;
    uint8_t spare;
};
#pragma pack(pop)
static_assert(sizeof(PrintTweak) == 12, "the printer alignment is 12 bytes");

constexpr uint32_t kDefaultPrefFlags = 0x02000000;
constexpr uint32_t kDefaultScanFlags = 0x7AF0C000;

extern uint32_t gPrefFlags;
extern uint32_t gScanFlags;
extern int16_t gCurrentFont;
extern uint16_t gFontSize;
// The point sizes the fonts and icons dialog can set: its menu's, and what
// the Other size field takes (three digits).
constexpr uint16_t kSmallestFontSize = 1;
constexpr uint16_t kLargestFontSize = 999;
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
extern PrintTweak printTweak;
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
// gRulerHeight and gStatusHeight from gShowRuler and the appearance.
void SetStatusHeights();

// The list defaults of new catalogs given to one catalog, after alert 70
// (its sort order stays; it becomes unsaved).
void CopyAppPrefsToDocument(CatalogWindowInfo* record, WindowRef window);
// One catalog's columns, status bar and sort order made the defaults of new
// catalogs, after alert 69, and saved.
void CopyDocumentPrefsToApp(CatalogWindowInfo* record);

// ---- The preferences file ----

constexpr tb::OSType kPrefsFileType = tb::FourCC("pref");
constexpr uint32_t kPrefsVersion = 5;
constexpr uint32_t kPrefsFixedSize = 746;
constexpr int kMaxReopenEntries = 256;
constexpr int16_t kPrefsUnreadableAlert = 120;

// Reads the file into the globals (once, at start-up, after the defaults).
// Returns the first file error or 0. A file that cannot be used is left as it
// is and the user is told; the defaults stay.
tb::OSErr LoadPreferencesFile();
// Writes the version-5 fixed part to a new file beside the old one and renames
// it over, which also empties the list of documents to reopen.
tb::OSErr SavePreferencesFile();
// The file to read: the current name in the program's folder, then in the
// preferences folder, then the alternative name in the same order. fnfErr when none.
tb::OSErr FFindAnyPreferencesFile(tb::FSRef* out);
// The file to write: the current name in the program's folder when it is
// there, else in the preferences folder; with `create` set, the reference in
// the preferences folder is given when the file is nowhere yet (the save makes it).
tb::OSErr FFindCurrentPreferencesFile(bool create, tb::FSRef* out);
// Appends a reopen entry for a catalog that has a document of its own.
void RecordWindowFile(CatalogWindowInfo* record, WindowRef window);
// Opens the documents of the reopen list, last entry first, so that the window
// that was in front at the quit ends in front; true when one opened.
bool OpenLastFiles();
// Sets or clears the bits of both words that the old flags word of versions 1-3 holds.
void LoadOldBitFlags(uint32_t* prefFlags, uint32_t* scanFlags, const uint32_t* oldWord);

// The codec, apart from the file.
// The version-5 image of the globals.
void BuildPreferencesImage(uint8_t out[kPrefsFixedSize]);
enum PrefsImageState { kPrefsSound, kPrefsDamaged, kPrefsUnknownVersion };
// Checks an image (the file's first bytes) and, when sound, gives the offset
// of the reopen list; `image` may hold more than the fixed part.
PrefsImageState CheckPreferencesImage(const uint8_t* image, size_t size, uint32_t& listStart);
// Applies a sound image to the globals: each value in range replaces the
// current one, each other keeps it.
void ApplyPreferencesImage(const uint8_t* image, size_t size);
// One entry of the reopen list: the read-only request and the alias.
struct ReopenEntry {
    bool readOnly = false;
    std::vector<uint8_t> alias;
};
// The entries from `listStart` on, in file order; the list ends at the first
// flag above 1, an alias too short for its header or running past the end,
// or after kMaxReopenEntries.
std::vector<ReopenEntry> ParseReopenList(const uint8_t* file, size_t size, uint32_t listStart);
// The documents the reopen list names that can be found, in file order.
struct ReopenDocument {
    bool readOnly = false;
    tb::FSRef ref;
};
std::vector<ReopenDocument> CollectLastFiles();

// Whether a name kept in the file names `name`, case ignored: a stored name
// cut to its field's `maxLength` matches every longer name that begins with
// it; a shorter one matches only the same name.
bool StoredPrefNameMatches(const unsigned char* stored, size_t maxLength, const unsigned char* name);
