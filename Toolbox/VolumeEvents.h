// Volume mounted and unmounted events, and ejecting a volume.
// Stands in for the 'vol ' Carbon events and FSEjectVolumeSync. Mount-table
// changes (GUnixMountMonitor) and the desktop's mounts (GVolumeMonitor) reread
// the volume list and send {kEventClassVolume, kEventVolumeMounted or
// kEventVolumeUnmounted} to the application target from the main loop.
#pragma once

#include <cstdint>

#include "Toolbox/Files.h"
#include "Toolbox/MacTypes.h"

namespace tb {

// Starts watching the mount table (once; needs the main loop to run).
void StartVolumeMonitor();

// Sends a volume event to the application target at the next pass of the
// main loop (kEventVolumeMounted or kEventVolumeUnmounted). The monitor uses
// it; tests post the events a real mount would bring.
void PostVolumeEvent(uint32_t kind);

// Ejects a removable medium, else unmounts the volume, waiting for the end.
// A folder standing as a volume (QUORVANE_VOLUMES) simply leaves the list.
// Errors: nsvErr (no such volume), fBsyErr (in use), afpAccessDenied, ioErr.
// `dissenter`, when given, receives the process that refused (0: unknown).
OSErr FSEjectVolumeSync(FSVolumeRefNum volume, int32_t* dissenter = nullptr);

// True when the volume's medium can be taken out (the disk is removable);
// folders standing as volumes count as removable.
bool FSVolumeIsEjectable(FSVolumeRefNum volume);

}  // namespace tb
