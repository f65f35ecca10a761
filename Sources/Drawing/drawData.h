// Cell texts: the text each list column shows for an item, as a
// length-prefixed Mac Roman string; cells with nothing to show get one blank.
#pragma once

#include <cstdint>
#include <string>

#include "Sources/Palvek/dataMem.h"

struct CatalogWindowInfo;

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
void GetKindString(CatalogWindowInfo* cInfo, const DataPtr& spec, const FileDirInfo& record, Str255 text);
void GetLabelString(CatalogWindowInfo* cInfo, const FileDirInfo& record, Str255 text);
void GetDiskLabelString(CatalogWindowInfo* cInfo, const FileDirInfo& record, const VolumeHeader& header,
                        Str255 text);
void GetItemNotesString(CatalogWindowInfo* cInfo, const FileDirInfo& record, const DataPtr& spec, Str255 text);
void GetCommentString(CatalogWindowInfo* cInfo, const FileDirInfo& record, const DataPtr& spec, Str255 text);
void GetVersionString(CatalogWindowInfo* cInfo, const FileDirInfo& record, const DataPtr& spec, Str255 text);

// The text after the last '.' of a display name, UTF-8; empty without a '.'.
std::string NameExtension(const unsigned char* name);

// Item kinds by the record. Only containers hold an archive type, so a file
// whose type code happens to begin with 0xFFFF is never taken for a root.
inline bool IsVolumeRootItem(const FileDirInfo& r) {
    return (r.flags & kFDContainer) && r.archiveType == kVolumeRootType;
}
inline bool IsPlainFolderItem(const FileDirInfo& r) { return (r.flags & kFDContainer) && r.archiveType == 0; }
