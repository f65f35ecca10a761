// Another application for drag-and-drop trials under X11, as a file manager
// would behave:
//   dnd_peer target URI [X Y]   a window taking direct saves (XdndDirectSave0):
//                               at a drop it prints the proposed name, writes URI
//                               back as where the item goes, asks for the
//                               answer and prints it ("answer S").
//   dnd_peer source [X Y] URI...  a window to drag files from: a press and a
//                               move in it start a drag of the URIs as
//                               text/uri-list.
// The window stands at X, Y (default 700, 100), 300 x 300.
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Runs one GTK window as either end of a drag, chosen by the first argument. As target, OnMotion
// answers whether a drop is welcome, OnDrop trades the proposed name for gAnswerURI through a
// property on the source's window and asks for the data, and OnReceived ends the drag by the
// reply. As source, OnDataGet hands out gURIs. main fills the globals before gtk_main starts, and
// the callbacks print each step to stdout.
constexpr const char* kDirectSave = "XdndDirectSave0";
std::string gAnswerURI;
std::vector<std::string> gURIs;

bool Offers(GdkDragContext* context, const char* target) {
    const GdkAtom atom = gdk_atom_intern(target, FALSE);
    for (GList* l = gdk_drag_context_list_targets(context); l; l = l->next)
        if (GDK_POINTER_TO_ATOM(l->data) == atom) return true;
    return false;
}

gboolean OnMotion(GtkWidget*, GdkDragContext* context, gint, gint, guint time, gpointer) {
    // main passes no GtkDestDefaults, so GTK sends no status by itself; action 0 tells the source
    // that a drop here is refused.
    gdk_drag_status(context, Offers(context, kDirectSave) ? GDK_ACTION_COPY : GdkDragAction(0), time);
    return TRUE;
}

gboolean OnDrop(GtkWidget* widget, GdkDragContext* context, gint, gint, guint time, gpointer) {
    GdkWindow* source = gdk_drag_context_get_source_window(context);
    if (!source || !Offers(context, kDirectSave)) {
        // A refused drop must be finished too, or the source would be left waiting for the end of
        // the drag.
        gtk_drag_finish(context, FALSE, FALSE, time);
        return TRUE;
    }
    GdkAtom type;
    gint format = 0, length = 0;
    guchar* bytes = nullptr;
    if (gdk_property_get(source, gdk_atom_intern(kDirectSave, FALSE), GDK_NONE, 0, 4096, FALSE, &type, &format,
                         &length, &bytes) &&
        bytes)
        std::printf("proposed %.*s\n", length, reinterpret_cast<const char*>(bytes));
    g_free(bytes);
    // The URI must be in place before the data request below, since the source looks here for
    // where to save once it is asked.
    gdk_property_change(source, gdk_atom_intern(kDirectSave, FALSE), gdk_atom_intern("text/plain", FALSE), 8,
                        GDK_PROP_MODE_REPLACE, reinterpret_cast<const guchar*>(gAnswerURI.data()),
                        gint(gAnswerURI.size()));
    // The reply comes later, in OnReceived, so the drag is left unfinished here.
    gtk_drag_get_data(widget, context, gdk_atom_intern(kDirectSave, FALSE), time);
    return TRUE;
}

void OnReceived(GtkWidget*, GdkDragContext* context, gint, gint, GtkSelectionData* data, guint, guint time,
                gpointer) {
    const guchar* bytes = gtk_selection_data_get_data(data);
    const gint length = gtk_selection_data_get_length(data);
    // An empty or failed reply prints as '-'. Only 'S' finishes the drag as a success; 'E', say,
    // is printed and finishes it as failed.
    const char answer = bytes && length > 0 ? char(bytes[0]) : '-';
    std::printf("answer %c\n", answer);
    std::fflush(stdout);
    gtk_drag_finish(context, answer == 'S', FALSE, time);
}

void OnDataGet(GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint, guint, gpointer) {
    std::vector<gchar*> uris;
    for (std::string& u : gURIs) uris.push_back(u.data());
    // The array borrows the strings of gURIs and needs the closing null, by which GTK finds its
    // end.
    uris.push_back(nullptr);
    gtk_selection_data_set_uris(data, uris.data());
    std::printf("sent %zu\n", gURIs.size());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    if (argc < 3 || (std::strcmp(argv[1], "target") != 0 && std::strcmp(argv[1], "source") != 0)) {
        std::fprintf(stderr, "usage: dnd_peer target URI [X Y] | dnd_peer source [X Y] URI...\n");
        return 2;
    }
    const bool target = std::strcmp(argv[1], "target") == 0;
    int x = 700, y = 100, next = 2;
    if (target) {
        gAnswerURI = argv[2];
        next = 3;
    }
    if (argc >= next + 2 && std::atoi(argv[next]) > 0) {
        x = std::atoi(argv[next]);
        y = std::atoi(argv[next + 1]);
        next += 2;
    }
    for (int i = next; !target && i < argc; ++i) gURIs.push_back(argv[i]);

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), target ? "dnd_peer target" : "dnd_peer source");
    gtk_window_set_default_size(GTK_WINDOW(window), 300, 300);
    gtk_window_move(GTK_WINDOW(window), x, y);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    if (target) {
        static GtkTargetEntry entries[] = {{const_cast<gchar*>(kDirectSave), GTK_TARGET_OTHER_APP, 0}};
        gtk_drag_dest_set(window, GtkDestDefaults(0), entries, 1, GdkDragAction(GDK_ACTION_COPY | GDK_ACTION_MOVE));
        g_signal_connect(window, "drag-motion", G_CALLBACK(OnMotion), nullptr);
        g_signal_connect(window, "drag-drop", G_CALLBACK(OnDrop), nullptr);
        g_signal_connect(window, "drag-data-received", G_CALLBACK(OnReceived), nullptr);
    } else {
        static GtkTargetEntry entries[] = {{const_cast<gchar*>("text/uri-list"), GTK_TARGET_OTHER_APP, 0}};
        gtk_drag_source_set(window, GDK_BUTTON1_MASK, entries, 1, GdkDragAction(GDK_ACTION_COPY));
        g_signal_connect(window, "drag-data-get", G_CALLBACK(OnDataGet), nullptr);
    }
    gtk_widget_show_all(window);
    std::printf("ready\n");
    // gtk_main blocks from here on, and a piped stdout would hold the line back without the flush.
    std::fflush(stdout);
    gtk_main();
    return 0;
}
