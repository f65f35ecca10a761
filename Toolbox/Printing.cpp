// Page formats and print settings on GtkPageSetup and GtkPrintSettings; the
// flattened form is their key-file text, with the settings' keys in sorted
// order so that the same settings always flatten to the same bytes.
#include "Toolbox/Printing.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace tb {

// Wraps GTK's page setup and print settings in small owning objects, turns them into key-file text
// and back, and runs the print and page setup dialogs on them. PMRunPrintJob feeds a
// GtkPrintOperation, whose signals call back into the PrintJob for the tab, the page count and the
// drawing of pages; a confirmed run copies the user's choices back into the job. During a run sTab
// points at that run's tab, and the tab and test calls work through it. sPageSetupDialog plays the
// same part for the page setup dialog.
struct PMPageFormat {
    GtkPageSetup* setup = nullptr;
};
struct PMPrintSettings {
    GtkPrintSettings* settings = nullptr;
};

// The group name doubles as a type tag: LoadFlattened refuses text without the expected group, so
// flattened print settings are not read as a page format. Changing either string makes text
// flattened earlier unreadable.
static const char* const kPageGroup = "Page Setup";
static const char* const kSettingsGroup = "Print Settings";

OSStatus PMBegin() { return kPMNoError; }
OSStatus PMEnd() { return kPMNoError; }

OSStatus PMNewPageFormat(PMPageFormat*& out) {
    out = new PMPageFormat;
    out->setup = gtk_page_setup_new();
    return kPMNoError;
}

// The new settings hold no keys at all, not even a copy count. PMDefaultPrintSettings adds that
// one.
OSStatus PMNewPrintSettings(PMPrintSettings*& out) {
    out = new PMPrintSettings;
    out->settings = gtk_print_settings_new();
    return kPMNoError;
}

// Drops this object's reference on the GtkPageSetup and frees the wrapper, so the caller's pointer
// must not be used afterwards.
void PMRelease(PMPageFormat* format) {
    if (!format) return;
    if (format->setup) g_object_unref(format->setup);
    delete format;
}

void PMRelease(PMPrintSettings* settings) {
    if (!settings) return;
    if (settings->settings) g_object_unref(settings->settings);
    delete settings;
}

// Only the inner GtkPageSetup is replaced. The wrapper keeps its address, so pointers to it held
// elsewhere stay valid and see the defaults.
OSStatus PMDefaultPageFormat(PMPageFormat* format) {
    if (!format) return kPMInvalidParameter;
    if (format->setup) g_object_unref(format->setup);
    format->setup = gtk_page_setup_new();
    return kPMNoError;
}

OSStatus PMDefaultPrintSettings(PMPrintSettings* settings) {
    if (!settings) return kPMInvalidParameter;
    if (settings->settings) g_object_unref(settings->settings);
    settings->settings = gtk_print_settings_new();
    gtk_print_settings_set_n_copies(settings->settings, 1);
    return kPMNoError;
}

// The key file's text as a new Handle.
static OSStatus KeyFileToHandle(GKeyFile* file, Handle& flat) {
    gsize length = 0;
    gchar* text = g_key_file_to_data(file, &length, nullptr);
    if (!text) return kPMGeneralError;
    // The Handle gets exactly the text's length, with no terminating zero, so readers must go by
    // its size as LoadFlattened does.
    flat = NewHandleClear(length);
    OSStatus result = flat ? kPMNoError : kPMOutOfMemory;
    // When the Handle could not be made the copy is skipped, but control still reaches g_free, so
    // the text is released on both paths.
    if (flat) std::memcpy(flat->bytes, text, length);
    g_free(text);
    return result;
}

OSStatus PMFlattenPageFormat(const PMPageFormat* format, Handle& flat) {
    // Cleared first so that an early error cannot leave the caller with an old Handle that looks
    // like a result. What stood there before is not released.
    flat = nullptr;
    if (!format || !format->setup) return kPMInvalidParameter;
    GKeyFile* file = g_key_file_new();
    gtk_page_setup_to_key_file(format->setup, file, kPageGroup);
    OSStatus result = KeyFileToHandle(file, flat);
    g_key_file_free(file);
    return result;
}

// Callback for gtk_print_settings_foreach; `data` must be the vector of pairs. Building
// std::strings copies key and value, which belong to the settings object.
static void CollectSetting(const gchar* key, const gchar* value, gpointer data) {
    static_cast<std::vector<std::pair<std::string, std::string>>*>(data)->emplace_back(key, value);
}

OSStatus PMFlattenPrintSettings(const PMPrintSettings* settings, Handle& flat) {
    flat = nullptr;
    if (!settings || !settings->settings) return kPMInvalidParameter;
    std::vector<std::pair<std::string, std::string>> pairs;
    gtk_print_settings_foreach(settings->settings, CollectSetting, &pairs);
    // The settings live in a hash table, so foreach gives no fixed order. Keys are unique there,
    // so the sort is decided by the key alone: "n-copies" comes before "orientation" however they
    // were inserted.
    std::sort(pairs.begin(), pairs.end());
    GKeyFile* file = g_key_file_new();
    for (const auto& [key, value] : pairs) g_key_file_set_string(file, kSettingsGroup, key.c_str(), value.c_str());
    // The group names the kind of the text, so it is written even when nothing is set.
    if (pairs.empty()) g_key_file_set_string(file, kSettingsGroup, GTK_PRINT_SETTINGS_N_COPIES, "1");
    OSStatus result = KeyFileToHandle(file, flat);
    g_key_file_free(file);
    return result;
}

// Loads flattened bytes as key-file text holding `group`; null when they are not.
static GKeyFile* LoadFlattened(Handle flat, const char* group) {
    // Rejects a null or empty Handle before its bytes are touched. On success the caller owns the
    // returned key file and must free it.
    if (!flat || !flat->bytes || flat->size == 0) return nullptr;
    const char* text = reinterpret_cast<const char*>(flat->bytes);
    // The length is passed because the bytes carry no terminator. With an explicit length, an
    // embedded zero byte also fails the check.
    if (!g_utf8_validate(text, gssize(flat->size), nullptr)) return nullptr;
    GKeyFile* file = g_key_file_new();
    // Text that parses but lacks the group is refused like text that does not parse, and both
    // paths free the key file here.
    if (!g_key_file_load_from_data(file, text, flat->size, G_KEY_FILE_NONE, nullptr) ||
        !g_key_file_has_group(file, group)) {
        g_key_file_free(file);
        return nullptr;
    }
    return file;
}

OSStatus PMUnflattenPageFormat(Handle flat, PMPageFormat*& out) {
    out = nullptr;
    GKeyFile* file = LoadFlattened(flat, kPageGroup);
    if (!file) return kPMInvalidParameter;
    GtkPageSetup* setup = gtk_page_setup_new_from_key_file(file, kPageGroup, nullptr);
    g_key_file_free(file);
    // Text with the right group can still fail to describe a page. The wrapper is created only
    // after this test, so the error path has nothing to undo and `out` stays null.
    if (!setup) return kPMInvalidParameter;
    out = new PMPageFormat;
    out->setup = setup;
    return kPMNoError;
}

OSStatus PMUnflattenPrintSettings(Handle flat, PMPrintSettings*& out) {
    out = nullptr;
    GKeyFile* file = LoadFlattened(flat, kSettingsGroup);
    if (!file) return kPMInvalidParameter;
    GtkPrintSettings* settings = gtk_print_settings_new_from_key_file(file, kSettingsGroup, nullptr);
    // The settings object keeps its own copies of the values, so the key file can go before the
    // result is even checked.
    g_key_file_free(file);
    if (!settings) return kPMInvalidParameter;
    out = new PMPrintSettings;
    out->settings = settings;
    return kPMNoError;
}

OSStatus PMValidatePageFormat(PMPageFormat* format, bool* changed) {
    // Validation reports but does not repair, so `changed` is only ever set to false. It may be
    // null.
    if (changed) *changed = false;
    if (!format || !format->setup) return kPMInvalidParameter;
    GtkPaperSize* paper = gtk_page_setup_get_paper_size(format->setup);
    double width = gtk_paper_size_get_width(paper, GTK_UNIT_POINTS);
    double height = gtk_paper_size_get_height(paper, GTK_UNIT_POINTS);
    // Margins are summed per direction, because two margins that each fit can together use up the
    // page. On paper 200 points wide, left and right margins of 120 each give 240, which is not
    // below 200, and the format is refused.
    double across = gtk_page_setup_get_left_margin(format->setup, GTK_UNIT_POINTS) +
                    gtk_page_setup_get_right_margin(format->setup, GTK_UNIT_POINTS);
    double down = gtk_page_setup_get_top_margin(format->setup, GTK_UNIT_POINTS) +
                  gtk_page_setup_get_bottom_margin(format->setup, GTK_UNIT_POINTS);
    // A page with no printable area left cannot be used.
    if (!(width > 0 && height > 0 && across >= 0 && down >= 0 && across < width && down < height))
        return kPMInvalidParameter;
    return kPMNoError;
}

// Only the copy count is checked; a count of 0 or less makes the settings unusable. Page ranges
// and other keys are not looked at.
OSStatus PMValidatePrintSettings(PMPrintSettings* settings, bool* changed) {
    if (changed) *changed = false;
    if (!settings || !settings->settings) return kPMInvalidParameter;
    if (gtk_print_settings_get_n_copies(settings->settings) < 1) return kPMInvalidParameter;
    return kPMNoError;
}

}  // namespace tb

// ---------------------------------------------------------------------------
// Print jobs on GtkPrintOperation

#include <gtk/gtkunixprint.h>

#include <cstdlib>
#include <map>

#include "Toolbox/ModalSupport.h"

namespace tb {

namespace {

// The open dialog's own tab: its buttons by item number.
struct PrintTab {
    // Borrowed from the caller of PMRunPrintJob, which blocks until the run is over.
    PrintJob* job = nullptr;
    GtkWidget* widget = nullptr;
    // Filled by BuildTab with borrowed pointers, usable only as long as the tab's container lives.
    std::map<int16_t, GtkWidget*> items;
    bool settingValue = false;  // the tab's own changes are no presses
    // The source id of the polling timer, 0 when none is pending, so that PMRunPrintJob knows
    // whether there is one to remove.
    guint hookSource = 0;
};
// Null when no print job is running; otherwise it points at a local variable of the innermost
// PMRunPrintJob.
PrintTab* sTab = nullptr;
// Kept until replaced, so each later job runs it again, once per job.
std::function<void()> sDialogHook;

void OnTabItemClicked(GtkWidget* button, gpointer data) {
    // Clicks caused by PMSetPrintTabItemValue arrive here too, and settingValue filters them out.
    // Without it, an itemHit that sets buttons would be called again by its own changes.
    if (!sTab || sTab->settingValue || !sTab->job || !sTab->job->itemHit) return;
    // A radio button that goes off as another comes on is not a press.
    if (GTK_IS_TOGGLE_BUTTON(button) && !gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(button))) return;
    sTab->job->itemHit(int16_t(GPOINTER_TO_INT(data)));
}

// The tab's layout from the bundle: the dialog's item container, taken out of its window.
GtkWidget* BuildTab(PrintTab& tab, int16_t dialogID) {
    // The builder holds references on the objects it made, so lookups by name keep working until
    // it is released at the end.
    GtkBuilder* builder = LoadDialogLayout(dialogID);
    if (!builder) return nullptr;
    GtkWidget* items = GTK_WIDGET(gtk_builder_get_object(builder, "items"));
    GtkWidget* window = GTK_WIDGET(gtk_builder_get_object(builder, "dialog"));
    if (!items) {
        if (window) gtk_widget_destroy(window);
        g_object_unref(builder);
        return nullptr;
    }
    // Removing the container from its parent drops the parent's reference, and the builder's goes
    // later. This one keeps the container alive past both.
    g_object_ref(items);
    // Must come before the window is destroyed, because destroying a window destroys the children
    // still inside it.
    if (GtkWidget* parent = gtk_widget_get_parent(items)) gtk_container_remove(GTK_CONTAINER(parent), items);
    if (window) gtk_widget_destroy(window);
    // Items must be named item1, item2 and so on without a gap, since the loop ends at the first
    // missing name. With item1, item2 and item4, only 1 and 2 are found. Numbers above 99 are not
    // looked for.
    for (int16_t n = 1; n < 100; ++n) {
        GObject* object = gtk_builder_get_object(builder, ("item" + std::to_string(n)).c_str());
        if (!object) break;
        GtkWidget* item = GTK_WIDGET(object);
        tab.items[n] = item;
        if (GTK_IS_BUTTON(item)) g_signal_connect(item, "clicked", G_CALLBACK(OnTabItemClicked), GINT_TO_POINTER(n));
    }
    g_object_unref(builder);
    gtk_widget_show_all(items);
    return items;
}

// The open print dialog: the tab's window, or for a job without a tab the
// print dialog among the top-level windows.
GtkWidget* DialogOfTab() {
    if (!sTab) return nullptr;
    if (sTab->widget) {
        // For a widget not yet placed in a dialog, gtk_widget_get_toplevel returns its topmost
        // ancestor or the widget itself, hence the type check before it is taken for the dialog.
        GtkWidget* top = gtk_widget_get_toplevel(sTab->widget);
        return GTK_IS_PRINT_UNIX_DIALOG(top) ? top : nullptr;
    }
    GtkWidget* found = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* w = windows; w && !found; w = w->next)
        if (GTK_IS_PRINT_UNIX_DIALOG(w->data) && gtk_widget_get_visible(GTK_WIDGET(w->data)))
            found = GTK_WIDGET(w->data);
    // Frees only the list; the windows in it are borrowed, so `found` stays usable.
    g_list_free(windows);
    return found;
}

// Waits for the dialog to be up with a printer chosen, then runs the test hook once.
gboolean PollDialogForHook(gpointer) {
    if (!sTab) return G_SOURCE_REMOVE;
    // Printers are listed asynchronously, so a mapped dialog may still have none selected. Each
    // early look returns G_SOURCE_CONTINUE and the timer tries again 20 ms later.
    GtkWidget* dialog = DialogOfTab();
    if (!dialog || !gtk_widget_get_mapped(dialog) ||
        !gtk_print_unix_dialog_get_selected_printer(GTK_PRINT_UNIX_DIALOG(dialog)))
        return G_SOURCE_CONTINUE;
    // Cleared before the hook runs, because this source ends by its return value. PMRunPrintJob
    // would otherwise try to remove a source that is already gone.
    sTab->hookSource = 0;
    if (sDialogHook) sDialogHook();
    return G_SOURCE_REMOVE;
}

GObject* OnCreateCustomWidget(GtkPrintOperation*, gpointer data) {
    PrintJob* job = static_cast<PrintJob*>(data);
    GtkWidget* widget = job->tabDialogID ? BuildTab(*sTab, job->tabDialogID) : nullptr;
    if (!widget) widget = gtk_label_new("");
    sTab->widget = widget;
    // Called last, because it is meant to set buttons through PMSetPrintTabItemValue, which finds
    // them in the map that BuildTab has just filled.
    if (job->tabShown) job->tabShown();
    return G_OBJECT(widget);
}

// GTK's own preview draws the pages too; the job is told so, and GTK goes on
// with its preview.
gboolean OnPreview(GtkPrintOperation*, GtkPrintOperationPreview*, GtkPrintContext*, GtkWindow*, gpointer data) {
    static_cast<PrintJob*>(data)->previewing = true;
    return FALSE;
}

// Asks the job for its page count, giving it the drawable size in points. A job without a `begin`
// callback counts as having no pages.
void OnBeginPrint(GtkPrintOperation* op, GtkPrintContext* context, gpointer data) {
    PrintJob* job = static_cast<PrintJob*>(data);
    const int32_t pages = job->begin ? job->begin(gtk_print_context_get_width(context),
                                                  gtk_print_context_get_height(context))
                                     : 0;
    if (pages <= 0) {
        // GTK needs a positive page count before it renders, so a job with nothing to print is
        // cancelled instead of being given 0 pages.
        gtk_print_operation_cancel(op);
        return;
    }
    gtk_print_operation_set_n_pages(op, pages);
}

void OnDrawPage(GtkPrintOperation*, GtkPrintContext* context, gint page, gpointer data) {
    PrintJob* job = static_cast<PrintJob*>(data);
    cairo_t* cr = gtk_print_context_get_cairo_context(context);
    if (!job->drawPage || !cr) return;
    // Brackets the job's drawing so that its changes to transform, clip or colour are undone when
    // it returns.
    cairo_save(cr);
    job->drawPage(cr, page, gtk_print_context_get_width(context), gtk_print_context_get_height(context));
    cairo_restore(cr);
}

}  // namespace

OSStatus PMRunPrintJob(PrintJob& job) {
    if (!HaveDisplay()) return kPMGeneralError;
    if (!job.format || !job.format->setup || !job.settings || !job.settings->settings) return kPMInvalidParameter;
    GtkPrintOperation* op = gtk_print_operation_new();
    gtk_print_operation_set_unit(op, GTK_UNIT_POINTS);
    gtk_print_operation_set_use_full_page(op, job.fullPage ? TRUE : FALSE);
    gtk_print_operation_set_default_page_setup(op, job.format->setup);
    // A copy, so the print-to-file keys set below go to the operation and do not alter the job's
    // own settings before the user has confirmed.
    GtkPrintSettings* settings = gtk_print_settings_copy(job.settings->settings);
    // An empty variable counts as unset.
    if (const char* file = std::getenv("QUORVANE_PRINT_TO_FILE"); file && *file) {
        // g_filename_to_uri needs an absolute path and returns null for a relative one. The file
        // printer is then still chosen, but no output address is set.
        gchar* uri = g_filename_to_uri(file, nullptr, nullptr);
        gtk_print_settings_set_printer(settings, "Print to File");
        if (uri) gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
        gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
        g_free(uri);
    }
    gtk_print_operation_set_print_settings(op, settings);
    g_object_unref(settings);
    if (!job.tabTitle.empty()) gtk_print_operation_set_custom_tab_label(op, job.tabTitle.c_str());

    PrintTab tab;
    tab.job = &job;
    // Saved so that a job started from within another job's callbacks can hand sTab back to the
    // outer one when it ends.
    PrintTab* outer = sTab;
    sTab = &tab;
    // Reset for each run, since OnPreview only ever sets it.
    job.previewing = false;
    // Connected only when there is a layout to show. Without it tab.widget stays null and
    // DialogOfTab searches the top-level windows instead.
    if (job.tabDialogID) g_signal_connect(op, "create-custom-widget", G_CALLBACK(OnCreateCustomWidget), &job);
    g_signal_connect(op, "begin-print", G_CALLBACK(OnBeginPrint), &job);
    g_signal_connect(op, "draw-page", G_CALLBACK(OnDrawPage), &job);
    g_signal_connect(op, "preview", G_CALLBACK(OnPreview), &job);
    if (sDialogHook) tab.hookSource = g_timeout_add(20, PollDialogForHook, nullptr);

    GError* error = nullptr;
    // Blocks until the dialog and the pages are done, which is why the address of `job` and the
    // local `tab` can be shared with the callbacks.
    const GtkPrintOperationResult result =
        gtk_print_operation_run(op, GTK_PRINT_OPERATION_ACTION_PRINT_DIALOG, ModalParent(), &error);
    if (tab.hookSource) g_source_remove(tab.hookSource);
    if (tab.widget) g_object_unref(tab.widget);
    // `tab` is about to go out of scope, so sTab must stop pointing at it before this function
    // returns.
    sTab = outer;

    OSStatus status = kPMNoError;
    if (result == GTK_PRINT_OPERATION_RESULT_ERROR) {
        // Codes are made negative, so a GLib code of 3 becomes -3. A code of 0 would read as
        // success, so it becomes kPMGeneralError.
        status = (error && error->code != 0) ? OSStatus(error->code > 0 ? -error->code : error->code)
                                              : kPMGeneralError;
        if (status == kPMNoError || status == kPMCancel) status = kPMGeneralError;
    } else if (result == GTK_PRINT_OPERATION_RESULT_CANCEL) {
        // Cancelled before the pages (the dialog); a job with nothing to print ends the same way.
        status = kPMCancel;
    }
    g_clear_error(&error);
    // A cancelled or failed run skips this block and leaves the job's format and settings as they
    // were.
    if (result == GTK_PRINT_OPERATION_RESULT_APPLY || result == GTK_PRINT_OPERATION_RESULT_IN_PROGRESS) {
        if (GtkPrintSettings* chosen = gtk_print_operation_get_print_settings(op)) {
            g_object_unref(job.settings->settings);
            // The operation owns `chosen`, so the job takes a copy that is independent of it.
            job.settings->settings = gtk_print_settings_copy(chosen);
        }
        if (GtkPageSetup* setup = gtk_print_operation_get_default_page_setup(op)) {
            GtkPageSetup* copy = gtk_page_setup_copy(setup);
            g_object_unref(job.format->setup);
            job.format->setup = copy;
        }
    }
    // Released only now, because the settings and page setup read above are borrowed from it.
    g_object_unref(op);
    return status;
}

void PMSetPrintTabItemValue(int16_t item, int16_t value) {
    if (!sTab) return;
    auto it = sTab->items.find(item);
    if (it == sTab->items.end() || !GTK_IS_TOGGLE_BUTTON(it->second)) return;
    // Setting a toggle button's state emits "clicked" before the call returns, so raising the flag
    // around this one call is enough to keep OnTabItemClicked quiet.
    sTab->settingValue = true;
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(it->second), value != 0);
    sTab->settingValue = false;
}

// Gives a page setup a form that can be compared by value. PMRunPageSetupDialog needs this because
// its copy is a different object even when nothing was changed.
static std::string PageSetupText(GtkPageSetup* setup) {
    GKeyFile* file = g_key_file_new();
    gtk_page_setup_to_key_file(setup, file, kPageGroup);
    gchar* text = g_key_file_to_data(file, nullptr, nullptr);
    std::string out = text ? text : "";
    g_free(text);
    g_key_file_free(file);
    return out;
}

namespace {
std::function<void()> sPageSetupHook;
GtkWidget* sPageSetupDialog = nullptr;

// The hook runs from the dialog's own loop, so that its answer ends that loop.
gboolean RunPageSetupHook(gpointer) {
    // The idle call can come after the dialog has closed, in which case sPageSetupDialog is null
    // and the hook is skipped.
    if (sPageSetupHook && sPageSetupDialog) sPageSetupHook();
    return G_SOURCE_REMOVE;
}

void CallPageSetupHook(GtkWidget*, gpointer) {
    if (sPageSetupHook) g_idle_add(RunPageSetupHook, nullptr);
}
}  // namespace

// Returns false for a cancelled dialog, an unchanged format, a missing display or a missing format
// alike, so false does not tell an error from a choice.
bool PMRunPageSetupDialog(PMPageFormat* format, PMPrintSettings* settings) {
    if (!HaveDisplay() || !format || !format->setup) return false;
    GtkWidget* dialog = gtk_page_setup_unix_dialog_new(nullptr, ModalParent());
    GtkPageSetupUnixDialog* setupDialog = GTK_PAGE_SETUP_UNIX_DIALOG(dialog);
    gtk_page_setup_unix_dialog_set_page_setup(setupDialog, format->setup);
    if (settings && settings->settings) gtk_page_setup_unix_dialog_set_print_settings(setupDialog, settings->settings);
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    g_signal_connect_after(dialog, "show", G_CALLBACK(CallPageSetupHook), nullptr);
    sPageSetupDialog = dialog;
    const int response = gtk_dialog_run(GTK_DIALOG(dialog));
    // Cleared before the dialog is destroyed, so the test calls cannot reach a dead widget.
    sPageSetupDialog = nullptr;
    bool changed = false;
    if (response == GTK_RESPONSE_OK) {
        // Copied while the dialog still exists, since the page setup it returns belongs to the
        // dialog.
        GtkPageSetup* chosen = gtk_page_setup_copy(gtk_page_setup_unix_dialog_get_page_setup(setupDialog));
        changed = PageSetupText(chosen) != PageSetupText(format->setup);
        // After the swap `chosen` holds the old setup, so the single unref below releases
        // whichever of the two is not kept.
        if (changed) std::swap(format->setup, chosen);
        g_object_unref(chosen);
    }
    gtk_widget_destroy(dialog);
    return changed;
}

OSStatus PMSetCopies(PMPrintSettings* settings, uint32_t copies) {
    if (!settings || !settings->settings || copies < 1) return kPMInvalidParameter;
    gtk_print_settings_set_n_copies(settings->settings, int(copies));
    return kPMNoError;
}

OSStatus PMSetPageRange(PMPrintSettings* settings, uint32_t first, uint32_t last) {
    if (!settings || !settings->settings || first < 1 || last < first) return kPMInvalidParameter;
    // Callers count pages from 1 and GTK from 0, both ends included: pages 2 to 5 become {1, 4}.
    GtkPageRange range{int(first) - 1, int(last) - 1};
    // The range takes effect only when the mode is GTK_PRINT_PAGES_RANGES, so both are set
    // together.
    gtk_print_settings_set_print_pages(settings->settings, GTK_PRINT_PAGES_RANGES);
    gtk_print_settings_set_page_ranges(settings->settings, &range, 1);
    return kPMNoError;
}

uint32_t PMGetCopies(const PMPrintSettings* settings) {
    if (!settings || !settings->settings) return 0;
    // A negative count is raised to 0 before the cast; -1 would otherwise become 4294967295. A
    // result of 0 also stands for missing settings.
    return uint32_t(std::max(0, gtk_print_settings_get_n_copies(settings->settings)));
}

// GTK takes the orientation into account and subtracts the margins. After PMSetCustomPaperForTests
// with 200 and 300 the result is 200 by 300. Without a format both sizes are 0.
void PMGetAdjustedPageSize(const PMPageFormat* format, CGFloat& width, CGFloat& height) {
    width = height = 0;
    if (!format || !format->setup) return;
    width = gtk_page_setup_get_page_width(format->setup, GTK_UNIT_POINTS);
    height = gtk_page_setup_get_page_height(format->setup, GTK_UNIT_POINTS);
}

void PMSetCustomPaperForTests(PMPageFormat* format, CGFloat width, CGFloat height) {
    if (!format || !format->setup) return;
    GtkPaperSize* paper = gtk_paper_size_new_custom("test", "Test", width, height, GTK_UNIT_POINTS);
    gtk_page_setup_set_paper_size(format->setup, paper);
    // The page setup keeps its own copy of the paper size, so this one is freed here.
    gtk_paper_size_free(paper);
    gtk_page_setup_set_orientation(format->setup, GTK_PAGE_ORIENTATION_PORTRAIT);
    // Zero margins make the printable area equal to the paper, so tests can reckon with the exact
    // sizes they passed.
    for (auto set : {gtk_page_setup_set_top_margin, gtk_page_setup_set_bottom_margin, gtk_page_setup_set_left_margin,
                     gtk_page_setup_set_right_margin})
        set(format->setup, 0, GTK_UNIT_POINTS);
}

void PMSetPageSetupDialogHookForTests(std::function<void()> hook) { sPageSetupHook = std::move(hook); }

// Changes only what the open dialog shows. The format receives the paper when PMRunPageSetupDialog
// reads the dialog back after an OK.
void PMPageSetupDialogTestChoosePaper(const char* paperName) {
    if (!sPageSetupDialog) return;
    GtkPageSetup* setup = gtk_page_setup_new();
    GtkPaperSize* paper = gtk_paper_size_new(paperName);
    gtk_page_setup_set_paper_size_and_default_margins(setup, paper);
    gtk_paper_size_free(paper);
    gtk_page_setup_unix_dialog_set_page_setup(GTK_PAGE_SETUP_UNIX_DIALOG(sPageSetupDialog), setup);
    g_object_unref(setup);
}

void PMPageSetupDialogTestRespond(bool ok) {
    if (sPageSetupDialog) gtk_dialog_response(GTK_DIALOG(sPageSetupDialog), ok ? GTK_RESPONSE_OK : GTK_RESPONSE_CANCEL);
}

void PMSetPrintDialogHookForTests(std::function<void()> hook) { sDialogHook = std::move(hook); }

void PMPrintDialogTestClickItem(int16_t item) {
    if (!sTab) return;
    auto it = sTab->items.find(item);
    // Emits the real "clicked" signal, so the press goes through OnTabItemClicked to itemHit as a
    // user's would.
    if (it != sTab->items.end()) gtk_button_clicked(GTK_BUTTON(it->second));
}

void PMPrintDialogTestRespond(bool print) {
    if (GtkWidget* dialog = DialogOfTab())
        gtk_dialog_response(GTK_DIALOG(dialog), print ? GTK_RESPONSE_OK : GTK_RESPONSE_CANCEL);
}

void PMPrintDialogTestSetCopiesAndRange(uint32_t copies, uint32_t first, uint32_t last) {
    GtkWidget* dialog = DialogOfTab();
    if (!dialog) return;
    GtkPrintUnixDialog* unix = GTK_PRINT_UNIX_DIALOG(dialog);
    // Returns a new settings object built from the dialog's state, so edits reach the dialog only
    // through the set call below, and the reference must be dropped at the end.
    GtkPrintSettings* settings = gtk_print_unix_dialog_get_settings(unix);
    // A count of 0 is raised to 1.
    gtk_print_settings_set_n_copies(settings, int(std::max<uint32_t>(copies, 1)));
    if (first >= 1 && last >= first) {
        GtkPageRange range{int(first) - 1, int(last) - 1};
        gtk_print_settings_set_print_pages(settings, GTK_PRINT_PAGES_RANGES);
        gtk_print_settings_set_page_ranges(settings, &range, 1);
    } else {
        // Reached when `first` is 0 or `last` lies before `first`; it also clears a range mode the
        // dialog may have had.
        gtk_print_settings_set_print_pages(settings, GTK_PRINT_PAGES_ALL);
    }
    gtk_print_unix_dialog_set_settings(unix, settings);
    g_object_unref(settings);
}

void PMPrintDialogTestPreview(const char* command) {
    GtkWidget* dialog = DialogOfTab();
    if (!dialog) return;
    // Set on the default GtkSettings, which the whole application shares, so the command stays in
    // force after this dialog. It must be set before the response that starts the preview.
    g_object_set(gtk_settings_get_default(), "gtk-print-preview-command", command, nullptr);
    // The print dialog uses GTK_RESPONSE_APPLY for its Preview button and GTK_RESPONSE_OK for
    // Print.
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_APPLY);
}

}  // namespace tb
