// What the Toolbox's modal windows (dialogs, file dialogs, the progress
// window) share; nothing outside Toolbox/ includes it.
#pragma once

#include <gtk/gtk.h>

#include <cstring>
#include <string>

#include "Toolbox/GuiInternal.h"
#include "Toolbox/Windows.h"

namespace tb {

// Opens the display once; false when there is none.
inline bool HaveDisplay() {
    static int sState = -1;  // -1 not tried, 0 none, 1 ready
    if (sState < 0) sState = gtk_init_check(nullptr, nullptr) ? 1 : 0;
    return sState == 1;
}

// The builder of a dialog layout of the bundle (Resources/dialogs/NNN.ui); null when there is none.
GtkBuilder* LoadDialogLayout(int16_t dialogID);

// A window a modal window may stand over: shown, and not being closed.
inline bool IsLiveWindow(GtkWidget* widget) {
    return widget && GTK_IS_WINDOW(widget) && gtk_widget_get_visible(widget) && !gtk_widget_in_destruction(widget);
}

// The window a modal window is put in front of: the modal window being run
// (a dialog over a dialog), else our front window. Focus is not asked: it
// may still name a window that was just closed, and without a window
// manager it follows the pointer. Null when neither is shown: the modal
// window then stands alone.
inline GtkWindow* ModalParent() {
    if (GtkWidget* grab = gtk_grab_get_current()) {
        GtkWidget* top = gtk_widget_get_toplevel(grab);
        if (IsLiveWindow(top)) return GTK_WINDOW(top);
    }
    GtkWidget* front = gui::ToplevelWidget(FrontWindow());
    return IsLiveWindow(front) ? GTK_WINDOW(front) : nullptr;
}

inline void OnDialogRealized(GtkWidget* widget, gpointer) {
    GdkWindow* window = gtk_widget_get_window(widget);
    if (!window) return;
    // Named one by one: some window managers read no exclusions from "all".
    const bool resizable = gtk_window_get_resizable(GTK_WINDOW(widget));
    gdk_window_set_functions(window, GdkWMFunction(GDK_FUNC_MOVE | GDK_FUNC_CLOSE | (resizable ? GDK_FUNC_RESIZE : 0)));
    gdk_window_set_decorations(window, GdkWMDecoration(GDK_DECOR_BORDER | GDK_DECOR_TITLE | GDK_DECOR_MENU |
                                                       (resizable ? GDK_DECOR_RESIZEH : 0)));
}

// A dialog as the desktop shows one: of the dialog type, with neither
// minimise nor maximise on its frame (window managers that keep them for
// dialogs read the older frame hints, set before the window is mapped).
inline void MakeDialogWindow(GtkWidget* window) {
    gtk_window_set_type_hint(GTK_WINDOW(window), GDK_WINDOW_TYPE_HINT_DIALOG);
    if (gtk_widget_get_realized(window)) OnDialogRealized(window, nullptr);
    g_signal_connect(window, "realize", G_CALLBACK(OnDialogRealized), nullptr);
}

// A key pressed and released, as the keyboard sends it (for tests).
inline void SendKey(GtkWidget* widget, uint32_t keyval, bool ctrl) {
    gui::SendKeyToWidget(widget, keyval, ctrl ? GDK_CONTROL_MASK : GdkModifierType(0));
}

// Our texts carry no mnemonics: an underscore is shown as it is.
inline std::string Literal(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '_') out += '_';
        out += c;
    }
    return out;
}

}  // namespace tb
