// Saved filters: each filter tree is one file ('PARM', creator 'qVoR') in the
// filters folder, named after the filter. The file holds the tree in
// pre-order, 37 + n big-endian bytes per node; an empty filter is an empty
// file.
#pragma once

#include <cstdint>
#include <vector>

#include "Sources/Searching/searching.h"
#include "Toolbox/Files.h"

// Each call answers true on success; on failure `err`, when given, gets the
// reason for the alert (the file system's own error; bdNamErr for a name
// that cannot be a file, eofErr for a damaged file).
//
// Writes the tree under `name` (Mac Roman). With `replace` clear, an existing
// file of another type or creator is never overwritten (dupFNErr). The new
// contents go to a new file renamed over the old one. A name whose only file
// is a shipped one is read only (afpAccessDenied): shipped filters are never
// written over, nor hidden by a copy of the user's.
bool WriteFilterToDisk(ParmHandle filter, const unsigned char* name, bool replace, tb::OSErr* err = nullptr);
// Reads the named filter into a new tree (none for an empty filter); false
// with no tree when the file is missing, unreadable or damaged.
bool ReadFilterFromDisk(ParmHandle* filter, const unsigned char* name, tb::OSErr* err = nullptr);
// Only the user's own filter files go; a shipped one is read only
// (afpAccessDenied).
bool DeleteFilterFromDisk(const unsigned char* name, tb::OSErr* err = nullptr);
// True when the filter's file is a shipped one (no file of the user's has its name).
bool FilterIsReadOnly(const unsigned char* name);
// True when the user's filters folder, or else a shipped one, holds a file
// of that name (`out` gets the one reading takes).
bool CreateFSRefForFilter(const unsigned char* name, tb::FSRef* out);

// The file's bytes for a tree, and the tree for a file's bytes (false when
// they end inside a node, nest deeper than 256 groups, or run on past the
// last node).
void EncodeFilter(ParmHandle filter, std::vector<uint8_t>& out);
bool DecodeFilter(const uint8_t* bytes, size_t length, ParmHandle* filter);
