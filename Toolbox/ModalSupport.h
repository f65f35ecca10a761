// What the Toolbox's modal windows (dialogs, file dialogs, the progress
// window) share; nothing outside Toolbox/ includes it.
#pragma once

#include <gtk/gtk.h>

#include <string>

namespace tb {

// Opens the display once; false when there is none.
inline bool HaveDisplay() {
    static int sState = -1;  // -1 not tried, 0 none, 1 ready
    if (sState < 0) sState = gtk_init_check(nullptr, nullptr) ? 1 : 0;
    return sState == 1;
}

// The window a modal window is put in front of.
inline GtkWindow* ActiveWindow() {
    GList* windows = gtk_window_list_toplevels();
    GtkWindow* active = nullptr;
    for (GList* w = windows; w; w = w->next)
        if (gtk_window_is_active(GTK_WINDOW(w->data))) active = GTK_WINDOW(w->data);
    g_list_free(windows);
    return active;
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
