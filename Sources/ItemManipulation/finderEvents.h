// Finding the real item behind a catalog entry on a mounted volume: through
// the disk's volume alias, else among the mounted volumes by name or
// creation date, then down the folders by name.
#pragma once

#include <cstdint>

#include "Sources/Palvek/dataMem.h"
#include "Sources/Windows/windows.h"
#include "Toolbox/Files.h"

// The mounted volume a disk's volume alias names, mounting nothing: our own
// alias records, and those of catalogs written on a Mac.
tb::OSErr ResolveDiskAlias(const uint8_t* alias, size_t len, tb::FSVolumeRefNum& volume);

// Non-zero when the real item of {volume, offset} was found; outSpec then
// names it (its volume is the mounted volume). cancelAll is set when the user
// cancelled, cleared when the user chose to skip the item, else untouched.
int16_t GetFSpec(CatalogWindowInfo* info, WindowRef window, VolumeHandle volume, uint32_t offset, tb::FSRef& outSpec,
                 uint8_t& cancelAll);

// Builds the reference of an entry on one volume: by the volume's root when
// volumeSpec is given, else by vRefNum (which must agree with the disk by
// name, ignoring case, or by creation date).
bool MakeSpecForFile(CatalogWindowInfo* info, const DataPtr& item, const tb::FSRef* volumeSpec, tb::FSRef& outSpec,
                     tb::FSVolumeRefNum vRefNum);
