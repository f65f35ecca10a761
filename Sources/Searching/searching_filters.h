// The filter that Find Again and Find All repeat. It is a tree of its own,
// never one of the slots the dialogs read filters into: a dialog that reads
// another saved filter over a slot frees that slot's tree, and the filter to
// repeat must not go with it.
#pragma once

#include "Sources/Searching/searching.h"
#include "Toolbox/Files.h"
#include "Toolbox/MacTypes.h"

// A deep copy of the tree (every record's block as it is, trimmed or grown,
// its links rebuilt among the copies); none for none, and none when memory
// gives out, with nothing of the copy left behind.
ParmHandle CopyFilter(ParmHandle tree);
// gFilterParm becomes a copy of `tree` (none for none), its former tree
// freed. False when the copy could not be made: gFilterParm is then none.
bool SetRepeatedFilter(ParmHandle tree);

struct CatalogWindowInfo;

// Whether the folder holds an item of that name (Mac Roman), compared without
// regard to case: any file or folder, since a filter is never written over
// something else of its name.
bool CheckForItemInFolder(const tb::FSRef& folder, const unsigned char* name);
// The name under which Make Filter from Item saves a filter made from an
// item named `itemName`: the name cut to 31 characters when no filters folder
// (the user's or a shipped one) holds anything of that name, else the first
// of "name-1", "name-2", ... (the name cut so that it fits) that is free.
// Colons become hyphens, as in a typed filter name.
void AutoFilterName(const unsigned char* itemName, tb::Str31 out);
// Make Filter from Item: a filter describing the first selected item by the
// properties of gAutoFilterFlags, kept as the untitled filter, or, with
// gSaveAutoFilter, saved under AutoFilterName and chosen as the saved filter
// in use. It becomes the filter Find Again and Find All repeat.
void DoMakeFilterFromFile(CatalogWindowInfo* cInfo);
