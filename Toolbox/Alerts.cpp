// Standard alerts as modal GtkMessageDialogs, with the buttons numbered as
// the callers count them and Ctrl-key letters for the buttons. Without a
// display an alert is written to stderr and answered with its default button.
#include "Toolbox/Alerts.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <utility>

#include "Toolbox/ModalSupport.h"

namespace tb {
namespace {

// Shows an alert and returns the 1-based number of the button that answers it, with 0 standing for
// no button. RunStandardAlert first brings the button numbers into range, then either prints the
// alert or runs a dialog until a valid answer arrives. Ctrl-key letters and Escape are turned into
// dialog responses, so they end in the same loop as mouse clicks. While a dialog runs, sShown
// points to the innermost one, and the test functions work through that pointer.
GtkMessageType MessageType(int16_t type) {
    switch (type) {
        case kAlertNoteType: return GTK_MESSAGE_INFO;
        case kAlertCautionType: return GTK_MESSAGE_WARNING;
        default: return GTK_MESSAGE_ERROR;
    }
}

// Here i counts from 0. A missing or empty label falls back to GTK's own translated text, so an
// empty list still gives one OK button.
std::string ButtonLabel(const std::vector<std::string>& buttons, size_t i) {
    if (i < buttons.size() && !buttons[i].empty()) return Literal(buttons[i]);
    if (i == 1) return g_dgettext("gtk30", "_Cancel");
    return g_dgettext("gtk30", "_OK");
}

// Lives on RunStandardAlert's stack; the handler may point to it because the dialog is destroyed
// before that function returns.
struct KeyRules {
    std::string hotKeys;
    size_t buttonCount;
    int16_t cancelButton;
};

gboolean OnKeyPress(GtkWidget* dialog, GdkEventKey* event, gpointer data) {
    const auto* rules = static_cast<const KeyRules*>(data);
    bool escape = event->keyval == GDK_KEY_Escape;
    bool ctrl = (event->state & GDK_CONTROL_MASK) != 0;
    // Other keys stay with GTK, so Return, Tab and the arrows keep their usual effect.
    if (!escape && !ctrl) return FALSE;
    int16_t button = AlertButtonForKey(gdk_keyval_to_unicode(event->keyval), escape, ctrl, rules->hotKeys,
                                       rules->buttonCount, rules->cancelButton);
    if (button) gtk_dialog_response(GTK_DIALOG(dialog), button);
    // Escape never closes an alert that has no cancel button.
    return button != 0 || escape;
}

// The answer of an alert the user never saw: its cancel button where it has
// one, so that nothing is saved, replaced or thrown away in the user's name;
// else its default button.
int16_t UnseenAnswer(int16_t defaultButton, int16_t cancelButton) {
    return cancelButton ? cancelButton : defaultButton;
}

int16_t PrintAlert(const std::string& title, const std::string& message, const std::vector<std::string>& buttons,
                   int16_t answer) {
    std::fprintf(stderr, "alert: %s\n", title.c_str());
    if (!message.empty()) std::fprintf(stderr, "       %s\n", message.c_str());
    // An answer of 1 with an empty list gives index 0, which fails the bounds test, so no label is
    // printed.
    size_t i = size_t(answer - 1);
    if (i < buttons.size() && !buttons[i].empty()) std::fprintf(stderr, "       [%s]\n", buttons[i].c_str());
    return answer;
}

std::function<void()> sShownHook;
GtkWidget* sShown = nullptr;

gboolean RunShownHook(gpointer) {
    // The alert may have closed between being mapped and this idle call.
    if (sShownHook && sShown) sShownHook();
    return G_SOURCE_REMOVE;
}

void OnMapped(GtkWidget*, gpointer) { g_idle_add(RunShownHook, nullptr); }

}  // namespace

int16_t AlertButtonForKey(uint32_t ch, bool escape, bool ctrl, const std::string& hotKeys, size_t buttonCount,
                          int16_t cancelButton) {
    if (escape) return cancelButton;
    // Keys without a character give 0; the ASCII limit keeps the cast to char lossless.
    if (!ctrl || ch == 0 || ch >= 0x80) return 0;
    for (size_t i = 0; i < hotKeys.size() && i < buttonCount; ++i) {
        char k = hotKeys[i];
        // A '~' holds the place of a button without a letter. With "s~d" and three buttons, Ctrl+D
        // matches index 2 and returns 3; the first of two equal letters wins.
        if (k != '~' && g_ascii_tolower(k) == g_ascii_tolower(char(ch))) return int16_t(i + 1);
    }
    return 0;
}

int16_t RunStandardAlert(int16_t type, const std::string& title, const std::string& message,
                         const std::vector<std::string>& buttons, int16_t defaultButton, int16_t cancelButton,
                         const std::string& hotKeys) {
    size_t count = buttons.empty() ? 1 : std::min<size_t>(buttons.size(), 3);
    // Needs the final count: with two buttons, a default of 3 becomes 1 and a cancel of 3 becomes
    // 0, meaning none.
    if (defaultButton < 1 || size_t(defaultButton) > count) defaultButton = 1;
    if (cancelButton < 0 || size_t(cancelButton) > count) cancelButton = 0;
    if (!HaveDisplay()) return PrintAlert(title, message, buttons, UnseenAnswer(defaultButton, cancelButton));

    GtkWidget* dialog = gtk_message_dialog_new(ModalParent(), GTK_DIALOG_MODAL, MessageType(type),
                                               GTK_BUTTONS_NONE, "%s", title.c_str());
    if (!dialog || !GTK_IS_DIALOG(dialog)) return PrintAlert(title, message, buttons, UnseenAnswer(defaultButton, cancelButton));
    if (!message.empty())
        gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", message.c_str());
    MakeDialogWindow(dialog);
    gtk_window_set_deletable(GTK_WINDOW(dialog), cancelButton != 0);
    // Added last to first, so that button 1 stands at the right end.
    for (size_t i = count; i-- > 0;)
        gtk_dialog_add_button(GTK_DIALOG(dialog), ButtonLabel(buttons, i).c_str(), gint(i + 1));
    // Must follow the adding of the buttons, since GTK looks among those already present.
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), defaultButton);
    KeyRules rules{hotKeys, count, cancelButton};
    g_signal_connect(dialog, "key-press-event", G_CALLBACK(OnKeyPress), &rules);
    g_signal_connect(dialog, "map", G_CALLBACK(OnMapped), nullptr);

    g_object_ref(dialog);  // kept alive even if something destroys it while it runs
    // Alerts can nest, so the outer one is put back when this one ends.
    GtkWidget* outer = sShown;
    sShown = dialog;
    gint response;
    for (;;) {
        response = gtk_dialog_run(GTK_DIALOG(dialog));
        // A close request without a cancel button matches no branch here, and the dialog runs
        // again.
        if (response >= 1 && size_t(response) <= count) break;
        if (response == GTK_RESPONSE_DELETE_EVENT && cancelButton) {
            response = cancelButton;
            break;
        }
        if (response != GTK_RESPONSE_DELETE_EVENT) {  // destroyed under us, before the user answered
            response = UnseenAnswer(defaultButton, cancelButton);
            break;
        }
    }
    sShown = outer;
    gtk_widget_destroy(dialog);
    g_object_unref(dialog);
    return int16_t(response);
}

void AlertSetShownHookForTests(std::function<void()> hook) { sShownHook = std::move(hook); }

// False between setting sShown and the dialog appearing on screen.
bool AlertTestIsShown() { return sShown && gtk_widget_get_mapped(sShown); }

std::string AlertTestText() {
    if (!sShown) return std::string();
    gchar* text = nullptr;
    // This property holds the title only, not the secondary message; GTK returns a copy that must
    // be freed.
    g_object_get(sShown, "text", &text, nullptr);
    std::string out = text ? text : "";
    g_free(text);
    return out;
}

WindowRef AlertTestParent() {
    if (!sShown) return nullptr;
    GtkWindow* parent = gtk_window_get_transient_for(GTK_WINDOW(sShown));
    // Finds the window whose top-level widget is the dialog's parent; null if none matches.
    for (WindowRef w = GetNextWindowInOrder(nullptr); w; w = GetNextWindowInOrder(w))
        if (parent && gui::ToplevelWidget(w) == GTK_WIDGET(parent)) return w;
    return nullptr;
}

void AlertTestPressKey(uint32_t keyval, bool ctrl) {
    if (sShown) SendKey(sShown, keyval, ctrl);
}

}  // namespace tb
