// Finding another process by its Finder type and signature.
#pragma once

#include "Toolbox/MacTypes.h"
#include "Toolbox/Processes.h"

// Walks the process list from its start: noErr with `psn` and `info` set for
// the first process of that type and signature, else procNotFound (or the
// list's error). The caller sets info's length and name fields. The desktop's
// file manager is type 'FNDR', signature 'MACS'.
tb::OSErr FindAProcess(tb::OSType type, tb::OSType creator, tb::ProcessSerialNumber* psn, tb::ProcessInfoRec* info);
