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

namespace {

// The UTF-8 bytes of each Mac Roman character (at most 3, all of them in the
// Basic Multilingual Plane), CR already an LF: a table lookup per character
// converts megabytes of export text without building a string per line.
struct LineTable {
    uint8_t bytes[256][3];
    uint8_t length[256];
    LineTable() {
        for (int c = 0; c < 256; ++c) {
            const uint8_t ch = c == '\r' ? uint8_t('\n') : uint8_t(c);
            const std::string utf8 = MacRomanToUTF8(&ch, 1);
            length[c] = uint8_t(std::min<size_t>(utf8.size(), 3));
            std::copy_n(utf8.begin(), length[c], bytes[c]);
        }
    }
};

const LineTable& Lines() {
    static const LineTable table;
    return table;
}

}  // namespace

void MacRomanLinesToUTF8(const uint8_t* text, size_t length, std::string& out) {
    const LineTable& table = Lines();
    out.resize(length * 3);
    char* p = out.data();
    for (size_t i = 0; i < length; ++i) {
        const uint8_t c = text[i];
        if (c < 0x80 && c != '\r') {
            *p++ = char(c);
            continue;
        }
        for (uint8_t k = 0; k < table.length[c]; ++k) *p++ = char(table.bytes[c][k]);
    }
    out.resize(size_t(p - out.data()));
}

std::string MacRomanLinesToUTF8(const uint8_t* text, size_t length) {
    std::string utf8;
    MacRomanLinesToUTF8(text, length, utf8);
    return utf8;
}

OSErr ClearCurrentScrap() {
    GtkClipboard* clipboard = DesktopClipboard();
    if (!clipboard) return paramErr;
    gtk_clipboard_clear(clipboard);
    return noErr;
}

void UTF8LinesToLF(const char* text, size_t length, std::string& out) {
    out.assign(text, length);
    std::replace(out.begin(), out.end(), '\r', '\n');
}

// Text already in the desktop's form: UTF-8 with LF line ends.
static OSErr PutDesktopText(const std::string& utf8) {
    GtkClipboard* clipboard = DesktopClipboard();
    if (!clipboard) return paramErr;
    gtk_clipboard_set_text(clipboard, utf8.data(), gint(utf8.size()));
    gtk_clipboard_set_can_store(clipboard, nullptr, 0);
    return noErr;
}

OSErr PutScrapText(const uint8_t* text, size_t length) { return PutDesktopText(MacRomanLinesToUTF8(text, length)); }

OSErr PutScrapUTF8Text(const char* text, size_t length) {
    std::string utf8;
    UTF8LinesToLF(text, length, utf8);
    return PutDesktopText(utf8);
}

}  // namespace tb
