// Apple events on GApplication: the first instance owns the application id
// on the session bus; later starts send it their command lines. Files, the
// --print switch, plain starts and SIGTERM/SIGINT become queued events.
#include "Toolbox/AppleEvents.h"

#include <gio/gio.h>
#include <glib-unix.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

namespace tb {
namespace {

// Turns program starts, desktop requests and termination signals into queued Apple events and
// later runs their handlers. AESendToSelf keeps the full event in sPending under a serial number
// and posts a record that carries just that number; AEProcessAppleEvent trades the number for the
// event and looks up its class and ID in sHandlers. The command-line, open and activate paths
// share sStarted, which decides between open application and reopen. AERunApplication registers on
// the session bus before anything else, since that shows whether this process or an earlier one
// does the work.
constexpr const char* kApplicationID = "org.quorvane.Quorvane";

struct HandlerEntry {
    AEEventHandlerProcPtr proc;
    intptr_t refCon;
};
std::map<std::pair<OSType, OSType>, HandlerEntry> sHandlers;
std::map<uintptr_t, AppleEvent> sPending;  // queued events by their record's message
// Serials start at 1, so a record whose message is 0 finds nothing in sPending.
uintptr_t sNextSerial = 1;
bool sStarted = false;  // the first command line has been read

// Reads one command line: the files (made absolute from `cwd`) and the switches.
bool ParseCommandLine(const std::vector<std::string>& args, const std::string& cwd, bool& print,
                      std::vector<std::string>& files, std::string& error) {
    print = false;
    // Cleared by "--", after which an argument such as "-x" is a file name. A lone "-" is a file
    // name either way, through the size test below.
    bool options = true;
    for (const std::string& a : args) {
        if (options && a == "--") {
            options = false;
        } else if (options && a == "--print") {
            print = true;
        } else if (options && a.size() > 1 && a[0] == '-') {
            error = "unknown option " + a + "\nUsage: quorvane [--print] [FILE...]";
            return false;
        } else {
            GFile* base = g_file_new_for_path(cwd.c_str());
            // An absolute argument stays as it is. A relative one is taken from the caller's
            // folder, which for a later start need not be this process's own: "b.txt" with cwd
            // /home/u gives /home/u/b.txt.
            GFile* file = g_file_resolve_relative_path(base, a.c_str());
            char* path = g_file_get_path(file);
            if (path) files.push_back(path);
            g_free(path);
            g_object_unref(file);
            g_object_unref(base);
        }
    }
    return true;
}

// A start of the program: open application the first time, reopen later,
// or open or print documents when files were named.
}  // namespace

int AEQueueCommandLine(const std::vector<std::string>& args, const std::string& cwd) {
    bool print = false;
    std::vector<std::string> files;
    std::string error;
    if (!ParseCommandLine(args, cwd, print, files, error)) {
        std::fprintf(stderr, "quorvane: %s\n", error.c_str());
        return 2;
    }
    if (print && files.empty()) {
        std::fprintf(stderr, "quorvane: --print needs at least one file\n");
        return 2;
    }
    // Changed only once the line has proved readable, so a rejected first line leaves the next one
    // counted as the first start.
    const bool first = !sStarted;
    sStarted = true;
    if (files.empty()) {
        AppleEvent e;
        e.eventID = first ? kAEOpenApplication : kAEReopenApplication;
        AESendToSelf(e);
        return 0;
    }
    // A first start with documents opens them without an untitled window
    // first, as a desktop's "Open With" does.
    AESendDocumentsToSelf(print ? kAEPrintDocuments : kAEOpenDocuments, files);
    return 0;
}

namespace {

std::vector<std::string> ArgsFrom(char** argv, int from) {
    std::vector<std::string> args;
    // Stops at the null pointer that ends argv, so `from` must not lie beyond it.
    for (int i = from; argv && argv[i]; ++i) args.emplace_back(argv[i]);
    return args;
}

// Runs in the first instance for a later start. The returned status becomes the exit status of
// that later process, while a usage message goes to this process's stderr.
int OnCommandLine(GApplication*, GApplicationCommandLine* line, gpointer) {
    int argc = 0;
    char** argv = g_application_command_line_get_arguments(line, &argc);
    const char* cwd = g_application_command_line_get_cwd(line);
    int status = AEQueueCommandLine(ArgsFrom(argv, 1), cwd ? cwd : "/");
    g_strfreev(argv);
    return status;
}

void OnOpen(GApplication*, GFile** files, gint count, const gchar*, gpointer) {
    std::vector<std::string> paths;
    for (gint i = 0; i < count; ++i) {
        char* path = g_file_get_path(files[i]);
        if (path) paths.push_back(path);
        g_free(path);
    }
    // An activation after this counts as a reopen, even if no path could be taken from the files.
    sStarted = true;
    AESendDocumentsToSelf(kAEOpenDocuments, paths);
}

void OnActivate(GApplication*, gpointer) {
    AppleEvent e;
    e.eventID = sStarted ? kAEReopenApplication : kAEOpenApplication;
    sStarted = true;
    AESendToSelf(e);
}

// GLib calls this from its main loop and not inside the signal handler itself, so allocating and
// posting an event are allowed here.
gboolean OnSignal(gpointer) {
    AppleEvent e;
    e.eventID = kAEQuitApplication;
    AESendToSelf(e);
    // Keeps the source alive: a second signal queues another quit, and AERunApplication can still
    // remove the source by its number.
    return G_SOURCE_CONTINUE;
}

std::string CurrentFolder() {
    char* cwd = g_get_current_dir();
    std::string s = cwd ? cwd : "/";
    g_free(cwd);
    return s;
}

}  // namespace

OSErr AEInstallEventHandler(OSType eventClass, OSType eventID, AEEventHandlerProcPtr handler, intptr_t refCon,
                            bool isSystemHandler) {
    (void)isSystemHandler;  // one table: the application's
    if (!handler) return paramErr;
    // A second installation for the same class and ID replaces the first.
    sHandlers[{eventClass, eventID}] = HandlerEntry{handler, refCon};
    return noErr;
}

OSErr AEProcessAppleEvent(const EventRecord& event) {
    if (event.what != kHighLevelEvent) return errAEEventNotHandled;
    auto it = sPending.find(event.message);
    if (it == sPending.end()) return errAEEventNotHandled;
    // Taken out of the table before the handler runs, so the handler may queue new events, and the
    // same record delivered twice finds nothing. An event without a handler is used up as well.
    AppleEvent ae = std::move(it->second);
    sPending.erase(it);
    auto h = sHandlers.find({ae.eventClass, ae.eventID});
    if (h == sHandlers.end()) return errAEEventNotHandled;
    AppleEvent reply;
    return h->second.proc(&ae, &reply, h->second.refCon);
}

OSErr AECountItems(const AppleEvent* event, long* count) {
    if (!event || !count) return paramErr;
    if (!event->hasDirectObject) return errAEDescNotFound;
    *count = long(event->documents.size());
    return noErr;
}

OSErr AEGetNthDocument(const AppleEvent* event, long index, FSRef& document) {
    if (!event || !event->hasDirectObject) return errAEDescNotFound;
    if (index < 1 || size_t(index) > event->documents.size()) return paramErr;
    document = event->documents[size_t(index - 1)];
    return noErr;
}

OSErr AEGetMissedKeywordAttribute(const AppleEvent* event) {
    return event && event->hasUnreadParameter ? OSErr(noErr) : OSErr(errAEDescNotFound);
}

void AESendToSelf(const AppleEvent& event) {
    const uintptr_t serial = sNextSerial++;
    // Stored before the record is posted, so a record in the queue already has its event.
    sPending[serial] = event;
    EventRecord r;
    r.what = kHighLevelEvent;
    r.message = serial;
    PostEventRecord(r);
}

void AESendDocumentsToSelf(OSType eventID, const std::vector<std::string>& paths) {
    AppleEvent e;
    e.eventID = eventID;
    // Set even when no path resolves: the handler then gets an empty list, and AECountItems
    // answers noErr with 0 instead of errAEDescNotFound.
    e.hasDirectObject = true;
    for (const std::string& p : paths) {
        FSRef ref;
        if (FSPathMakeRef(p, ref) == noErr) e.documents.push_back(ref);
        else std::fprintf(stderr, "quorvane: %s: no such file or folder\n", p.c_str());
    }
    AESendToSelf(e);
}

bool AEFileManagerIsScriptable() {
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus) return false;
    bool found = false;
    // The first method finds a running file manager, the second one that the bus could start; the
    // second is asked when the first says no or fails. Either call waits at most 2000 ms.
    for (const char* method : {"NameHasOwner", "ListActivatableNames"}) {
        const bool owner = std::strcmp(method, "NameHasOwner") == 0;
        GVariant* reply = g_dbus_connection_call_sync(
            bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", method,
            owner ? g_variant_new("(s)", "org.freedesktop.FileManager1") : nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE,
            2000, nullptr, nullptr);
        if (!reply) continue;
        if (owner) {
            gboolean has = FALSE;
            g_variant_get(reply, "(b)", &has);
            found = has;
        } else {
            GVariantIter* names = nullptr;
            const char* name = nullptr;
            g_variant_get(reply, "(as)", &names);
            // "&s" lends pointers into the reply, so the reply must stay referenced until this
            // loop is done.
            while (g_variant_iter_next(names, "&s", &name))
                if (std::strcmp(name, "org.freedesktop.FileManager1") == 0) found = true;
            g_variant_iter_free(names);
        }
        g_variant_unref(reply);
        if (found) break;
    }
    g_object_unref(bus);
    return found;
}

int AERunApplication(int argc, char** argv, int (*program)()) {
    GApplication* app = g_application_new(kApplicationID, GApplicationFlags(G_APPLICATION_HANDLES_OPEN |
                                                                           G_APPLICATION_HANDLES_COMMAND_LINE));
    g_signal_connect(app, "command-line", G_CALLBACK(OnCommandLine), nullptr);
    g_signal_connect(app, "open", G_CALLBACK(OnOpen), nullptr);
    g_signal_connect(app, "activate", G_CALLBACK(OnActivate), nullptr);
    GError* error = nullptr;
    if (!g_application_register(app, nullptr, &error)) {
        // No session bus: this start runs on its own, without a single instance.
        std::fprintf(stderr, "quorvane: %s\n", error ? error->message : "cannot register the application");
        g_clear_error(&error);
    } else if (g_application_get_is_remote(app)) {
        int status = g_application_run(app, argc, argv);  // hands the command line over and ends
        g_object_unref(app);
        return status;
    }
    // The first instance does not enter g_application_run. Its own command line is queued here,
    // and later bus requests and signals are served while the program runs the default GLib main
    // context.
    int status = AEQueueCommandLine(ArgsFrom(argv, 1), CurrentFolder());
    if (status != 0) {
        g_object_unref(app);
        return status;
    }
    g_application_hold(app);
    guint term = g_unix_signal_add(SIGTERM, OnSignal, nullptr);
    guint interrupt = g_unix_signal_add(SIGINT, OnSignal, nullptr);
    status = program();
    g_source_remove(term);
    g_source_remove(interrupt);
    g_application_release(app);
    g_object_unref(app);
    return status;
}

}  // namespace tb
