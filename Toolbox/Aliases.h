// Aliases of documents: a small record that finds a file again after a
// restart, by its path or, when the disk is mounted elsewhere, by the
// volume's UUID and the path below its mount point. Every field read is
// bounds-checked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Toolbox/Files.h"
#include "Toolbox/MacTypes.h"

namespace tb {

// Big-endian: 'qvDA', the UInt16 size of the whole record (at byte 4, where
// every alias keeps it), UInt16 version 1, then the volume's UUID, the path
// below the volume's mount point and the absolute path, each as a UInt16
// length and its bytes.
constexpr OSType kDocumentAliasTag = FourCC("qvDA");
constexpr size_t kAliasHeaderSize = 8;

// The alias of an existing file (stands in for FSNewAliasMinimal); paramErr
// when its paths do not fit a record.
OSErr FSNewAliasMinimal(const FSRef& target, std::vector<uint8_t>& alias);
// The size an alias record gives itself; 0 when `len` bytes cannot hold a header.
uint16_t GetAliasSize(const uint8_t* alias, size_t len);
// The regular file an alias names: the absolute path while it is one, else
// the same path below the mount point of the volume with that UUID. fnfErr
// when neither is there; paramErr for a damaged record or one of another kind.
OSErr FSResolveAlias(const uint8_t* alias, size_t len, FSRef& out);

}  // namespace tb
