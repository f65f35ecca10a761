// Work on the real archives behind catalog entries that lie inside them: the
// check that tells whether an entry can be copied out of (or into) its
// archive, and the refusal of archive work this program cannot do yet.
// Calls the catalog model and the alerts.
#pragma once

#include <cstdint>

#include "Sources/Palvek/dataMem.h"
#include "Sources/Windows/windows.h"

// The real archive file was not found (no alert); the archive's kind cannot
// be written or read.
constexpr OSErr kArchiveFileNotFoundErr = 17509;
constexpr OSErr kArchiveKindRefusedErr = 17510;

// True when the entry may be copied. archiveSpec starts as spec and
// inArchive false; an entry inside an archive sets inArchive and names the
// innermost archive in archiveSpec, and is refused inside a Compact Pro
// archive. With checkItself an archive entry is judged as the archive it
// is: Compact Pro is refused, the kinds that can be opened set inArchive.
bool ACIArchiveCopyCheck(CatalogWindowInfo* info, const DataPtr& spec, const FileDirInfo& record, bool checkItself,
                         bool& inArchive, DataPtr& archiveSpec);

// Items cannot yet be taken out of an archive or put into one: alert 42
// naming the archive, and kArchiveKindRefusedErr.
OSErr ACIRefuseArchiveWork(CatalogWindowInfo* info, const DataPtr& archiveSpec);
