// The session bus as the Toolbox's areas reach it; nothing outside Toolbox/
// includes it.
#pragma once

#include <gio/gio.h>

namespace tb {

// A connection of its own to the session bus, so that the address in the
// environment is read each time; null when there is no bus.
GDBusConnection* OpenSessionBus();
void CloseSessionBus(GDBusConnection* bus);
// True when some connection owns `name` on the bus.
bool SessionBusNameHasOwner(GDBusConnection* bus, const char* name);

}  // namespace tb
