// The disk scrap: whole disks copied by Copy for Paste into any catalog. It
// holds byte images of volume records and their ext areas, never leaves the
// application and lasts until the next Copy.
#pragma once

#include <cstdint>

#include "Sources/Palvek/dataMem.h"

struct CatalogWindowInfo;

// The scrap holds at least one disk.
extern uint8_t scrapInUse;

// Appends one disk of `cInfo`, wherever its areas live: in memory while the
// scrap's block can grow, else in the scrap file. Alert 20 and false when the
// scrap cannot take it (the scrap keeps the disks it had, and only whole ones).
bool AddDiskToMyScrap(CatalogWindowInfo* cInfo, VolumeHandle volume);
// Inserts a copy of every disk of the scrap into `cInfo`, each marked just
// added; a serial in use asks the user. A disk that cannot be made ends the
// paste with alert 20; the disks pasted before stay whole.
void AddMyScrapToList(CatalogWindowInfo* cInfo);
// Empties the scrap.
OSErr ResetMyScrap();
// Park the user's scrap while a disk goes between catalogs through a
// temporary one, and bring it back.
void SaveScrapInfo();
void RestoreScrapInfo();
// The number of disks the scrap holds.
uint32_t CountScrapDisks();
// The scrap has moved from memory into its file.
bool ScrapIsInFile();
// Creates and opens the scrap file in the private scratch folder under a name
// no other file has; noErr at once when it is open already.
OSErr NewScrapFile();
// Closes the scrap file (its error comes first) and deletes it.
OSErr KillScrapFile();
