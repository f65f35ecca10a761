// The integrity check of a catalog window: walks every volume's item tree
// and free-slot list and reports the first damage it finds, or a summary.
// Calls the item access, the path text, the alerts and the progress window.
#pragma once

#include <cstdint>

#include "Sources/Palvek/dataMem.h"

// Checks the catalog window `cInfo`; nothing for other window kinds.
void VerifyDataIntegrity(CatalogWindowInfo* cInfo);
// Checks the children of the container at `offset` of `volume` and returns
// the number of records counted in its subtree (0 once the check has ended).
uint32_t VerifyDirectory(CatalogWindowInfo* cInfo, VolumeHandle volume, uint32_t offset, const FileDirInfo& container);
