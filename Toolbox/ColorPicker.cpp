// The colour chooser on GtkColorChooserDialog, without alpha.
#include "Toolbox/ColorPicker.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>

#include "Toolbox/ModalSupport.h"

namespace tb {

namespace {

// The hook stays set from one chooser to the next until it is replaced. sDialog is non-null only
// while GetColor runs its dialog, and the title and start colour stay readable afterwards.
std::function<void()> sHook;
GtkWidget* sDialog = nullptr;
std::string sTitle;
RGBColor sStart;

GdkRGBA ToRGBA(const RGBColor& c) { return GdkRGBA{c.red / 65535.0, c.green / 65535.0, c.blue / 65535.0, 1.0}; }

// Clamping comes before scaling so the result always fits 16 bits: 1.2 gives 65535, and 0.5 gives
// 32767.5, which rounds to 32768.
uint16_t Channel(double x) { return uint16_t(std::lround(std::clamp(x, 0.0, 1.0) * 65535.0)); }

// The hook runs from the chooser's own loop, so that its answer ends it.
gboolean RunHook(gpointer) {
    // The idle call may come after the dialog has closed, so both are tested again here.
    if (sHook && sDialog) sHook();
    return G_SOURCE_REMOVE;
}

void OnShown(GtkWidget*, gpointer) {
    if (sHook) g_idle_add(RunHook, nullptr);
}

}  // namespace

bool GetColor(const std::string& prompt, RGBColor& colour) {
    if (!HaveDisplay()) return false;
    GtkWidget* dialog = gtk_color_chooser_dialog_new(prompt.c_str(), ModalParent());
    GtkColorChooser* chooser = GTK_COLOR_CHOOSER(dialog);
    gtk_color_chooser_set_use_alpha(chooser, FALSE);
    const GdkRGBA start = ToRGBA(colour);
    gtk_color_chooser_set_rgba(chooser, &start);
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    // Connected before gtk_dialog_run, which shows the dialog and so emits the signal.
    g_signal_connect_after(dialog, "show", G_CALLBACK(OnShown), nullptr);
    sDialog = dialog;
    sTitle = prompt;
    sStart = colour;
    const int response = gtk_dialog_run(GTK_DIALOG(dialog));
    // Cleared before the widget is destroyed, so a late RunHook or test response finds no dialog.
    sDialog = nullptr;
    bool chosen = false;
    if (response == GTK_RESPONSE_OK) {
        GdkRGBA rgba;
        gtk_color_chooser_get_rgba(chooser, &rgba);
        colour = RGBColor{Channel(rgba.red), Channel(rgba.green), Channel(rgba.blue)};
        chosen = true;
    }
    // The colour is read above because the chooser goes with the dialog.
    gtk_widget_destroy(dialog);
    return chosen;
}

void SetColorPickerHookForTests(std::function<void()> hook) { sHook = std::move(hook); }

void ColorPickerTestRespond(bool ok, const RGBColor& colour) {
    if (!sDialog) return;
    if (ok) {
        const GdkRGBA rgba = ToRGBA(colour);
        gtk_color_chooser_set_rgba(GTK_COLOR_CHOOSER(sDialog), &rgba);
    }
    gtk_dialog_response(GTK_DIALOG(sDialog), ok ? GTK_RESPONSE_OK : GTK_RESPONSE_CANCEL);
}

std::string ColorPickerTestTitle() { return sTitle; }

RGBColor ColorPickerTestStartColour() { return sStart; }

}  // namespace tb
