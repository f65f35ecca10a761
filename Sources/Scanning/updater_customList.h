// Custom lists: while a disk is updated, the children of one old container
// that carry the user's data (notes, hidden state), so the walk can hand that
// data from each old item to its new record.
#pragma once

#include <cstdint>
#include <string_view>

#include "Sources/Palvek/dataMem.h"
#include "Sources/Windows/windows.h"
#include "Toolbox/Memory.h"

// One entry: the old item and a copy of its record.
struct CustomListEntry {
    DataPtr item;
    FileDirInfo record;
};
// A relocatable block of CustomListEntry; none (nullptr) when empty.
using CustomList = tb::Handle;

// The list of oldItem's children that carry kFDCustom, in sibling order; none
// when there are none or memory runs out.
CustomList UpdBuildCustomList(CatalogWindowInfo* winInfo, const DataPtr& oldItem, const FileDirInfo& oldRecord);
// Finds the first entry with this creation date and this full name (case
// ignored), hands back its item and record and takes it off the list; the
// list becomes none when that was its last entry. An old item that kept a
// UTF-8 name matches only the same `unicodeName` (the new item's, empty when
// its Mac Roman name is whole): different names may share a Mac Roman form.
bool UpdFindInCustomList(CustomList& list, uint32_t created, const unsigned char* name, CatalogWindowInfo* winInfo,
                         DataPtr& oldItem, FileDirInfo& oldRecord, std::string_view unicodeName = {});
// Disposes of a list; none does nothing.
void UpdCleanUpCustomList(CustomList list);
// The number of entries a list holds.
uint32_t CustomListCount(CustomList list);
