// File dialogs on GtkFileChooserDialog with the caller's filter and controls,
// and the volume chooser: a GtkDialog whose list shows the mounted volumes.
#include "Toolbox/Navigation.h"

#include <gio/gio.h>
#include <gtk/gtk.h>
#include <sys/stat.h>

#include <utility>

#include "Toolbox/ModalSupport.h"

namespace tb {
namespace {

// The dialog that is up, for the test seam; one at a time, as they are modal.
GtkWidget* sDialog = nullptr;
// One widget per custom control, in the order of the caller's vector, so an index means the same
// in both. The pointers are borrowed from the dialog's widget tree, so EndDialog empties the list
// before it destroys the dialog.
std::vector<GtkWidget*> sControlWidgets;
// Both volume pointers are borrowed: the view holds the store and the dialog holds the view. They
// are set while a volume dialog exists and null otherwise, which is how the test functions tell
// whether one is up.
GtkListStore* sVolumeStore = nullptr;
GtkTreeView* sVolumeView = nullptr;
// Besides being called, a set hook changes how OnConfirmOverwrite answers.
std::function<void()> sShownHook;

// The order must match the column types given to gtk_list_store_new in NewVolumeDialog; kColCount
// is the number of columns.
enum VolumeColumn { kColIcon, kColName, kColSize, kColRefNum, kColCount };

// The result may point into `text`. Callers pass the temporary made by Literal, which lives to the
// end of the full call expression, so the pointer must not be kept beyond that call. The fallback
// is looked up in GTK's own translations and keeps its underscore as a mnemonic, while a caller's
// label has had its underscores doubled.
const char* OrDefault(const std::string& text, const char* fallback) {
    return text.empty() ? g_dgettext("gtk30", fallback) : text.c_str();
}

// Runs once per timer. The dialog may have closed during the delay, so sDialog is tested again
// here.
gboolean RunShownHook(gpointer) {
    if (sShownHook && sDialog) sShownHook();
    return G_SOURCE_REMOVE;
}

// The hook waits a moment so that the dialog has settled (its folder read).
void OnMapped(GtkWidget*, gpointer) { g_timeout_add(50, RunShownHook, nullptr); }

// ---- Custom controls ----

void OnCheckToggled(GtkToggleButton* button, gpointer data) {
    auto* control = static_cast<NavCustomControl*>(data);
    control->value = gtk_toggle_button_get_active(button) ? 1 : 0;
    if (control->onChange) control->onChange(control->value);
}

// GTK counts rows from 0 and the control from 1: with the third item chosen, active is 2 and value
// becomes 3. Separators take up a position too. With no row active GTK answers -1, and the old
// value stays.
void OnPopupChanged(GtkComboBox* combo, gpointer data) {
    auto* control = static_cast<NavCustomControl*>(data);
    int active = gtk_combo_box_get_active(combo);
    if (active < 0) return;
    control->value = active + 1;
    if (control->onChange) control->onChange(control->value);
}

// A GtkComboBoxText keeps its texts in column 0. The model hands out a copy, which is freed here;
// a row without text counts as an ordinary item.
gboolean IsSeparatorRow(GtkTreeModel* model, GtkTreeIter* iter, gpointer) {
    gchar* text = nullptr;
    gtk_tree_model_get(model, iter, 0, &text, -1);
    bool separator = text && std::string(text) == "-";
    g_free(text);
    return separator;
}

// Sets the starting state before connecting the signal, so onChange is not called for the value
// the caller supplied. The handlers get the address of `control` and write to it directly.
GtkWidget* NewControlWidget(NavCustomControl& control) {
    if (control.kind == NavCustomControl::kCheckBox) {
        GtkWidget* box = gtk_check_button_new_with_label(control.title.c_str());
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(box), control.value != 0);
        g_signal_connect(box, "toggled", G_CALLBACK(OnCheckToggled), &control);
        return box;
    }
    GtkWidget* combo = gtk_combo_box_text_new();
    for (const std::string& item : control.items) gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(combo), item.c_str());
    gtk_combo_box_set_row_separator_func(GTK_COMBO_BOX(combo), IsSeparatorRow, nullptr, nullptr);
    // With three items, values 1 to 3 select rows 0 to 2; 0 or anything out of range leaves the
    // popup with nothing chosen.
    if (control.value >= 1 && size_t(control.value) <= control.items.size())
        gtk_combo_box_set_active(GTK_COMBO_BOX(combo), control.value - 1);
    g_signal_connect(combo, "changed", G_CALLBACK(OnPopupChanged), &control);
    if (control.title.empty()) return combo;
    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    gtk_box_pack_start(GTK_BOX(row), gtk_label_new(control.title.c_str()), FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(row), combo, FALSE, FALSE, 0);
    // A titled popup is returned as the row around it, so the combo is attached under this key for
    // NavTestClickControl to find.
    g_object_set_data(G_OBJECT(row), "qv-combo", combo);
    return row;
}

// The signal handlers keep pointers to the vector's elements, so the caller's vector must stay
// alive and must not grow or shrink until the dialog has closed. An onChange callback may alter
// the values in it but not its size.
void AddControls(GtkFileChooser* chooser, std::vector<NavCustomControl>* controls) {
    sControlWidgets.clear();
    if (!controls || controls->empty()) return;
    GtkWidget* area = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
    for (NavCustomControl& control : *controls) {
        GtkWidget* w = NewControlWidget(control);
        sControlWidgets.push_back(w);
        gtk_box_pack_start(GTK_BOX(area), w, FALSE, FALSE, 0);
    }
    // Running the dialog shows its window but not the widgets added here, so they are shown
    // explicitly.
    gtk_widget_show_all(area);
    gtk_file_chooser_set_extra_widget(chooser, area);
}

// ---- The filter ----

gboolean FilterEntry(const GtkFileFilterInfo* info, gpointer data) {
    if (!info->filename) return FALSE;  // only local files can be catalog documents
    // Points at the copy in NavGetFile's frame, which outlives the dialog.
    const auto* filter = static_cast<const NavObjectFilterProc*>(data);
    FSRef ref;
    FSCatalogInfo catalogInfo;
    // An entry that cannot be resolved or described is hidden, and the caller's filter is not
    // asked about it.
    if (FSPathMakeRef(info->filename, ref) != noErr || FSGetCatalogInfo(ref, catalogInfo) != noErr) return FALSE;
    return (*filter)(ref, catalogInfo) ? TRUE : FALSE;
}

// Builds the part the open and save dialogs share, without showing it, so that callers can still
// add a filter and controls. The default response makes Enter act as the action button.
GtkWidget* NewChooser(GtkFileChooserAction action, const NavDialogOptions& options, const char* defaultAction) {
    GtkWidget* dialog = gtk_file_chooser_dialog_new(
        options.windowTitle.c_str(), ModalParent(), action, OrDefault(Literal(options.cancelButtonLabel), "_Cancel"),
        GTK_RESPONSE_CANCEL, OrDefault(Literal(options.actionButtonLabel), defaultAction), GTK_RESPONSE_ACCEPT,
        nullptr);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    MakeDialogWindow(dialog);
    // Keeps the choice to files that have a local path, which the FSRef calls need.
    gtk_file_chooser_set_local_only(GTK_FILE_CHOOSER(dialog), TRUE);
    gtk_file_chooser_set_show_hidden(GTK_FILE_CHOOSER(dialog), options.showInvisibleFiles);
    g_signal_connect(dialog, "map", G_CALLBACK(OnMapped), nullptr);
    return dialog;
}

// The dialog is published in sDialog before the nested loop starts, because the shown hook and the
// volume poll run inside that loop. The extra reference keeps the pointer valid even if the window
// is destroyed while it runs; gtk_dialog_run then answers GTK_RESPONSE_NONE, which callers treat
// as a cancel. Each call needs one EndDialog to release the reference.
gint RunDialog(GtkWidget* dialog) {
    sDialog = dialog;
    g_object_ref(dialog);
    gint response = gtk_dialog_run(GTK_DIALOG(dialog));
    return response;
}

// Call after the results have been read, since the chooser and its list go with the dialog. The
// shared pointers are cleared first, so a late timer finds no dialog. Destroying drops GTK's
// reference, and the unref drops the one RunDialog took.
void EndDialog(GtkWidget* dialog) {
    sDialog = nullptr;
    sControlWidgets.clear();
    gtk_widget_destroy(dialog);
    g_object_unref(dialog);
}

// Does not follow a symbolic link, so a link whose target is gone still counts as an existing
// name.
bool Exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// ---- Volumes ----

std::string SizeText(uint64_t bytes) {
    // Decimal units in the user's locale: 1500000 bytes reads as about "1.5 MB".
    gchar* text = g_format_size(bytes);
    std::string out = text;
    g_free(text);
    return out;
}

// The caller owns the returned icon on either path and must unref it. GIO may know no mount for
// the path, or may fail to find one; the themed drive icon then stands in, so the result is not
// null.
GIcon* VolumeIcon(const FSVolumeInfo& info) {
    GFile* root = g_file_new_for_path(info.mountPoint.c_str());
    GMount* mount = g_file_find_enclosing_mount(root, nullptr, nullptr);
    g_object_unref(root);
    GIcon* icon = nullptr;
    if (mount) {
        icon = g_mount_get_icon(mount);
        g_object_unref(mount);
    }
    return icon ? icon : g_themed_icon_new_with_default_fallbacks("drive-harddisk");
}

// The volumes of the selected rows, in list order.
std::vector<int> SelectedRefNums() {
    // Answers volume numbers rather than rows or iterators, because those do not survive the
    // refill in FillVolumeList. Needs sVolumeStore and sVolumeView to be set.
    std::vector<int> selected;
    GtkTreeSelection* selection = gtk_tree_view_get_selection(sVolumeView);
    GtkTreeModel* model = GTK_TREE_MODEL(sVolumeStore);
    GtkTreeIter iter;
    for (bool ok = gtk_tree_model_get_iter_first(model, &iter); ok; ok = gtk_tree_model_iter_next(model, &iter)) {
        if (!gtk_tree_selection_iter_is_selected(selection, &iter)) continue;
        int refNum = 0;
        gtk_tree_model_get(model, &iter, kColRefNum, &refNum, -1);
        selected.push_back(refNum);
    }
    return selected;
}

// Fills the list again, keeping the rows that stay selected.
void FillVolumeList(const NavObjectFilterProc& filter) {
    // Must be read before the store is cleared, since clearing removes the rows and their
    // selection with them.
    std::vector<int> selected = SelectedRefNums();
    GtkTreeSelection* selection = gtk_tree_view_get_selection(sVolumeView);
    GtkTreeIter iter;
    gtk_list_store_clear(sVolumeStore);
    FSVolumeRefNum volume;
    FSVolumeInfo info;
    bool first = true;
    for (int n = 1; FSGetVolumeInfoByIndex(n, volume, info) == noErr; ++n) {
        FSCatalogInfo rootInfo;
        // An empty filter admits every volume that can be described. Skipping here leaves `first`
        // true, so it means the first row listed: when volume 1 is filtered out, volume 2 gets the
        // initial selection.
        if (FSGetCatalogInfo(info.root, rootInfo) != noErr || (filter && !filter(info.root, rootInfo))) continue;
        GIcon* icon = VolumeIcon(info);
        // Position -1 appends. The store takes its own reference to the icon and copies the
        // strings, so the icon can be released right after and the temporary size text may go.
        gtk_list_store_insert_with_values(sVolumeStore, &iter, -1, kColIcon, icon, kColName, info.name.c_str(),
                                          kColSize, SizeText(info.totalBytes).c_str(), kColRefNum, int(volume), -1);
        g_object_unref(icon);
        bool keep = false;
        for (int r : selected) keep = keep || r == volume;
        // With volumes 1, 2 and 3 listed and 2 selected, a refill selects 2 again. If 2 has been
        // unmounted, this loop selects nothing in its place; a later refill that starts with
        // nothing selected picks the first row.
        if (keep || (selected.empty() && first)) gtk_tree_selection_select_iter(selection, &iter);
        first = false;
    }
}

// Lives in NavChooseVolumes' frame and borrows that function's arguments, so the timer must be
// gone before it returns. `cancelled` records that the timer has already removed itself.
struct VolumePoll {
    const NavObjectFilterProc* filter;
    const std::function<bool()>* poll;
    bool cancelled = false;
};

// The order matters: the mount table is reread, the list is rebuilt from it, and then the caller's
// poll runs and sees the current volumes. Answering true ends the nested loop through the same
// response as the Cancel button.
gboolean OnVolumePoll(gpointer data) {
    auto* p = static_cast<VolumePoll*>(data);
    FSRefreshVolumes();
    FillVolumeList(*p->filter);
    if ((*p->poll)()) {
        p->cancelled = true;
        gtk_dialog_response(GTK_DIALOG(sDialog), GTK_RESPONSE_CANCEL);
        return G_SOURCE_REMOVE;
    }
    return G_SOURCE_CONTINUE;
}

// A double click or Enter on a row accepts the dialog, just as the action button does.
void OnVolumeRowActivated(GtkTreeView*, GtkTreePath*, GtkTreeViewColumn*, gpointer dialog) {
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
}

// Builds the dialog with an empty list and sets sVolumeStore and sVolumeView, which FillVolumeList
// needs next. Only the content is shown here; the window itself appears in RunDialog, after the
// "map" handler has been connected.
GtkWidget* NewVolumeDialog(const NavDialogOptions& options) {
    GtkWidget* dialog = gtk_dialog_new_with_buttons(
        options.windowTitle.c_str(), ModalParent(), GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
        OrDefault(Literal(options.cancelButtonLabel), "_Cancel"), GTK_RESPONSE_CANCEL,
        OrDefault(Literal(options.actionButtonLabel), "_OK"), GTK_RESPONSE_ACCEPT, nullptr);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    MakeDialogWindow(dialog);
    gtk_window_set_default_size(GTK_WINDOW(dialog), 420, 320);
    GtkWidget* content = gtk_dialog_get_content_area(GTK_DIALOG(dialog));
    gtk_container_set_border_width(GTK_CONTAINER(content), 8);
    gtk_box_set_spacing(GTK_BOX(content), 8);
    if (!options.message.empty()) {
        GtkWidget* label = gtk_label_new(options.message.c_str());
        gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
        gtk_label_set_xalign(GTK_LABEL(label), 0);
        gtk_box_pack_start(GTK_BOX(content), label, FALSE, FALSE, 0);
    }
    sVolumeStore = gtk_list_store_new(kColCount, G_TYPE_ICON, G_TYPE_STRING, G_TYPE_STRING, G_TYPE_INT);
    GtkWidget* view = gtk_tree_view_new_with_model(GTK_TREE_MODEL(sVolumeStore));
    g_object_unref(sVolumeStore);  // the view holds it
    sVolumeView = GTK_TREE_VIEW(view);
    gtk_tree_view_set_headers_visible(sVolumeView, FALSE);
    GtkCellRenderer* iconCell = gtk_cell_renderer_pixbuf_new();
    g_object_set(iconCell, "stock-size", GTK_ICON_SIZE_LARGE_TOOLBAR, nullptr);
    gtk_tree_view_insert_column_with_attributes(sVolumeView, -1, "", iconCell, "gicon", kColIcon, nullptr);
    GtkCellRenderer* nameCell = gtk_cell_renderer_text_new();
    // Together with the expanding column below, this lets a long name give way in the middle while
    // the size stays readable at the right.
    g_object_set(nameCell, "ellipsize", PANGO_ELLIPSIZE_MIDDLE, nullptr);
    GtkTreeViewColumn* nameColumn =
        gtk_tree_view_column_new_with_attributes("", nameCell, "text", kColName, nullptr);
    gtk_tree_view_column_set_expand(nameColumn, TRUE);
    gtk_tree_view_append_column(sVolumeView, nameColumn);
    GtkCellRenderer* sizeCell = gtk_cell_renderer_text_new();
    // Must be written as a floating-point constant: the variable argument list is read as a double
    // for this property, and an integer 1 would be misread.
    g_object_set(sizeCell, "xalign", 1.0, nullptr);
    gtk_tree_view_insert_column_with_attributes(sVolumeView, -1, "", sizeCell, "text", kColSize, nullptr);
    gtk_tree_selection_set_mode(gtk_tree_view_get_selection(sVolumeView),
                                options.allowMultipleFiles ? GTK_SELECTION_MULTIPLE : GTK_SELECTION_BROWSE);
    g_signal_connect(view, "row-activated", G_CALLBACK(OnVolumeRowActivated), dialog);
    GtkWidget* scroller = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scroller), GTK_SHADOW_IN);
    gtk_container_add(GTK_CONTAINER(scroller), view);
    gtk_box_pack_start(GTK_BOX(content), scroller, TRUE, TRUE, 0);
    gtk_widget_show_all(content);
    g_signal_connect(dialog, "map", G_CALLBACK(OnMapped), nullptr);
    return dialog;
}

// A volume that was unmounted after the last refill is left out. If none remains, the selection
// stays empty and the caller of this function reports a cancel.
void SelectedVolumes(NavReplyRecord& reply) {
    for (int refNum : SelectedRefNums()) {
        FSVolumeInfo info;
        if (FSGetVolumeInfo(FSVolumeRefNum(refNum), info) == noErr) reply.selection.push_back(info.root);
    }
}

bool sAnswerReplace = true;

// While a test hook is set, an existing name is accepted without the replace question, which would
// open another modal dialog. Otherwise the chooser asks.
GtkFileChooserConfirmation OnConfirmOverwrite(GtkFileChooser*, gpointer) {
    return sShownHook && sAnswerReplace ? GTK_FILE_CHOOSER_CONFIRMATION_ACCEPT_FILENAME
                                        : GTK_FILE_CHOOSER_CONFIRMATION_CONFIRM;
}

}  // namespace

OSErr NavGetFile(const NavDialogOptions& options, const NavObjectFilterProc& filter,
                 std::vector<NavCustomControl>* controls, NavReplyRecord& reply) {
    // Cleared before anything can fail, so no earlier answer survives an error or a cancel.
    reply = NavReplyRecord();
    if (!HaveDisplay()) return paramErr;
    GtkWidget* dialog = NewChooser(GTK_FILE_CHOOSER_ACTION_OPEN, options, "_Open");
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_select_multiple(chooser, options.allowMultipleFiles);
    // FilterEntry receives the address of this copy, so it has to live until EndDialog. The filter
    // has no destroy callback because the frame owns the copy.
    NavObjectFilterProc filterCopy = filter;
    if (filter) {
        GtkFileFilter* fileFilter = gtk_file_filter_new();
        // The flag tells GTK to fill in info->filename, the field FilterEntry works from.
        gtk_file_filter_add_custom(fileFilter, GTK_FILE_FILTER_FILENAME, FilterEntry, &filterCopy, nullptr);
        gtk_file_chooser_set_filter(chooser, fileFilter);
    }
    AddControls(chooser, controls);
    gint response = RunDialog(dialog);
    if (response == GTK_RESPONSE_ACCEPT) {
        // Read while the chooser still exists. The list and its strings belong to this function
        // and are freed together.
        GSList* files = gtk_file_chooser_get_filenames(chooser);
        for (GSList* f = files; f; f = f->next) {
            FSRef ref;
            // A path that no longer resolves is dropped: of three files chosen with one deleted
            // meanwhile, two are returned and the reply is valid. If none resolves, the result is
            // userCanceledErr, the same as for Cancel.
            if (FSPathMakeRef(static_cast<const char*>(f->data), ref) == noErr) reply.selection.push_back(ref);
        }
        g_slist_free_full(files, g_free);
        reply.validRecord = !reply.selection.empty();
    }
    EndDialog(dialog);
    return reply.validRecord ? noErr : userCanceledErr;
}

OSErr NavPutFile(const NavDialogOptions& options, std::vector<NavCustomControl>* controls, NavReplyRecord& reply) {
    reply = NavReplyRecord();
    if (!HaveDisplay()) return paramErr;
    GtkWidget* dialog = NewChooser(GTK_FILE_CHOOSER_ACTION_SAVE, options, "_Save");
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    // GTK emits this signal only because overwrite confirmation was turned on above.
    g_signal_connect(dialog, "confirm-overwrite", G_CALLBACK(OnConfirmOverwrite), nullptr);
    gtk_file_chooser_set_create_folders(chooser, TRUE);
    if (!options.savedFileName.empty()) gtk_file_chooser_set_current_name(chooser, options.savedFileName.c_str());
    AddControls(chooser, controls);
    gint response = RunDialog(dialog);
    if (response == GTK_RESPONSE_ACCEPT) {
        gchar* path = gtk_file_chooser_get_filename(chooser);
        if (path) {
            std::string full = path;
            g_free(path);
            size_t slash = full.rfind('/');
            // "/home/a/x.txt" splits at index 7 into "/home/a" and "x.txt". For "/x.txt" the slash
            // is at 0 and the part before it would be empty, so the root is named outright.
            // Without a slash the whole string lands in `folder`, but the next test rejects it
            // before it is used.
            std::string folder = slash == 0 ? "/" : full.substr(0, slash);
            if (slash != std::string::npos && FSPathMakeRef(folder, reply.saveFolder) == noErr) {
                reply.saveFileName = full.substr(slash + 1);
                // Looked up after the user has accepted, so it tells the caller what is on disk
                // now. The existing file is left untouched here.
                reply.replacing = Exists(full);
                reply.validRecord = !reply.saveFileName.empty();
            }
        }
    }
    EndDialog(dialog);
    return reply.validRecord ? noErr : userCanceledErr;
}

OSErr NavChooseVolumes(const NavDialogOptions& options, const NavObjectFilterProc& filter,
                       const std::function<bool()>& poll, NavReplyRecord& reply) {
    reply = NavReplyRecord();
    if (!HaveDisplay()) return paramErr;
    GtkWidget* dialog = NewVolumeDialog(options);
    // Filled before the dialog runs, so it opens with its rows in place. The new list has no
    // selection yet, so the first admitted volume is selected.
    FillVolumeList(filter);
    VolumePoll pollState{&filter, &poll};
    // The timer is started before sDialog is set, but it can fire only inside the nested loop,
    // which RunDialog enters after setting it. Without a poll there is no timer, and the list
    // stays as first filled.
    guint timer = poll ? g_timeout_add(500, OnVolumePoll, &pollState) : 0;
    gint response = RunDialog(dialog);
    // A timer that cancelled the dialog has already removed itself, and removing its number again
    // would make GLib complain.
    if (timer && !pollState.cancelled) g_source_remove(timer);
    if (response == GTK_RESPONSE_ACCEPT) {
        // Needs the store and view, so it comes before they are cleared and the dialog is
        // destroyed.
        SelectedVolumes(reply);
        reply.validRecord = !reply.selection.empty();
    }
    sVolumeStore = nullptr;
    sVolumeView = nullptr;
    EndDialog(dialog);
    return reply.validRecord ? noErr : userCanceledErr;
}

// ---- Test seam ----

void NavSetShownHookForTests(std::function<void()> hook) { sShownHook = std::move(hook); }

// Serves the main loop until `done` holds (the chooser reads folders and
// checks names in the background); false when it never does.
bool ServeUntil(const std::function<bool()>& done) {
    // The deadline is 60 seconds on the monotonic clock, which counts microseconds, so changes to
    // the system time do not affect it.
    const gint64 until = g_get_monotonic_time() + 60 * G_USEC_PER_SEC;
    for (;;) {
        if (done()) return true;
        if (g_get_monotonic_time() > until) return false;
        // The iteration does not block: with nothing pending it sleeps 2 ms and looks again, so
        // both `done` and the deadline are checked even when no event arrives.
        if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(2000);
    }
}

// Shows `folder` in the chooser and waits until it is the current one: until
// then a typed name would still be taken in the folder shown before, or in
// none at all, and the chooser would not answer.
bool ShowFolder(GtkFileChooser* chooser, const std::string& folder) {
    gtk_file_chooser_set_current_folder(chooser, folder.c_str());
    GFile* wanted = g_file_new_for_path(folder.c_str());
    const bool shown = ServeUntil([&] {
        // Answers a new reference, or null while no folder is set, so null simply means waiting
        // on.
        GFile* current = gtk_file_chooser_get_current_folder_file(chooser);
        const bool same = current && g_file_equal(current, wanted);
        if (current) g_object_unref(current);
        return same;
    });
    g_object_unref(wanted);
    return shown;
}

bool NavTestSelectFiles(const std::vector<std::string>& paths) {
    if (!sDialog || !GTK_IS_FILE_CHOOSER(sDialog) || paths.empty()) return false;
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(sDialog);
    std::string path0 = paths[0];
    // Only the first path decides the folder: "/data/a.txt" shows "/data". The other paths are
    // expected to lie there too.
    std::string folder = path0.substr(0, path0.rfind('/'));
    if (!ShowFolder(chooser, folder)) return false;
    bool ok = true;
    // The selection call stands before `&& ok`, so later paths are still tried after one has
    // failed.
    for (const std::string& p : paths) ok = gtk_file_chooser_select_filename(chooser, p.c_str()) && ok;
    return ok;
}

bool NavTestSetSaveName(const std::string& folder, const std::string& name) {
    if (!sDialog || !GTK_IS_FILE_CHOOSER(sDialog)) return false;
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(sDialog);
    if (!ShowFolder(chooser, folder)) return false;
    gtk_file_chooser_set_current_name(chooser, name.c_str());
    return true;
}

// Acts through the widgets, so the normal handlers update the control's value and call onChange.
// `popupItem` counts from 1 and is ignored for a check box; a popup needs at least 1, and item 2
// activates row 1.
bool NavTestClickControl(size_t index, int popupItem) {
    if (index >= sControlWidgets.size()) return false;
    GtkWidget* w = sControlWidgets[index];
    if (GTK_IS_CHECK_BUTTON(w)) {
        gtk_button_clicked(GTK_BUTTON(w));
        return true;
    }
    GtkWidget* combo = GTK_IS_COMBO_BOX(w) ? w : static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(w), "qv-combo"));
    if (!combo || popupItem < 1) return false;
    gtk_combo_box_set_active(GTK_COMBO_BOX(combo), popupItem - 1);
    return true;
}

bool NavTestSelectVolumes(const std::vector<std::string>& names) {
    if (!sVolumeView) return false;
    GtkTreeSelection* selection = gtk_tree_view_get_selection(sVolumeView);
    gtk_tree_selection_unselect_all(selection);
    GtkTreeModel* model = GTK_TREE_MODEL(sVolumeStore);
    GtkTreeIter iter;
    size_t found = 0;
    for (bool ok = gtk_tree_model_get_iter_first(model, &iter); ok; ok = gtk_tree_model_iter_next(model, &iter)) {
        gchar* name = nullptr;
        gtk_tree_model_get(model, &iter, kColName, &name, -1);
        for (const std::string& n : names)
            if (name && n == name) {
                gtk_tree_selection_select_iter(selection, &iter);
                ++found;
            }
        g_free(name);
    }
    // Counts matching rows: two names with just one of them listed gives 1 against 2, so false.
    // Two volumes sharing one requested name also give false, as 2 rows match 1 name.
    return found == names.size();
}

// Reads the store, so it reflects the latest refill by the poll; empty when no volume dialog is
// up.
std::vector<std::string> NavTestListedVolumes() {
    std::vector<std::string> names;
    if (!sVolumeStore) return names;
    GtkTreeModel* model = GTK_TREE_MODEL(sVolumeStore);
    GtkTreeIter iter;
    for (bool ok = gtk_tree_model_get_iter_first(model, &iter); ok; ok = gtk_tree_model_iter_next(model, &iter)) {
        gchar* name = nullptr;
        gtk_tree_model_get(model, &iter, kColName, &name, -1);
        names.push_back(name ? name : "");
        g_free(name);
    }
    return names;
}

// Accepting takes a different path for each dialog: an open dialog first waits for its selection,
// a save dialog with an existing name clicks the real button, and the rest, like Cancel, send the
// response directly.
void NavTestRespond(bool accept) {
    if (!sDialog) return;
    if (accept && GTK_IS_FILE_CHOOSER(sDialog) &&
        gtk_file_chooser_get_action(GTK_FILE_CHOOSER(sDialog)) == GTK_FILE_CHOOSER_ACTION_OPEN) {
        // The chooser selects a file only once its folder has been read.
        ServeUntil([] {
            GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(sDialog));
            const bool any = files != nullptr;
            g_slist_free_full(files, g_free);
            return any;
        });
    }
    if (GTK_IS_FILE_CHOOSER(sDialog) && accept &&
        gtk_file_chooser_get_action(GTK_FILE_CHOOSER(sDialog)) == GTK_FILE_CHOOSER_ACTION_SAVE) {
        // A name that exists goes through the chooser's replace question.
        gchar* path = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(sDialog));
        // The chooser may have no file name yet; null counts as not existing and leads to the
        // plain response below.
        bool exists = path && Exists(path);
        g_free(path);
        GtkWidget* button = gtk_dialog_get_widget_for_response(GTK_DIALOG(sDialog), GTK_RESPONSE_ACCEPT);
        if (button && exists) {
            gtk_button_clicked(GTK_BUTTON(button));
            // The click produces the response itself, so a second one must not follow.
            return;
        }
    }
    gtk_dialog_response(GTK_DIALOG(sDialog), accept ? GTK_RESPONSE_ACCEPT : GTK_RESPONSE_CANCEL);
}

}  // namespace tb
