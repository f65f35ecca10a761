// The process list on the session bus.
#include "Toolbox/Processes.h"

#include <gio/gio.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

#include <fstream>
#include <vector>

#include "Toolbox/SessionBus.h"
#include "Toolbox/Text.h"

namespace tb {

// Chooses a worker thread count, wraps a few D-Bus calls, and presents a short process list made
// of this program and the owner of the file manager's bus name. GetNextProcess steps through the
// list and GetProcessInformation describes one entry. Both rebuild the list on each call, so a
// serial number carries a place in the list and a pid, and the pid shows whether the place still
// means the same process.
unsigned WorkerThreadsForThisMachine(unsigned most) {
    cpu_set_t set;
    // Counts the CPUs this thread may run on, which can be fewer than the machine has: pinned to 2
    // of 16, it gives 2.
    unsigned cpus = sched_getaffinity(0, sizeof set, &set) == 0 ? unsigned(CPU_COUNT(&set)) : 0;
    if (cpus == 0) cpus = std::thread::hardware_concurrency();
    // Leaves one CPU free, within 1 to `most`: 8 CPUs with `most` 4 give 7, cut to 4. `most` is
    // raised to at least 1 because std::clamp needs its bounds in order.
    return std::clamp(cpus > 1 ? cpus - 1 : 1u, 1u, std::max(most, 1u));
}

// Makes a private connection rather than GLib's shared one, so that CloseBus can close it without
// cutting off other users. The caller owns the result.
GDBusConnection* OpenBus(GBusType type) {
    gchar* address = g_dbus_address_get_for_bus_sync(type, nullptr, nullptr);
    if (!address) return nullptr;
    // The message bus flag makes GLib send the opening Hello, which a bus requires before other
    // calls.
    GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
        address,
        GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                             G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    g_free(address);
    return bus;
}

void CloseBus(GDBusConnection* bus) {
    g_dbus_connection_close_sync(bus, nullptr, nullptr);
    g_object_unref(bus);
}

// True only when this call made the connection the owner. A name held by another, a name this
// connection already owns and a failed call all give false.
bool RequestBusName(GDBusConnection* bus, const char* name) {
    GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "RequestName",
                                                  g_variant_new("(su)", name, 4u /* do not queue */),
                                                  G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    guint32 result = 0;
    if (reply) {
        g_variant_get(reply, "(u)", &result);
        g_variant_unref(reply);
    }
    return result == 1;  // the primary owner
}

// False also covers a call that failed or ran past its 2 seconds.
bool SessionBusNameHasOwner(GDBusConnection* bus, const char* name) {
    GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "NameHasOwner", g_variant_new("(s)", name),
                                                  G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
    gboolean has = FALSE;
    if (reply) {
        g_variant_get(reply, "(b)", &has);
        g_variant_unref(reply);
    }
    return has;
}

namespace {

constexpr const char* kFileManagerBusName = "org.freedesktop.FileManager1";

struct Process {
    uint32_t pid;
    OSType type, signature;
    std::string busName;
};

// The bus ties a name to its connection, so the test name lasts as long as this stays open.
GDBusConnection* sTestOwner = nullptr;

// The process that owns `name` on the session bus.
bool BusNameOwner(const char* name, uint32_t& pid) {
    GDBusConnection* bus = OpenSessionBus();
    if (!bus) return false;
    GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "GetConnectionUnixProcessID",
                                                  g_variant_new("(s)", name), G_VARIANT_TYPE("(u)"),
                                                  G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
    if (reply) {
        g_variant_get(reply, "(u)", &pid);
        g_variant_unref(reply);
    }
    CloseSessionBus(bus);
    return reply != nullptr;
}

std::vector<Process> ProcessList() {
    std::vector<Process> list{{uint32_t(getpid()), FourCC("APPL"), FourCC("qVoR"), ""}};
    uint32_t pid = 0;
    if (BusNameOwner(kFileManagerBusName, pid)) list.push_back({pid, FourCC("FNDR"), FourCC("MACS"), kFileManagerBusName});
    return list;
}

}  // namespace

// Start with a psn whose high part is 0. That yields place 1, this program; the next call yields
// place 2, the file manager if present; then comes procNotFound, with psn left unchanged.
OSErr GetNextProcess(ProcessSerialNumber& psn) {
    const std::vector<Process> list = ProcessList();
    const size_t next = psn.highLongOfPSN;  // the place in the list after psn's
    if (next >= list.size()) return procNotFound;
    psn = ProcessSerialNumber{uint32_t(next + 1), list[next].pid};
    return noErr;
}

OSErr GetProcessInformation(const ProcessSerialNumber& psn, ProcessInfoRec& info) {
    const std::vector<Process> list = ProcessList();
    // Places count from 1, so 0 must be refused before the subtraction below.
    if (psn.highLongOfPSN == 0 || psn.highLongOfPSN > list.size()) return procNotFound;
    const Process& p = list[psn.highLongOfPSN - 1];
    if (p.pid != psn.lowLongOfPSN) return procNotFound;  // gone since it was listed
    info.processNumber = psn;
    info.processType = p.type;
    info.processSignature = p.signature;
    info.busName = p.busName;
    // The name is optional; a caller that wants it supplies a Str255 buffer. If the comm file
    // cannot be read the name comes out empty.
    if (info.processName) {
        std::string name;
        std::ifstream comm("/proc/" + std::to_string(p.pid) + "/comm");
        std::getline(comm, name);
        UTF8ToPStr(name, info.processName, sizeof(Str255));
    }
    return noErr;
}

bool OwnBusNameForTests(const char* name) {
    // Only one test name is held at a time, so an earlier one is given up first.
    ReleaseBusNameForTests();
    sTestOwner = OpenSessionBus();
    return sTestOwner && RequestBusName(sTestOwner, name);
}

void ReleaseBusNameForTests() {
    if (sTestOwner) CloseSessionBus(sTestOwner);
    sTestOwner = nullptr;
}

}  // namespace tb
