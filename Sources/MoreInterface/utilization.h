// The Edit commands of a catalog window: Copy and Copy Path put text on the
// desktop clipboard, one line per selected item; Copy also copies selected
// disks whole into the disk scrap; Cut and Clear delete the selection (real
// items to the Trash, disks out of the catalog undoably) and Paste puts the
// disk scrap's disks in.
#pragma once

#include <cstdint>
#include <string>

#include "Sources/Windows/windows.h"

struct ReportWindowInfo;

// Copy: a line per selected item in line order, with `withHeaders` first a
// line of column titles; the lines go to the clipboard joined by line ends.
void DoCopy(CatalogWindowInfo* cInfo, bool withHeaders);
// Cut: Copy, then the selected items moved to the Trash and disks taken out
// (Undo puts the disks back).
void DoCut(CatalogWindowInfo* cInfo, WindowRef window, bool withHeaders);
// Clear: the selected items moved to the Trash and disks taken out.
void DoClear(CatalogWindowInfo* cInfo, WindowRef window);
// Paste: copies of the disk scrap's disks inserted, undoably.
void DoPaste(CatalogWindowInfo* cInfo, WindowRef window);

// Copy Path: each selected item's full path ("Disk:Folder:File"), one a line.
void DoCopyPath(CatalogWindowInfo* cInfo);
// Copy Path in a search report: the selected rows' paths in row order.
bool CollectReportPathText(ReportWindowInfo* r, std::string& text);
void DoReportCopyPath(ReportWindowInfo* r);

// The text those commands put on the clipboard, in Mac Roman with CR between
// lines; false when memory ran out (the alert was shown).
bool CollectCopyText(CatalogWindowInfo* cInfo, bool withHeaders, std::string& text);
bool CollectPathText(CatalogWindowInfo* cInfo, std::string& text);
