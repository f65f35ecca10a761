// The GIO mount of a mount point, which the volume list names volumes by and
// the volume events eject through. Internal to the Toolbox.
#pragma once

#include <string>

typedef struct _GMount GMount;

namespace tb {

// The GMount whose root is the mount point, or null when GIO shows none
// there (owned by the caller).
GMount* MountAt(const std::string& mountPoint);

}  // namespace tb
