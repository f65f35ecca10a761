// Volume labels through the disk service on the system bus. The service
// lists its objects through an object manager; the block object whose
// device (or one of its links) is the mount's source carries the file
// system interface whose SetLabel renames the volume.
#include "Toolbox/VolumeLabel.h"

#include <gio/gio.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "Toolbox/SessionBus.h"

namespace tb {

namespace {

// Renames a volume by finding its block device among the objects of the disk service and calling
// SetLabel on that object. FSSetVolumeLabel checks that the volume sits on a block device,
// SetBlockDeviceLabel connects to the service, and SetLabelOn searches and makes the call; on
// success the volume list is reread. The second half is a small service for tests that runs on its
// own thread with its own main context. Its starter waits until the thread has tried to take the
// bus name, and stopping it joins the thread before anything is freed.
constexpr const char* kServiceName = "org.freedesktop.UDisks2";
constexpr const char* kManagerPath = "/org/freedesktop/UDisks2";
constexpr const char* kBlockInterface = "org.freedesktop.UDisks2.Block";
constexpr const char* kFilesystemInterface = "org.freedesktop.UDisks2.Filesystem";
// Long enough for the user to answer the authentication agent.
constexpr int kSetLabelTimeout = 5 * 60 * 1000;

GDBusConnection* OpenSystemBus() { return OpenBus(G_BUS_TYPE_SYSTEM); }

// A path that does not resolve comes back unchanged, so it can still match by its plain text.
std::string RealPath(const std::string& path) {
    char real[PATH_MAX];
    return realpath(path.c_str(), real) ? std::string(real) : path;
}

// The plain comparisons come first and spare a file system lookup. If the mount source is
// /dev/mapper/data, a link to /dev/dm-0, a candidate /dev/dm-0 matches realDevice, and another
// link to it matches after being resolved.
bool SameDevice(const std::string& candidate, const std::string& device, const std::string& realDevice) {
    return !candidate.empty() && (candidate == device || candidate == realDevice || RealPath(candidate) == realDevice);
}

// True when the block object stands for `device`, by its device path or
// one of its links.
bool BlockIsDevice(GDBusProxy* block, const std::string& device, const std::string& realDevice) {
    bool match = false;
    for (const char* name : {"Device", "PreferredDevice"}) {
        GVariant* value = g_dbus_proxy_get_cached_property(block, name);
        if (!value) continue;
        // The type is checked first because the bytestring getter accepts nothing but a byte
        // array.
        if (g_variant_is_of_type(value, G_VARIANT_TYPE_BYTESTRING) &&
            SameDevice(g_variant_get_bytestring(value), device, realDevice))
            match = true;
        g_variant_unref(value);
    }
    if (GVariant* links = g_dbus_proxy_get_cached_property(block, "Symlinks")) {
        if (g_variant_is_of_type(links, G_VARIANT_TYPE_BYTESTRING_ARRAY)) {
            const gchar** names = g_variant_get_bytestring_array(links, nullptr);
            for (const gchar** n = names; n && *n && !match; ++n) match = SameDevice(*n, device, realDevice);
            // Just the array is freed. The strings in it belong to links, which therefore has to
            // outlive the loop above.
            g_free(names);
        }
        g_variant_unref(links);
    }
    return match;
}

// A refusal by the authorization service is the user's answer; anything
// else is a failure of the service.
OSErr ErrorOfReply(GError* error) {
    // Local errors such as a timeout carry no remote name and become ioErr. The substring test
    // also covers longer names such as NotAuthorizedCanObtain and NotAuthorizedDismissed.
    if (!error || !g_dbus_error_is_remote_error(error)) return ioErr;
    gchar* name = g_dbus_error_get_remote_error(error);
    const bool refused = name && std::strstr(name, "NotAuthorized");
    g_free(name);
    return refused ? OSErr(permErr) : OSErr(ioErr);
}

OSErr SetLabelOn(GDBusObjectManager* manager, const std::string& device, const std::string& utf8) {
    const std::string realDevice = RealPath(device);
    // This value also means "not found yet" and keeps the loop going. A SetLabel call ends the
    // loop, since its outcome is noErr, permErr or ioErr.
    OSErr err = wrgVolTypErr;
    GList* objects = g_dbus_object_manager_get_objects(manager);
    for (GList* o = objects; o && err == wrgVolTypErr; o = o->next) {
        GDBusObject* object = G_DBUS_OBJECT(o->data);
        GDBusInterface* block = g_dbus_object_get_interface(object, kBlockInterface);
        // Objects without the block interface, such as drives, are passed over.
        if (!block) continue;
        const bool match = BlockIsDevice(G_DBUS_PROXY(block), device, realDevice);
        g_object_unref(block);
        if (!match) continue;
        GDBusInterface* filesystem = g_dbus_object_get_interface(object, kFilesystemInterface);
        if (!filesystem) break;  // the device holds no file system the service knows
        GVariantBuilder options;
        // SetLabel expects an options dictionary even when there are none. Building the call's
        // arguments consumes the builder, so it needs no clearing.
        g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
        GError* error = nullptr;
        GVariant* reply = g_dbus_proxy_call_sync(G_DBUS_PROXY(filesystem), "SetLabel",
                                                 g_variant_new("(sa{sv})", utf8.c_str(), &options),
                                                 G_DBUS_CALL_FLAGS_ALLOW_INTERACTIVE_AUTHORIZATION, kSetLabelTimeout,
                                                 nullptr, &error);
        if (reply) {
            g_variant_unref(reply);
            err = noErr;
        } else {
            err = ErrorOfReply(error);
        }
        if (error) g_error_free(error);
        g_object_unref(filesystem);
    }
    // The list owns a reference to each object, including those the loop did not reach.
    g_list_free_full(objects, g_object_unref);
    return err;
}

}  // namespace

OSErr SetBlockDeviceLabel(const std::string& device, const std::string& utf8) {
    // The label travels as a C string, so a zero byte inside it would silently cut the name short.
    if (device.empty() || utf8.empty() || utf8.find('\0') != std::string::npos) return paramErr;
    GDBusConnection* bus = OpenSystemBus();
    if (!bus) return nsDrvErr;
    GDBusObjectManager* manager = g_dbus_object_manager_client_new_sync(
        bus, G_DBUS_OBJECT_MANAGER_CLIENT_FLAGS_DO_NOT_AUTO_START, kServiceName, kManagerPath, nullptr, nullptr,
        nullptr, nullptr, nullptr);
    OSErr err = nsDrvErr;
    if (manager) {
        // The manager can be created although nobody owns the service name. A null owner therefore
        // means that no service is running, and the result stays nsDrvErr.
        gchar* owner = g_dbus_object_manager_client_get_name_owner(G_DBUS_OBJECT_MANAGER_CLIENT(manager));
        if (owner) err = SetLabelOn(manager, device, utf8);
        g_free(owner);
        g_object_unref(manager);
    }
    CloseBus(bus);
    return err;
}

OSErr FSSetVolumeLabel(FSVolumeRefNum volume, const std::string& utf8) {
    FSVolumeInfo info;
    if (const OSErr err = FSGetVolumeInfo(volume, info); err != noErr) return err;
    // Only a file system on a block device has a label of its own.
    struct stat st;
    // The prefix test rules out sources such as tmpfs, server:/share or the path of a listed
    // folder. The stat call then confirms that the node really is a block device.
    if (info.mountSource.rfind("/dev/", 0) != 0 || stat(info.mountSource.c_str(), &st) != 0 || !S_ISBLK(st.st_mode))
        return wrgVolTypErr;
    const OSErr err = SetBlockDeviceLabel(info.mountSource, utf8);
    // Labels are cached in the volume entries, so the list is rebuilt to make the new name show.
    if (err == noErr) FSRefreshVolumes();
    return err;
}

// ---- The stand-in disk service of the tests ----

namespace {

// State shared by the test thread and the service thread. The mutex guards started, owned and
// labels. The device, refuse, context and loop members are set before the thread starts and do not
// change while it runs.
struct DiskService {
    std::thread thread;
    GMainContext* context = nullptr;
    GMainLoop* loop = nullptr;
    GDBusConnection* bus = nullptr;
    std::mutex mutex;
    std::condition_variable ready;
    bool started = false, owned = false, refuse = false;
    std::string device;
    std::vector<std::string> labels;
};
DiskService* sService = nullptr;

constexpr const char* kBlockPath = "/org/freedesktop/UDisks2/block_devices/qvtest0";
// RunDiskService picks the interfaces by position, object manager first and file system second, so
// their order here matters.
constexpr const char* kServiceInterfaces =
    "<node>"
    "<interface name='org.freedesktop.DBus.ObjectManager'>"
    "<method name='GetManagedObjects'><arg type='a{oa{sa{sv}}}' direction='out'/></method>"
    "</interface>"
    "<interface name='org.freedesktop.UDisks2.Filesystem'>"
    "<method name='SetLabel'><arg type='s' direction='in'/><arg type='a{sv}' direction='in'/></method>"
    "</interface>"
    "</node>";

// Builds the reply from the inside out; adding an inner builder to an outer one closes the inner
// one. The file system dictionary is empty, but its presence is what lets SetLabelOn find that
// interface on the object.
GVariant* ManagedObjects(const DiskService* service) {
    GVariantBuilder block;
    g_variant_builder_init(&block, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&block, "{sv}", "Device", g_variant_new_bytestring(service->device.c_str()));
    g_variant_builder_add(&block, "{sv}", "PreferredDevice", g_variant_new_bytestring(service->device.c_str()));
    g_variant_builder_add(&block, "{sv}", "Symlinks", g_variant_new_bytestring_array(nullptr, 0));
    GVariantBuilder filesystem;
    g_variant_builder_init(&filesystem, G_VARIANT_TYPE_VARDICT);
    GVariantBuilder interfaces;
    g_variant_builder_init(&interfaces, G_VARIANT_TYPE("a{sa{sv}}"));
    g_variant_builder_add(&interfaces, "{sa{sv}}", kBlockInterface, &block);
    g_variant_builder_add(&interfaces, "{sa{sv}}", kFilesystemInterface, &filesystem);
    GVariantBuilder objects;
    g_variant_builder_init(&objects, G_VARIANT_TYPE("a{oa{sa{sv}}}"));
    g_variant_builder_add(&objects, "{oa{sa{sv}}}", kBlockPath, &interfaces);
    return g_variant_new("(a{oa{sa{sv}}})", &objects);
}

void OnServiceCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                   GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
    auto* service = static_cast<DiskService*>(data);
    if (std::strcmp(method, "GetManagedObjects") == 0) {
        g_dbus_method_invocation_return_value(invocation, ManagedObjects(service));
        return;
    }
    const gchar* label = nullptr;
    // The label is borrowed from parameters, so it is copied into the vector below. The null skips
    // the options dictionary.
    g_variant_get(parameters, "(&sa{sv})", &label, nullptr);
    {
        std::lock_guard<std::mutex> lock(service->mutex);
        service->labels.push_back(label ? label : "");
    }
    // The label has been recorded by now, so refused requests show up in the list as well. This
    // error name is one that ErrorOfReply turns into permErr.
    if (service->refuse)
        g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.UDisks2.Error.NotAuthorizedCanObtain",
                                                   "Not authorized");
    else
        g_dbus_method_invocation_return_value(invocation, nullptr);
}

void RunDiskService(DiskService* service) {
    // Pushed before the objects are registered, so that their method calls are dispatched on this
    // thread by the loop below.
    g_main_context_push_thread_default(service->context);
    bool owned = false;
    service->bus = OpenSystemBus();
    if (service->bus) {
        GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kServiceInterfaces, nullptr);
        static const GDBusInterfaceVTable vtable = {OnServiceCall, nullptr, nullptr, {}};
        g_dbus_connection_register_object(service->bus, kManagerPath, node->interfaces[0], &vtable, service, nullptr,
                                          nullptr);
        g_dbus_connection_register_object(service->bus, kBlockPath, node->interfaces[1], &vtable, service, nullptr,
                                          nullptr);
        g_dbus_node_info_unref(node);
        // The name is requested after both objects are in place, so a client that sees an owner
        // can already call them.
        owned = RequestBusName(service->bus, kServiceName);
    }
    {
        std::lock_guard<std::mutex> lock(service->mutex);
        // Set even when the bus or the name could not be had; otherwise the starter would wait
        // forever.
        service->started = true;
        service->owned = owned;
    }
    service->ready.notify_all();
    if (owned) g_main_loop_run(service->loop);
    if (service->bus) CloseBus(service->bus);
    service->bus = nullptr;
    g_main_context_pop_thread_default(service->context);
}

}  // namespace

bool StartDiskServiceRecorderForTests(const std::string& device, bool refuse) {
    StopDiskServiceRecorderForTests();
    sService = new DiskService;
    sService->device = device;
    sService->refuse = refuse;
    sService->context = g_main_context_new();
    sService->loop = g_main_loop_new(sService->context, FALSE);
    sService->thread = std::thread(RunDiskService, sService);
    std::unique_lock<std::mutex> lock(sService->mutex);
    // The predicate covers a thread that has reported before the wait begins.
    sService->ready.wait(lock, [] { return sService->started; });
    // On false the service record stays allocated until the next stop or start.
    return sService->owned;
}

std::vector<std::string> DiskServiceLabelRequestsForTests() {
    if (!sService) return {};
    std::lock_guard<std::mutex> lock(sService->mutex);
    // Returns a copy made under the lock, since the service thread may be appending.
    return sService->labels;
}

void StopDiskServiceRecorderForTests() {
    if (!sService) return;
    // Quit from inside the loop, so that a loop not yet running cannot miss it.
    GSource* quit = g_idle_source_new();
    g_source_set_callback(
        quit, [](gpointer loop) -> gboolean {
            g_main_loop_quit(static_cast<GMainLoop*>(loop));
            return G_SOURCE_REMOVE;
        },
        sService->loop, nullptr);
    // If the name was not obtained, no loop runs and the source is simply destroyed along with the
    // context.
    g_source_attach(quit, sService->context);
    g_source_unref(quit);
    // The thread uses the loop, the context and the record until it ends, so the join precedes
    // their release.
    if (sService->thread.joinable()) sService->thread.join();
    g_main_loop_unref(sService->loop);
    g_main_context_unref(sService->context);
    delete sService;
    sService = nullptr;
}

}  // namespace tb
