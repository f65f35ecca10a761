// Cell texts: the text each list column shows for an item, as a
// length-prefixed Mac Roman string; cells with nothing to show get one blank.
#pragma once

#include <cstdint>

#include "Sources/Palvek/dataMem.h"

struct CatalogWindowInfo;

void GetKindString(CatalogWindowInfo* cInfo, const DataPtr& spec, const FileDirInfo& record, Str255 text);
void GetLabelString(CatalogWindowInfo* cInfo, const FileDirInfo& record, Str255 text);
void GetDiskLabelString(CatalogWindowInfo* cInfo, const FileDirInfo& record, const VolumeHeader& header,
                        Str255 text);
void GetItemNotesString(CatalogWindowInfo* cInfo, const FileDirInfo& record, const DataPtr& spec, Str255 text);
void GetCommentString(CatalogWindowInfo* cInfo, const FileDirInfo& record, const DataPtr& spec, Str255 text);
void GetVersionString(CatalogWindowInfo* cInfo, const FileDirInfo& record, const DataPtr& spec, Str255 text);

// Item kinds by the record. Only containers hold an archive type, so a file
// whose type code happens to begin with 0xFFFF is never taken for a root.
inline bool IsVolumeRootItem(const FileDirInfo& r) {
    return (r.flags & kFDContainer) && r.archiveType == kVolumeRootType;
}
inline bool IsPlainFolderItem(const FileDirInfo& r) { return (r.flags & kFDContainer) && r.archiveType == 0; }
