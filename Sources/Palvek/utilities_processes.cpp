// Finding a process.
#include "Sources/Palvek/utilities_processes.h"

// Steps through the processes until type and signature both match, passing over those whose
// details cannot be read; the outputs are written only on a match.
tb::OSErr FindAProcess(tb::OSType type, tb::OSType creator, tb::ProcessSerialNumber* psn, tb::ProcessInfoRec* info) {
    tb::ProcessSerialNumber current;
    for (;;) {
        tb::OSErr err = tb::GetNextProcess(current);
        if (err != tb::noErr) return err;
        tb::ProcessInfoRec found;
        // Carries over the caller's name field and length, which would otherwise be lost when
        // `found` is copied back.
        if (info) found.processName = info->processName, found.processInfoLength = info->processInfoLength;
        if (tb::GetProcessInformation(current, found) != tb::noErr) continue;
        if (found.processType != type || found.processSignature != creator) continue;
        if (psn) *psn = current;
        if (info) *info = found;
        return tb::noErr;
    }
}
