// The desktop clipboard for text, on GtkClipboard.
#include "Toolbox/Clipboard.h"

#include <gtk/gtk.h>

#include <algorithm>

#include "Toolbox/ModalSupport.h"
#include "Toolbox/Text.h"

namespace tb {

namespace {

GtkClipboard* DesktopClipboard() {
    if (!HaveDisplay()) return nullptr;
    return gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
}

}  // namespace

std::string MacRomanLinesToUTF8(const uint8_t* text, size_t length) {
    std::string utf8 = MacRomanToUTF8(text, length);
    std::replace(utf8.begin(), utf8.end(), '\r', '\n');
    return utf8;
}

OSErr ClearCurrentScrap() {
    GtkClipboard* clipboard = DesktopClipboard();
    if (!clipboard) return paramErr;
    gtk_clipboard_clear(clipboard);
    return noErr;
}

OSErr PutScrapText(const uint8_t* text, size_t length) {
    GtkClipboard* clipboard = DesktopClipboard();
    if (!clipboard) return paramErr;
    const std::string utf8 = MacRomanLinesToUTF8(text, length);
    gtk_clipboard_set_text(clipboard, utf8.data(), gint(utf8.size()));
    gtk_clipboard_set_can_store(clipboard, nullptr, 0);
    return noErr;
}

}  // namespace tb
