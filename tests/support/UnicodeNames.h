// A folder of names in three scripts that Mac Roman cannot hold, two of them
// one CJK character apart, made on disk and scanned into a catalog: the
// fixture for what shows, copies, exports, saves and searches names.
#pragma once

#include <string>

#include "Sources/Palvek/dataMem.h"
#include "Sources/Windows/windows.h"

namespace qvtest {

extern const std::string kPhotoFolder;     // 写真
extern const std::string kPhotoFolderOld;  // 写眞: one character apart
extern const std::string kGreekFile;       // Θεσσαλονίκη.txt, in 写真
extern const std::string kKoreanFile;      // 보고서 최종.doc, in 写眞

// Makes `root` holding 写真/Θεσσαλονίκη.txt, 写眞/보고서 최종.doc and plain.txt,
// scans it as a disk and links the disk into the catalog's list; every
// container is left closed. Null (a test failure added) when the scan fails.
VolumeHandle ScanUnicodeNamesDisk(CatalogWindowInfo* cInfo, const std::string& root);

}  // namespace qvtest
