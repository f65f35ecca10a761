// The filter that Find Again and Find All repeat. It is a tree of its own,
// never one of the slots the dialogs read filters into: a dialog that reads
// another saved filter over a slot frees that slot's tree, and the filter to
// repeat must not go with it.
#pragma once

#include "Sources/Searching/searching.h"

// A deep copy of the tree (every record's block as it is, trimmed or grown,
// its links rebuilt among the copies); none for none, and none when memory
// gives out, with nothing of the copy left behind.
ParmHandle CopyFilter(ParmHandle tree);
// gFilterParm becomes a copy of `tree` (none for none), its former tree
// freed. False when the copy could not be made: gFilterParm is then none.
bool SetRepeatedFilter(ParmHandle tree);
