// The private folder of the catalogs' scratch files and the files in it.
// A folder is used only when it is ours: owned by this user, mode 0700, not a
// link; files are created there exclusively (never through an existing name
// or a link) with mode 0600.
#pragma once

#include <string>

#include "Toolbox/Files.h"
#include "Toolbox/MacTypes.h"

namespace tb {

// The scratch folder, created when missing: on the volume chosen for
// temporary data (when `volume` names a mounted volume)
// ".quorvane-scratch-<uid>" in its root folder;
// else $XDG_CACHE_HOME/quorvane/scratch (default ~/.cache); else, as a last
// resort since it is kept in memory, $XDG_RUNTIME_DIR/quorvane. The first of
// these that is ours wins; afpAccessDenied when none is.
OSErr FSFindScratchFolder(FSVolumeRefNum volume, FSRef& out);

// Creates `name` in the private folder `folder` and opens it for reading and
// writing. dupFNErr when the name is taken (by anything, a link included);
// afpAccessDenied when the folder is not ours.
OSErr FSCreateScratchFile(const FSRef& folder, const std::string& name, FSRef& out, FSIORefNum& refNum);

// Removes the files that a run which did not end cleanly left in the scratch
// folders that are ours: those no process holds open any more (each file is
// locked while it is open).
void FSRemoveLeftoverScratchFiles(FSVolumeRefNum volume);

}  // namespace tb
