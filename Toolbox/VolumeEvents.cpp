// Volume events from GIO's mount monitors, and ejection through GIO (else
// umount2). Events are delivered from an idle callback, never from inside a
// GIO signal, so the handlers they run see a settled volume list.
#include "Toolbox/VolumeEvents.h"

#include <gio/gio.h>
#include <gio/gunixmounts.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstdlib>
#include <set>
#include <string>

#include "Toolbox/DeviceProbe.h"
#include "Toolbox/Events.h"
#include "Toolbox/GioMounts.h"
#include "Toolbox/Volumes.h"

namespace tb {

namespace {

// Turns changes in the mounted volumes into application events and carries out ejection. Monitor
// signals and successful ejections both end in MountsChanged, which rereads the volume list,
// compares it with the set kept from last time and posts what differs. Posting just raises a
// pending flag and schedules one idle callback, so a burst of changes merges into at most one
// event per kind. StartVolumeMonitor has to run first, because it records the volumes that later
// comparisons start from.
bool sPendingMounted = false, sPendingUnmounted = false;
guint sDeliverySource = 0;
std::set<FSVolumeRefNum> sKnown;

std::set<FSVolumeRefNum> MountedNow() {
    // Indexes start at 1, and the nsvErr returned past the last volume ends the loop.
    std::set<FSVolumeRefNum> now;
    FSVolumeRefNum volume;
    FSVolumeInfo info;
    for (int i = 1; FSGetVolumeInfoByIndex(i, volume, info) == noErr; ++i) now.insert(volume);
    return now;
}

gboolean Deliver(gpointer) {
    // The id and both flags are cleared before any handler runs, so a handler that posts another
    // event schedules a fresh callback instead of having its flag wiped here.
    sDeliverySource = 0;
    const bool mounted = sPendingMounted, unmounted = sPendingUnmounted;
    sPendingMounted = sPendingUnmounted = false;
    // Unmounted goes out first, so when one volume replaces another the handlers drop the old one
    // before they add the new.
    for (uint32_t kind : {uint32_t(kEventVolumeUnmounted), uint32_t(kEventVolumeMounted)}) {
        if ((kind == kEventVolumeMounted && !mounted) || (kind == kEventVolumeUnmounted && !unmounted)) continue;
        Event event;
        event.eventClass = kEventClassVolume;
        event.kind = kind;
        SendEventToEventTarget(&event, GetApplicationEventTarget());
    }
    return G_SOURCE_REMOVE;
}

// The mount table changed: reread it and say what came or went.
void MountsChanged() {
    FSRefreshVolumes();
    const std::set<FSVolumeRefNum> now = MountedNow();
    bool added = false, removed = false;
    for (FSVolumeRefNum v : now) added |= !sKnown.count(v);
    for (FSVolumeRefNum v : sKnown) removed |= !now.count(v);
    // Both monitors can report the same mount. With the new set stored, the second report finds no
    // difference and posts nothing.
    sKnown = now;
    if (added) PostVolumeEvent(kEventVolumeMounted);
    if (removed) PostVolumeEvent(kEventVolumeUnmounted);
}

void OnUnixMountsChanged(GUnixMountMonitor*, gpointer) { MountsChanged(); }
void OnMountAddedOrRemoved(GVolumeMonitor*, GMount*, gpointer) { MountsChanged(); }


struct EjectWait {
    GMainLoop* loop = nullptr;
    GError* error = nullptr;
    bool ejecting = false;
};

// The finish call has to match the start call, hence the flag. The GError it may store is freed by
// EjectThroughGio.
void OnEjected(GObject* source, GAsyncResult* result, gpointer data) {
    auto* wait = static_cast<EjectWait*>(data);
    if (wait->ejecting) g_mount_eject_with_operation_finish(G_MOUNT(source), result, &wait->error);
    else g_mount_unmount_with_operation_finish(G_MOUNT(source), result, &wait->error);
    g_main_loop_quit(wait->loop);
}

OSErr ErrorFromGio(const GError* error) {
    if (!error) return noErr;
    if (error->domain == G_IO_ERROR) {
        switch (error->code) {
            case G_IO_ERROR_BUSY: return fBsyErr;
            case G_IO_ERROR_PERMISSION_DENIED: return afpAccessDenied;
            case G_IO_ERROR_NOT_FOUND: return nsvErr;
            default: break;
        }
    }
    return ioErr;
}

// Ejects or unmounts through GIO on a private context, so no user input is
// served while the desktop works on it.
OSErr EjectThroughGio(GMount* mount) {
    GMainContext* context = g_main_context_new();
    // GIO delivers an asynchronous result to the context that was thread default when the call
    // started, so this comes before the eject or unmount call. Otherwise OnEjected would not run
    // in the private loop below.
    g_main_context_push_thread_default(context);
    EjectWait wait;
    wait.loop = g_main_loop_new(context, FALSE);
    wait.ejecting = g_mount_can_eject(mount);
    if (wait.ejecting)
        g_mount_eject_with_operation(mount, G_MOUNT_UNMOUNT_NONE, nullptr, nullptr, OnEjected, &wait);
    else
        g_mount_unmount_with_operation(mount, G_MOUNT_UNMOUNT_NONE, nullptr, nullptr, OnEjected, &wait);
    // Returns after OnEjected quits the loop, so wait can live on the stack.
    g_main_loop_run(wait.loop);
    g_main_loop_unref(wait.loop);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
    const OSErr err = ErrorFromGio(wait.error);
    if (wait.error) g_error_free(wait.error);
    return err;
}

// A folder standing as a volume leaves QUORVANE_VOLUMES.
void Unlist(const std::string& mountPoint) {
    const char* env = std::getenv("QUORVANE_VOLUMES");
    std::string list = env ? env : "", kept;
    for (size_t i = 0; i <= list.size();) {
        size_t j = list.find(':', i);
        if (j == std::string::npos) j = list.size();
        const std::string dir = list.substr(i, j - i);
        i = j + 1;
        if (dir.empty()) continue;
        char* real = realpath(dir.c_str(), nullptr);
        // Mount points of listed folders are resolved paths, so each entry is resolved before
        // comparing. With /a:/link and /link pointing to /b, ejecting /b leaves /a. An entry that
        // does not resolve stays in the list.
        const bool same = real && mountPoint == real;
        std::free(real);
        if (same) continue;
        if (!kept.empty()) kept += ':';
        kept += dir;
    }
    setenv("QUORVANE_VOLUMES", kept.c_str(), 1);
}

}  // namespace

void StartVolumeMonitor() {
    static bool sStarted = false;
    if (sStarted) return;
    sStarted = true;
    // Taken before the signals are connected, so volumes already present are not announced as new.
    sKnown = MountedNow();
    g_signal_connect(g_unix_mount_monitor_get(), "mounts-changed", G_CALLBACK(OnUnixMountsChanged), nullptr);
    GVolumeMonitor* monitor = g_volume_monitor_get();  // kept for the life of the program
    g_signal_connect(monitor, "mount-added", G_CALLBACK(OnMountAddedOrRemoved), nullptr);
    g_signal_connect(monitor, "mount-removed", G_CALLBACK(OnMountAddedOrRemoved), nullptr);
}

void PostVolumeEvent(uint32_t kind) {
    if (kind == kEventVolumeMounted) sPendingMounted = true;
    else sPendingUnmounted = true;
    if (!sDeliverySource) sDeliverySource = g_idle_add(Deliver, nullptr);
}

OSErr FSEjectVolumeSync(FSVolumeRefNum volume, int32_t* dissenter) {
    if (dissenter) *dissenter = 0;
    FSVolumeInfo info;
    if (OSErr err = FSGetVolumeInfo(volume, info); err != noErr) return err;
    OSErr err = noErr;
    if (info.fsType == "folder") {
        Unlist(info.mountPoint);
    } else if (GMount* mount = MountAt(info.mountPoint)) {
        err = EjectThroughGio(mount);
        // MountAt hands over a reference, which is released here.
        g_object_unref(mount);
    } else if (umount2(info.mountPoint.c_str(), 0) != 0) {
        err = errno == EBUSY ? fBsyErr : (errno == EPERM || errno == EACCES) ? afpAccessDenied : ioErr;
    }
    // Reports the change at once instead of waiting for a monitor; a folder taken off the list
    // brings no mount signal at all.
    if (err == noErr) MountsChanged();
    return err;
}

bool FSVolumeIsEjectable(FSVolumeRefNum volume) {
    FSVolumeInfo info;
    if (FSGetVolumeInfo(volume, info) != noErr) return false;
    if (info.fsType == "folder") return true;
    MediumProperties medium;
    return ProbeMedium(info.mountSource, info.deviceID, medium) == noErr && medium.ejectable;
}

}  // namespace tb
