// The program's data folders: the user's, "$XDG_DATA_HOME/quorvane/<name>"
// (~/.local/share when that is unset or not absolute), and the shipped ones,
// "<dir>/quorvane/<name>" under each $XDG_DATA_DIRS entry
// ("/usr/local/share:/usr/share" when that is unset or empty), read only.
// Also the access mode of a file, which a file written anew in its place keeps.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Toolbox/Files.h"

namespace tb {

// The user's folder `name`; fnfErr when it is missing and `create` is clear
// (nothing is made), else it is made with the folders on the way (0700).
OSErr FSFindUserDataFolder(const std::string& name, bool create, FSRef& out);
// The shipped folders `name` that exist, in $XDG_DATA_DIRS order (relative
// entries are not valid there and are passed over).
std::vector<FSRef> FSShippedDataFolders(const std::string& name);

// The permission bits of a node (never through a link), and setting them.
OSErr FSGetAccessMode(const FSRef& ref, uint32_t& mode);
OSErr FSSetAccessMode(const FSRef& ref, uint32_t mode);

}  // namespace tb
