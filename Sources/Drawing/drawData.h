// Cell texts: the text each list column shows for an item, as a
// length-prefixed Mac Roman string (or as UTF-8, where names are kept whole);
// cells with nothing to show get one blank.
#pragma once

#include <cstdint>
#include <string>

#include "Sources/Palvek/dataMem.h"
#include "Toolbox/Drawing.h"
#include "Toolbox/Icons.h"

struct CatalogWindowInfo;
namespace tb {
struct Window;
}

// The texts of the columns, as the list, Get Info, sorting, exports and
// reports show them. `exact` gives sizes in bytes.
void GetNameString(CatalogWindowInfo* cInfo, const DataPtr& spec, const FileDirInfo& record, Str255 text);
void GetSizeString(CatalogWindowInfo* cInfo, const DataPtr& spec, const FileDirInfo& record, Str255 text,
                   bool exact);
void GetTotalString(CatalogWindowInfo* cInfo, const FileDirInfo& record, Str255 text);
void GetTypeString(CatalogWindowInfo* cInfo, const FileDirInfo& record, Str255 text);
void GetCreatorString(CatalogWindowInfo* cInfo, const FileDirInfo& record, Str255 text);
void GetCrDateString(CatalogWindowInfo* cInfo, const FileDirInfo& record, Str255 text);
void GetMdDateString(CatalogWindowInfo* cInfo, const FileDirInfo& record, Str255 text);
void GetFreeString(CatalogWindowInfo* cInfo, const DataPtr& spec, const FileDirInfo& record, Str255 text,
                   bool exact);
void GetScDateString(CatalogWindowInfo* cInfo, const FileDirInfo& record, const VolumeHeader& header, Str255 text);
void GetItemsString(CatalogWindowInfo* cInfo, const FileDirInfo& record, Str255 text);
void GetSerialString(CatalogWindowInfo* cInfo, const FileDirInfo& record, const VolumeHeader& header, Str255 text);
void GetPathString(CatalogWindowInfo* cInfo, const DataPtr& spec, Str255 text);
// The whole path ("Disk:Folder:File"), Mac Roman, however long.
std::string GetFullPath(CatalogWindowInfo* cInfo, const DataPtr& spec);
// The same as UTF-8, each name whole (UTF-8 names where kept).
std::string GetFullPathUTF8(CatalogWindowInfo* cInfo, const DataPtr& spec);
// The path as the Path column shows it: UTF-8, cut to 255 characters with an
// ellipsis. GetPathString gives its Mac Roman form.
std::string GetPathUTF8(CatalogWindowInfo* cInfo, const DataPtr& spec);
void GetKindString(CatalogWindowInfo* cInfo, const DataPtr& spec, const FileDirInfo& record, Str255 text);
void GetLabelString(CatalogWindowInfo* cInfo, const FileDirInfo& record, Str255 text);
void GetDiskLabelString(CatalogWindowInfo* cInfo, const FileDirInfo& record, const VolumeHeader& header,
                        Str255 text);
void GetItemNotesString(CatalogWindowInfo* cInfo, const FileDirInfo& record, const DataPtr& spec, Str255 text);
void GetCommentString(CatalogWindowInfo* cInfo, const FileDirInfo& record, const DataPtr& spec, Str255 text);
void GetVersionString(CatalogWindowInfo* cInfo, const FileDirInfo& record, const DataPtr& spec, Str255 text);

// The text of any column but Locked by its kind, as a cell shows it; empty for Locked.
void GetColumnText(CatalogWindowInfo* cInfo, int16_t kind, const DataPtr& spec, const FileDirInfo& record,
                   Str255 text, bool exact);
// The same as UTF-8, which is what the list draws and copies: the Name and
// Path columns show names whole where the catalog keeps them as UTF-8.
std::string GetColumnTextUTF8(CatalogWindowInfo* cInfo, int16_t kind, const DataPtr& spec, const FileDirInfo& record,
                              bool exact);

// The text after the last '.' of a display name, UTF-8; empty without a '.'.
std::string NameExtension(const unsigned char* name);

// Item kinds by the record. Only containers hold an archive type, so a file
// whose type code happens to begin with 0xFFFF is never taken for a root.
inline bool IsVolumeRootItem(const FileDirInfo& r) {
    return (r.flags & kFDContainer) && r.archiveType == kVolumeRootType;
}
inline bool IsPlainFolderItem(const FileDirInfo& r) { return (r.flags & kFDContainer) && r.archiveType == 0; }

// ---------------------------------------------------------------------------
// Cell geometry, drawing and hit tests. Rows are numbered from 1 at a pane's
// top; pane 0 is the upper pane, 1 the lower; columns go by header number
// (kind + 1). Rectangles are in the window's local coordinates.

struct OffscreenEntry;

// The icons of the list, loaded from the bundle on first use.
extern tb::IconRef g_archiveIcon;
extern tb::IconRef g_lockIcon;
void DDLoadListIcons();

// The pictures of a disclosure triangle, in the order a container opens.
enum DisclosureTriangle : int16_t {
    kTriangleCollapsed = 0,
    kTriangleCollapsedPressed = 1,
    kTriangleHalfway = 2,
    kTriangleExpandedPressed = 3,
    kTriangleExpanded = 4,
};
// The picture of that state for the current appearance; null when the
// bundle lacks it.
tb::IconRef DDDisclosureTriangleIcon(DisclosureTriangle state);

// True when an ancestor below the volume root is an archive; ref then names
// the innermost one. False for a volume root and outside archives.
bool FindParentArchive(CatalogWindowInfo* cInfo, const FileDirInfo& record, DataPtr& ref);

void DDGetRowQDRect(CatalogWindowInfo* cInfo, tb::Window* window, int16_t row, int16_t pane, tb::Rect& rect);
// All zeros when the column is not shown.
void DDGetColumnQDRectForRow(CatalogWindowInfo* cInfo, tb::Window* window, int16_t row, int16_t headerNumber,
                             int16_t pane, tb::Rect& rect);
// The parts of a Name cell; any output may be null. textOnly: the cell is
// too narrow for more than the text, which then takes all of it.
void DDGetNameQDRectsForRow(CatalogWindowInfo* cInfo, tb::Window* window, const FileDirInfo& record, int16_t row,
                            int16_t pane, tb::Rect* triangleRect, tb::Rect* iconRect, tb::Rect* textRect,
                            bool* textOnly);
void DDGetArchiveKindQDRectsForRow(CatalogWindowInfo* cInfo, tb::Window* window, int16_t row, int16_t pane,
                                   tb::Rect* iconRect, tb::Rect* textRect);
void DDGetLockIconQDRectForRow(CatalogWindowInfo* cInfo, tb::Window* window, int16_t row, int16_t pane,
                               tb::Rect* iconRect);

// The item's icon; the caller releases it. Null when there is none.
tb::IconRef DDGetIcon(CatalogWindowInfo* cInfo, const DataPtr& spec, const FileDirInfo& record);

// Cell drawing.
void DrawName(tb::CGContextRef c, CatalogWindowInfo* cInfo, tb::Window* window, OffscreenEntry* entry,
              const DataPtr& spec, const FileDirInfo& record, int16_t row, bool suppressHighlight, int16_t pane,
              bool noTriangle);
void DrawKind(tb::CGContextRef c, CatalogWindowInfo* cInfo, tb::Window* window, OffscreenEntry* entry, int16_t row,
              int16_t pane);
void DrawLocked(tb::CGContextRef c, CatalogWindowInfo* cInfo, tb::Window* window, const FileDirInfo& record,
                int16_t row, int16_t pane);
// Every other column: its text in its cell with the column's justification.
void DrawTextCell(tb::CGContextRef c, CatalogWindowInfo* cInfo, tb::Window* window, int16_t kind,
                  const DataPtr& spec, const FileDirInfo& record, int16_t row, int16_t pane);
void DDDrawRowGrid(tb::CGContextRef c, CatalogWindowInfo* cInfo, tb::Window* window, int16_t row, int16_t pane);

// Hit tests: whether the probe touches what the cell shows. The Locked
// column has none.
bool HitTestName(const tb::Rect& probe, CatalogWindowInfo* cInfo, tb::Window* window, const DataPtr& spec,
                 const FileDirInfo& record, int16_t row, int16_t pane);
bool HitTestKind(const tb::Rect& probe, CatalogWindowInfo* cInfo, tb::Window* window, const DataPtr& spec,
                 const FileDirInfo& record, int16_t row, int16_t pane);
// The text columns (Size, Type ... Comment), by kind.
bool HitTestTextCell(const tb::Rect& probe, CatalogWindowInfo* cInfo, tb::Window* window, int16_t kind,
                     const DataPtr& spec, const FileDirInfo& record, int16_t row, int16_t pane);
// Any column by kind: the Name and Kind tests, the text cells, false for Locked.
bool HitTestColumn(const tb::Rect& probe, CatalogWindowInfo* cInfo, tb::Window* window, int16_t kind,
                   const DataPtr& spec, const FileDirInfo& record, int16_t row, int16_t pane);
