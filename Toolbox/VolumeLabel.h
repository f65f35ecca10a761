// Renaming a mounted volume: the label of its file system, set through the
// system's disk service (udisks2 on the system bus), which may ask the user
// for permission through the desktop's authentication agent.
#pragma once

#include <string>
#include <vector>

#include "Toolbox/MacTypes.h"
#include "Toolbox/Volumes.h"

namespace tb {

enum : OSErr {
    permErr = -54,       // the disk service refused the change
    nsDrvErr = -56,      // no disk service is running
    wrgVolTypErr = -123, // the volume is no file system on a block device the service knows
};

// Sets the label of the volume's file system and rereads the mount table.
// A listed folder, a network share, a memory file system and the like have
// no label to set: wrgVolTypErr.
OSErr FSSetVolumeLabel(FSVolumeRefNum volume, const std::string& utf8);
// The same for the file system on the block device at `device` (a path
// under /dev, or a link to one).
OSErr SetBlockDeviceLabel(const std::string& device, const std::string& utf8);

// ---- A stand-in disk service for tests ----
// Serves one block device `device` holding a file system, under the disk
// service's name on the bus DBUS_SYSTEM_BUS_ADDRESS names, from a thread of
// its own; false when it could not take the name. The labels asked for are
// recorded in order; `refuse` answers every request as not authorized.
bool StartDiskServiceRecorderForTests(const std::string& device, bool refuse = false);
std::vector<std::string> DiskServiceLabelRequestsForTests();
void StopDiskServiceRecorderForTests();

}  // namespace tb
