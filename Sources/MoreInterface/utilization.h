// The Edit commands of a catalog window: Copy and Copy Path put text on the
// desktop clipboard, one line per selected item.
#pragma once

#include <cstdint>
#include <string>

struct CatalogWindowInfo;

// Copy: a line per selected item in line order, with `withHeaders` first a
// line of column titles; the lines go to the clipboard joined by line ends.
void DoCopy(CatalogWindowInfo* cInfo, bool withHeaders);
// Copy Path: each selected item's full path ("Disk:Folder:File"), one a line.
void DoCopyPath(CatalogWindowInfo* cInfo);

// The text those commands put on the clipboard, in Mac Roman with CR between
// lines; false when memory ran out (the alert was shown).
bool CollectCopyText(CatalogWindowInfo* cInfo, bool withHeaders, std::string& text);
bool CollectPathText(CatalogWindowInfo* cInfo, std::string& text);
