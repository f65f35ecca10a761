// The desktop's side of real items on Linux: GIO's default applications and
// launch contexts, g_file_trash and the Trash folders, and the file manager
// over D-Bus. Calls Files (deletion through open folders) and Volumes.
#include "Toolbox/Finder.h"

#include <gtk/gtk.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "Toolbox/Processes.h"
#include "Toolbox/SessionBus.h"
#include "Toolbox/Volumes.h"

namespace tb {
namespace {

// The same string serves as bus name and as interface name in CallFileManager, and the tests'
// recorder claims this very name, so calls reach the recorder without any switch in the calling
// code.
constexpr const char* kFileManagerName = "org.freedesktop.FileManager1";
constexpr const char* kFileManagerPath = "/org/freedesktop/FileManager1";
// A file manager answers at once; one that does not is not waited for long.
constexpr int kFileManagerTimeout = 5000;

// Keeps the text of the first failure only. `kept` turns true even when `message` is null, because
// callers also use it as their "something has failed" flag; the result code of that failure must
// therefore be stored before this call.
void KeepFirst(std::string* message, bool& kept, const std::string& text) {
    if (kept) return;
    kept = true;
    if (message) *message = text;
}

// The items that one application opens in a single launch. `app` holds one reference, released by
// FinderOpenItems after the launch.
struct LaunchGroup {
    GAppInfo* app;
    std::vector<std::string> uris;
};

// The caller owns the returned context. Without a display the answer is null, which GIO accepts as
// a launch without a context.
GAppLaunchContext* NewLaunchContext() {
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return nullptr;
    GdkAppLaunchContext* context = gdk_display_get_app_launch_context(display);
    // The user's own event time lets the application come to the front.
    gdk_app_launch_context_set_timestamp(context, gtk_get_current_event_time());
    return G_APP_LAUNCH_CONTEXT(context);
}

// The default application of the item's type; the type is judged from the
// item a link points to, as opening the link opens that item.
GAppInfo* DefaultApplicationFor(GFile* file, std::string& failure) {
    GError* error = nullptr;
    // Without the no-follow flag the query goes through a symbolic link to its target; a link
    // whose target is gone fails here.
    GFileInfo* info = g_file_query_info(file, G_FILE_ATTRIBUTE_STANDARD_CONTENT_TYPE, G_FILE_QUERY_INFO_NONE,
                                        nullptr, &error);
    if (!info) {
        failure = error->message;
        g_error_free(error);
        return nullptr;
    }
    const char* type = g_file_info_get_content_type(info);
    // The type string belongs to `info`, so it is copied before `info` is released. An item
    // without a type counts as plain bytes.
    std::string contentType = type ? type : "application/octet-stream";
    g_object_unref(info);
    GAppInfo* app = g_app_info_get_default_for_type(contentType.c_str(), FALSE);
    if (!app) {
        gchar* description = g_content_type_get_description(contentType.c_str());
        failure = std::string("No application is set to open items of type “") + (description ? description : "") +
                  "” (" + contentType + ")";
        g_free(description);
    }
    // The caller owns the application returned; when it is null, `failure` holds the reason.
    return app;
}

// Sends one blocking call with the items' URIs. procNotFound means that there is no session bus or
// that nobody owns the file manager's name; any other failure, a timeout included, is ioErr. Every
// path taken after the bus has opened closes it again.
OSErr CallFileManager(const char* method, const std::vector<FSRef>& items) {
    GDBusConnection* bus = OpenSessionBus();
    if (!bus) return procNotFound;
    if (!SessionBusNameHasOwner(bus, kFileManagerName)) {
        CloseSessionBus(bus);
        return procNotFound;
    }
    GVariantBuilder uris;
    g_variant_builder_init(&uris, G_VARIANT_TYPE("as"));
    for (const FSRef& item : items) g_variant_builder_add(&uris, "s", FileURIForPath(item.path).c_str());
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(bus, kFileManagerName, kFileManagerPath, kFileManagerName, method,
                                                  g_variant_new("(ass)", &uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE,
                                                  kFileManagerTimeout, nullptr, &error);
    OSErr err = noErr;
    if (reply) g_variant_unref(reply);
    else {
        // The owner can leave the bus between the check above and the call; that case gets the
        // same code as a name that had no owner at the start.
        err = error && g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ? OSErr(procNotFound)
                                                                                        : OSErr(ioErr);
        if (error) g_error_free(error);
    }
    CloseSessionBus(bus);
    return err;
}

// lstat looks at the path itself, so a symbolic link to a folder does not count. With `sticky`,
// the folder must also carry the sticky bit, which keeps users from removing each other's entries
// in a shared folder.
bool IsRealFolder(const std::string& path, bool sticky) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    return !sticky || (st.st_mode & S_ISVTX);
}

// The folder must belong to the real user id of this process; a link fails, as in IsRealFolder.
bool IsOwnFolder(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid();
}

// Empties one Trash folder's "files" and "info" parts.
void EmptyTrashFolder(const std::string& trash, std::string* message, bool& failed, OSErr& first) {
    for (const char* part : {"/files", "/info"}) {
        FSNodeAt folder;
        FSRef ref{trash + part, kFSInvalidVolumeRefNum};
        // A part that cannot be reached or is not a folder is passed over and does not count as a
        // failure.
        if (FSMakeNodeAt(ref, folder) != noErr) continue;
        FSNodeAtInfo info;
        if (FSGetNodeAtInfo(folder, info) != noErr || !info.isDirectory) continue;
        std::vector<FSNodeAt> children;
        std::string text;
        OSErr err = FSOpenFolderAt(folder, children, &text);
        // `failed` and `first` are shared across all Trash folders of one run, so a later folder
        // never replaces an earlier error. The code is stored first because KeepFirst sets
        // `failed`.
        if (err && !failed) {
            first = err;
            KeepFirst(message, failed, text);
        }
        for (const FSNodeAt& child : children) {
            text.clear();
            // One child that cannot be deleted does not stop the rest: with three children and a
            // failure on the second, the third is still deleted and the second's code is answered.
            err = FSDeleteTreeAt(child, &text);
            if (err && !failed) {
                first = err;
                KeepFirst(message, failed, text);
            }
        }
    }
}

// Through gvfs's trash: backend where it answers: false when it does not.
bool EmptyTrashThroughGIO(std::string* message, OSErr& first) {
    GFile* trash = g_file_new_for_uri("trash:///");
    GFileEnumerator* children = g_file_enumerate_children(trash, G_FILE_ATTRIBUTE_STANDARD_NAME,
                                                          G_FILE_QUERY_INFO_NOFOLLOW_SYMLINKS, nullptr, nullptr);
    // Nothing has been deleted and `first` is untouched at this point, so the caller can start
    // over with the Trash folders themselves.
    if (!children) {
        g_object_unref(trash);
        return false;
    }
    bool failed = false;
    for (;;) {
        GFile* child = nullptr;
        // The enumerator owns `child` and releases it on the next round, so it is not released
        // here. A null child marks the end.
        if (!g_file_enumerator_iterate(children, nullptr, &child, nullptr, nullptr) || !child) break;
        GError* error = nullptr;
        if (!g_file_delete(child, nullptr, &error)) {
            if (!failed) first = ioErr;
            KeepFirst(message, failed, error->message);
            g_error_free(error);
        }
    }
    g_object_unref(children);
    g_object_unref(trash);
    return true;
}

}  // namespace

// Characters that a URI cannot hold are escaped, so a space becomes %20. GLib converts absolute
// paths only; a relative path gives an empty string.
std::string FileURIForPath(const std::string& path) {
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    std::string out = uri ? uri : "";
    g_free(uri);
    return out;
}

// Works in two passes: first the items are sorted into groups by default application, then each
// application is launched once with all its items. Two text files and a picture with different
// applications make two launches, the first with both texts. An item that fails is left out while
// the others still open, and the first failure is answered.
OSErr FinderOpenItems(const std::vector<FSRef>& items, std::string* message) {
    std::vector<LaunchGroup> groups;
    OSErr result = noErr;
    bool failed = false;
    for (const FSRef& item : items) {
        GFile* file = g_file_new_for_path(item.path.c_str());
        std::string failure;
        GAppInfo* app = DefaultApplicationFor(file, failure);
        g_object_unref(file);
        if (!app) {
            if (!failed) result = fnfErr;
            KeepFirst(message, failed, failure);
            continue;
        }
        LaunchGroup* group = nullptr;
        for (LaunchGroup& g : groups)
            if (g_app_info_equal(g.app, app)) group = &g;
        // An application already in a group keeps the reference it has and the new one is dropped;
        // otherwise the new group takes it over. The pointer is looked up afresh for each item,
        // since growing the vector can move the groups.
        if (group) g_object_unref(app);
        else group = &groups.emplace_back(LaunchGroup{app, {}});
        group->uris.push_back(FileURIForPath(item.path));
    }
    for (LaunchGroup& group : groups) {
        GList* uris = nullptr;
        // The list borrows the strings held in `group.uris`, which stay unchanged until the launch
        // returns; so only the list's nodes are freed below.
        for (const std::string& uri : group.uris) uris = g_list_append(uris, const_cast<char*>(uri.c_str()));
        GAppLaunchContext* context = NewLaunchContext();
        GError* error = nullptr;
        if (!g_app_info_launch_uris(group.app, uris, context, &error)) {
            if (!failed) result = ioErr;
            KeepFirst(message, failed, error ? error->message : "");
            if (error) g_error_free(error);
        }
        if (context) g_object_unref(context);
        g_list_free(uris);
        g_object_unref(group.app);
    }
    return result;
}

OSErr FinderShowFolders(const std::vector<FSRef>& folders) { return CallFileManager("ShowFolders", folders); }
OSErr FinderShowItems(const std::vector<FSRef>& items) { return CallFileManager("ShowItems", items); }

// `message` is written only when GIO reports an error; success and an invalid reference leave it
// as it was. Errors other than "not found" and "permission denied" become ioErr.
OSErr FinderTrashItem(const FSRef& item, std::string* message) {
    if (!item.IsValid()) return paramErr;
    GFile* file = g_file_new_for_path(item.path.c_str());
    GError* error = nullptr;
    const bool trashed = g_file_trash(file, nullptr, &error);
    g_object_unref(file);
    if (trashed) return noErr;
    OSErr err = ioErr;
    if (error) {
        if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_NOT_FOUND)) err = fnfErr;
        else if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED)) err = afpAccessDenied;
        if (message) *message = error->message;
        g_error_free(error);
    }
    return err;
}

// Lists only Trash folders that exist, the one in the user's data folder first. For user 1000 and
// the root /media/disk the candidates are /media/disk/.Trash/1000 and /media/disk/.Trash-1000, and
// both are listed when both pass.
std::vector<std::string> FinderTrashFolders(const std::vector<std::string>& volumeRoots) {
    std::vector<std::string> folders;
    const std::string home = std::string(g_get_user_data_dir()) + "/Trash";
    if (IsRealFolder(home, false)) folders.push_back(home);
    const std::string uid = std::to_string(getuid());
    for (const std::string& root : volumeRoots) {
        // The root "/" becomes an empty prefix, so that the joined path begins with one slash and
        // not two.
        const std::string top = root == "/" ? "" : root;
        const std::string shared = top + "/.Trash";
        // The shared folder must be a real folder with the sticky bit before the user's own folder
        // inside it is considered.
        if (IsRealFolder(shared, true) && IsOwnFolder(shared + "/" + uid)) folders.push_back(shared + "/" + uid);
        if (IsOwnFolder(top + "/.Trash-" + uid)) folders.push_back(top + "/.Trash-" + uid);
    }
    return folders;
}

OSErr FinderEmptyTrash(std::string* message) {
    OSErr first = noErr;
    // Where GIO can list the trash, its outcome is final and the folders are not visited a second
    // time.
    if (EmptyTrashThroughGIO(message, first)) return first;
    std::vector<std::string> roots;
    FSVolumeRefNum volume;
    FSVolumeInfo info;
    // Volume indexes start at 1 and nsvErr marks the end. Another error skips just that volume,
    // and the upper limit ends the loop even if nsvErr never comes.
    for (int n = 1; n <= 4096; ++n) {
        OSErr err = FSGetVolumeInfoByIndex(n, volume, info);
        if (err == nsvErr) break;
        if (err == noErr) roots.push_back(info.root.path);
    }
    bool failed = false;
    for (const std::string& trash : FinderTrashFolders(roots)) EmptyTrashFolder(trash, message, failed, first);
    return first;
}

// ---- The stand-in file manager of the tests ----

namespace {

// Shared between the test's thread and the recorder's own. `mutex` guards `started`, `owned` and
// `calls`; `bus` is used by the recorder's thread alone.
struct Recorder {
    std::thread thread;
    GMainContext* context = nullptr;
    GMainLoop* loop = nullptr;
    GDBusConnection* bus = nullptr;
    std::mutex mutex;
    std::condition_variable ready;
    bool started = false, owned = false;
    std::vector<FileManagerCall> calls;
};
Recorder* sRecorder = nullptr;

// The argument types must agree with the "(ass)" that CallFileManager sends and the "(as&s)" that
// OnRecorderCall unpacks.
constexpr const char* kRecorderInterface =
    "<node><interface name='org.freedesktop.FileManager1'>"
    "<method name='ShowFolders'><arg type='as' direction='in'/><arg type='s' direction='in'/></method>"
    "<method name='ShowItems'><arg type='as' direction='in'/><arg type='s' direction='in'/></method>"
    "<method name='ShowItemProperties'><arg type='as' direction='in'/><arg type='s' direction='in'/></method>"
    "</interface></node>";

void OnRecorderCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                    GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
    auto* recorder = static_cast<Recorder*>(data);
    FileManagerCall call;
    call.method = method;
    GVariantIter* uris = nullptr;
    const gchar* startup = nullptr;
    // "&s" lends a pointer into `parameters` without copying, so `startup` is not freed; the
    // iterator is a new object and is.
    g_variant_get(parameters, "(as&s)", &uris, &startup);
    const gchar* uri = nullptr;
    while (g_variant_iter_next(uris, "&s", &uri)) call.uris.push_back(uri);
    g_variant_iter_free(uris);
    {
        std::lock_guard<std::mutex> lock(recorder->mutex);
        // The call is recorded before the reply goes out, so a caller that has its answer already
        // finds the call in the list.
        recorder->calls.push_back(std::move(call));
    }
    g_dbus_method_invocation_return_value(invocation, nullptr);
}

void RunRecorder(Recorder* recorder) {
    // GDBus delivers method calls to the context that is the thread's default when the object is
    // registered, so this comes before the bus is opened. It also makes this thread the owner of
    // the context, on which stopping relies.
    g_main_context_push_thread_default(recorder->context);
    bool owned = false;
    recorder->bus = OpenSessionBus();
    if (recorder->bus) {
        GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kRecorderInterface, nullptr);
        static const GDBusInterfaceVTable vtable = {OnRecorderCall, nullptr, nullptr, {}};
        // The object is registered before the name is requested, so whoever sees the name owned
        // can already call its methods.
        g_dbus_connection_register_object(recorder->bus, kFileManagerPath, node->interfaces[0], &vtable, recorder,
                                          nullptr, nullptr);
        g_dbus_node_info_unref(node);
        owned = RequestBusName(recorder->bus, kFileManagerName);
    }
    {
        std::lock_guard<std::mutex> lock(recorder->mutex);
        // Set on failure too; otherwise the starting thread would wait forever.
        recorder->started = true;
        recorder->owned = owned;
    }
    recorder->ready.notify_all();
    if (owned) g_main_loop_run(recorder->loop);
    if (recorder->bus) CloseSessionBus(recorder->bus);
    recorder->bus = nullptr;
    g_main_context_pop_thread_default(recorder->context);
}

}  // namespace

// Replaces a recorder that is still there, then waits until the new thread has tried to take the
// name. After a false answer the recorder object remains, its thread ended or ending, until the
// next stop or start joins and frees it.
bool StartFileManagerRecorderForTests() {
    StopFileManagerRecorderForTests();
    sRecorder = new Recorder;
    sRecorder->context = g_main_context_new();
    sRecorder->loop = g_main_loop_new(sRecorder->context, FALSE);
    sRecorder->thread = std::thread(RunRecorder, sRecorder);
    std::unique_lock<std::mutex> lock(sRecorder->mutex);
    // The condition is tested before waiting, so a thread that has finished its setup earlier is
    // not missed.
    sRecorder->ready.wait(lock, [] { return sRecorder->started; });
    return sRecorder->owned;
}

void StopFileManagerRecorderForTests() {
    if (!sRecorder) return;
    // Quitting goes through the context because the loop may not have been entered yet: while the
    // recorder's thread owns the context, the request is queued and runs once the loop turns. If
    // that thread has ended already, the quit may run right here and changes nothing.
    g_main_context_invoke(
        sRecorder->context,
        [](gpointer loop) -> gboolean {
            g_main_loop_quit(static_cast<GMainLoop*>(loop));
            return G_SOURCE_REMOVE;
        },
        sRecorder->loop);
    // The thread uses the loop, the context and the recorder until it ends, so all three are
    // released only after the join.
    sRecorder->thread.join();
    g_main_loop_unref(sRecorder->loop);
    g_main_context_unref(sRecorder->context);
    delete sRecorder;
    sRecorder = nullptr;
}

// Returns a copy made under the lock, since calls may still arrive. Stopping discards the record,
// so it has to be read before that; without a recorder the list is empty.
std::vector<FileManagerCall> RecordedFileManagerCallsForTests() {
    if (!sRecorder) return {};
    std::lock_guard<std::mutex> lock(sRecorder->mutex);
    return sRecorder->calls;
}

}  // namespace tb
