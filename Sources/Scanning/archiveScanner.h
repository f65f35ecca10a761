// The archive framework as the walk sees it: choosing a reader for a file and
// scanning an archive's contents into the volume record.
#pragma once

#include <cstdint>

#include "Sources/Palvek/dataMem.h"
#include "Toolbox/Files.h"

using ArchiveScannerType = uint16_t;  // 0 = no reader

// Always 0; scannerType = the reader for the file, 0 when none.
OSErr QVASFindArchiveScannerType(const tb::FSCatalogInfo& catalogInfo, const unsigned char* name,
                                 ArchiveScannerType& scannerType);
