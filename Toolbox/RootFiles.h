// Small files the system keeps in a volume's root folder (identification
// files), read whole and rewritten whole. Such a file is used only when it is
// a regular file on the volume's own device: a symbolic link, a device, a FIFO
// or a file of another mount under its name is never opened for writing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Toolbox/Files.h"

namespace tb {

// Reads the whole file. fnfErr when it does not exist; paramErr when it is no
// regular file on `device` or is larger than `maxSize` bytes.
OSErr ReadRootFile(const FSRef& ref, uint64_t device, size_t maxSize, std::vector<uint8_t>& data);

// Replaces the file's contents with `data`. With `create` set the file must
// not exist yet and is made (dupFNErr when something has the name); without
// it the file must exist and pass the checks of ReadRootFile.
OSErr WriteRootFile(const FSRef& ref, uint64_t device, const uint8_t* data, size_t len, bool create);

}  // namespace tb
