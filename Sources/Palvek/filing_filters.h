// Saved filters: each filter tree is one file ('PARM', creator 'qVoR') in the
// filters folder, named after the filter. The file holds the tree in
// pre-order, 37 + n big-endian bytes per node; an empty filter is an empty
// file.
#pragma once

#include <cstdint>
#include <vector>

#include "Sources/Searching/searching.h"
#include "Toolbox/Files.h"

// Writes the tree under `name` (Mac Roman). With `replace` clear, an existing
// file of another type or creator is never overwritten. The new contents go
// to a new file renamed over the old one. True on success.
bool WriteFilterToDisk(ParmHandle filter, const unsigned char* name, bool replace);
// Reads the named filter into a new tree (none for an empty filter); false
// with no tree when the file is missing, unreadable or damaged.
bool ReadFilterFromDisk(ParmHandle* filter, const unsigned char* name);
bool DeleteFilterFromDisk(const unsigned char* name);
// True when the user's filters folder, or else a shipped one, holds a file
// of that name (`out` gets the one reading takes).
bool CreateFSRefForFilter(const unsigned char* name, tb::FSRef* out);

// The file's bytes for a tree, and the tree for a file's bytes (false when
// they end inside a node, nest deeper than 256 groups, or run on past the
// last node).
void EncodeFilter(ParmHandle filter, std::vector<uint8_t>& out);
bool DecodeFilter(const uint8_t* bytes, size_t length, ParmHandle* filter);
