// Alias records written by the classic Mac alias manager, as catalogs made on
// a Mac keep them for their disks: the volume name and creation date they
// hold identify a mounted volume. Every field is bounds-checked.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Toolbox/Files.h"

namespace tb {

// The volume name (Mac Roman, at most 27 characters) and creation date (local
// seconds since 1904) of a version 2 alias record; false when it is not one.
bool ParseMacAliasVolume(const uint8_t* alias, size_t len, Str27 volumeName, uint32_t& created);

// The mounted volume with that name (case ignored) and that creation date,
// mounting nothing. paramErr when the data is no such record, nsvErr when no
// mounted volume agrees. An unknown date (0) agrees with nothing.
OSErr FSResolveMacVolumeAlias(const uint8_t* alias, size_t len, FSVolumeRefNum& volume);

}  // namespace tb
