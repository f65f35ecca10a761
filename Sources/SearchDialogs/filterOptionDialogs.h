// The smaller filter dialogs: the name asked for a new or saved-as filter,
// the option dialogs of the automatic filter and of Find Duplicates, and the
// automatic filter made from one catalog item.
#pragma once

#include <cstdint>

#include "Sources/Windows/windows.h"
#include "Toolbox/MacTypes.h"

// Asks for a filter name (dialog 147) over the dialog that is up: `name`
// (Mac Roman, at most 31 characters) is shown selected; OK with an empty
// field is refused and the dialog stays. On OK `name` becomes the typed name
// with every ':' turned into '-' (a filter name is a file name) and the
// answer is true; Cancel leaves `name` as it was.
bool DoNewParmDialog(WindowInfoHeader* record, WindowRef window, tb::Str31 name);
