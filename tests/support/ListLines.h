// Helpers for tests of display order: the names of a window's lines as the
// walkers give them, and opening or flagging items by path.
#pragma once

#include <string>
#include <vector>

#include "Sources/Palvek/dataMem.h"

struct CatalogWindowInfo;

namespace qvtest {

// Names of every line, first to last with GetNextEntry.
std::vector<std::string> LinesForward(CatalogWindowInfo* cInfo);
// Names of every line, last to first with GetPrevEntry.
std::vector<std::string> LinesBackward(CatalogWindowInfo* cInfo);
// Names of a container's children in chain order.
std::vector<std::string> ChildNames(CatalogWindowInfo* cInfo, const DataPtr& container);

// Sets or clears flags on the stored record of an item.
void SetItemFlags(CatalogWindowInfo* cInfo, const DataPtr& item, uint16_t set, uint16_t clear = 0);
FileDirInfo ReadRecord(CatalogWindowInfo* cInfo, const DataPtr& item);

}  // namespace qvtest
