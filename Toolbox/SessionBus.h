// The message buses as the Toolbox's areas reach it; nothing outside Toolbox/
// includes it.
#pragma once

#include <gio/gio.h>

namespace tb {

// A connection of its own to the session or system bus, so that the
// address in the environment is read each time; null when there is no bus.
GDBusConnection* OpenBus(GBusType type);
inline GDBusConnection* OpenSessionBus() { return OpenBus(G_BUS_TYPE_SESSION); }
void CloseBus(GDBusConnection* bus);
inline void CloseSessionBus(GDBusConnection* bus) { CloseBus(bus); }
// Asks to own `name` without queueing; true when this connection became its
// primary owner.
bool RequestBusName(GDBusConnection* bus, const char* name);
// True when some connection owns `name` on the bus.
bool SessionBusNameHasOwner(GDBusConnection* bus, const char* name);

}  // namespace tb
