// The desktop clipboard for text, on GtkClipboard.
#include "Toolbox/Clipboard.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "Toolbox/ModalSupport.h"
#include "Toolbox/Text.h"

namespace tb {

namespace {

// Puts text and a private block of bytes on the desktop clipboard and reads back that block or a
// picture, while a cached list of the offered targets answers whether a flavor is there. The entry
// points that touch the clipboard get it through DesktopClipboard, whose first successful call
// also starts the watch on owner changes. Each change puts a numbered question to GTK, and the
// answer arrives in a callback that fills the shared TargetList. Availability checks read that
// list without waiting, whereas the reads ask the present owner and wait for the data.
void WatchTargets(GtkClipboard* clipboard);

// Null without a display, which callers turn into paramErr, false or an early return. Calling it
// repeatedly is cheap, because WatchTargets does its work once.
GtkClipboard* DesktopClipboard() {
    if (!HaveDisplay()) return nullptr;
    GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    WatchTargets(clipboard);
    return clipboard;
}

// Both the offer and the read use this one name, so a block put by one running copy can be found
// by another.
constexpr const char* kLabelItemsTarget = "application/x-quorvane-label-items";

// The targets CLIPBOARD offered when last asked. Each change of owner asks
// again; an answer to an older question is dropped.
struct TargetList {
    std::vector<std::string> names;
    bool hasImage = false;
    unsigned asked = 0;     // questions put
    unsigned answered = 0;  // the question the list answers
};

TargetList& Targets() {
    static TargetList list;
    return list;
}

// `data` carries the question's number, not a pointer. With asked at 3, a late answer to question
// 2 is dropped and the list stays as it is.
void TargetsReceived(GtkClipboard*, GdkAtom* atoms, gint count, gpointer data) {
    TargetList& list = Targets();
    const unsigned question = GPOINTER_TO_UINT(data);
    if (question != list.asked) return;
    // Recorded before the empty check, so an owner that offers nothing, or a failed request, still
    // counts as an answer and leaves an empty list.
    list.answered = question;
    list.names.clear();
    list.hasImage = false;
    if (!atoms || count <= 0) return;
    for (gint i = 0; i < count; ++i) {
        gchar* name = gdk_atom_name(atoms[i]);
        if (name) list.names.emplace_back(name);
        g_free(name);
    }
    list.hasImage = gtk_targets_include_image(atoms, count, FALSE);
}

void AskForTargets(GtkClipboard* clipboard) {
    TargetList& list = Targets();
    // Counted before the request, so an answer delivered within the call itself already matches.
    ++list.asked;
    gtk_clipboard_request_targets(clipboard, TargetsReceived, GUINT_TO_POINTER(list.asked));
}

void OwnerChanged(GtkClipboard* clipboard, GdkEvent*, gpointer) { AskForTargets(clipboard); }

// The signal reports only later changes, so one question is put at once for whatever the clipboard
// holds when the watch starts.
void WatchTargets(GtkClipboard* clipboard) {
    static bool watching = false;
    if (watching || !clipboard) return;
    watching = true;
    g_signal_connect(clipboard, "owner-change", G_CALLBACK(OwnerChanged), nullptr);
    AskForTargets(clipboard);
}

bool TargetOffered(const char* target) {
    const std::vector<std::string>& names = Targets().names;
    return std::find(names.begin(), names.end(), target) != names.end();
}

// Our private block, kept while we own the clipboard.
struct PrivateBlock {
    std::vector<uint8_t> bytes;
};

// GTK calls this whenever the block is requested, possibly long after the put, so it reads the
// kept copy and not the caller's buffer.
void ServePrivate(GtkClipboard*, GtkSelectionData* selection, guint, gpointer owner) {
    const auto* block = static_cast<const PrivateBlock*>(owner);
    // The 8 is bits per unit, which makes the length a plain byte count.
    gtk_selection_data_set(selection, gdk_atom_intern_static_string(kLabelItemsTarget), 8,
                           block->bytes.empty() ? nullptr : block->bytes.data(), gint(block->bytes.size()));
}

void ReleasePrivate(GtkClipboard*, gpointer owner) { delete static_cast<PrivateBlock*>(owner); }

// Waits by running the main loop, so other callbacks, OwnerChanged among them, can run before it
// returns. False leaves `out` untouched.
bool ReadTarget(GtkClipboard* clipboard, const char* target, std::vector<uint8_t>& out) {
    GtkSelectionData* data = gtk_clipboard_wait_for_contents(clipboard, gdk_atom_intern(target, FALSE));
    if (!data) return false;
    gint length = 0;
    const guchar* bytes = gtk_selection_data_get_data_with_length(data, &length);
    // GTK reports a failed transfer with a negative length; zero bytes is a valid, empty result.
    const bool ok = bytes && length >= 0;
    if (ok) out.assign(bytes, bytes + length);
    gtk_selection_data_free(data);
    return ok;
}

}  // namespace

namespace {

// The UTF-8 bytes of each Mac Roman character (at most 3, all of them in the
// Basic Multilingual Plane), CR already an LF: a table lookup per character
// converts megabytes of export text without building a string per line.
struct LineTable {
    uint8_t bytes[256][3];
    uint8_t length[256];
    // Converts all 256 characters once. Mac Roman 0x8E (é) gets length 2 and bytes C3 A9, and CR
    // gets length 1 and byte 0A.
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
    // Sized for the worst case of three bytes per character, so the loop writes through `p`
    // without checks, then trimmed. The input 41 0D 8E reserves 9 bytes and keeps 4: 41 0A C3 A9.
    out.resize(length * 3);
    char* p = out.data();
    for (size_t i = 0; i < length; ++i) {
        const uint8_t c = text[i];
        // ASCII is its own UTF-8 and skips the table; CR is excluded here so that it picks up its
        // LF there.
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
    // Safe bytewise on UTF-8, since every byte of a multibyte character is 0x80 or above and
    // cannot be mistaken for a CR.
    std::replace(out.begin(), out.end(), '\r', '\n');
}

// Text already in the desktop's form: UTF-8 with LF line ends.
static OSErr PutDesktopText(const std::string& utf8) {
    GtkClipboard* clipboard = DesktopClipboard();
    if (!clipboard) return paramErr;
    // GTK copies the text, so the caller's string may go away afterwards.
    gtk_clipboard_set_text(clipboard, utf8.data(), gint(utf8.size()));
    // A null list marks every target as storable, so a clipboard manager may keep the text after
    // the program exits.
    gtk_clipboard_set_can_store(clipboard, nullptr, 0);
    return noErr;
}

OSErr PutScrapFlavor(OSType flavor, const void* data, size_t length) {
    if (flavor != kScrapFlavorLabelItems) return paramErr;
    GtkClipboard* clipboard = DesktopClipboard();
    if (!clipboard) return paramErr;
    gtk_clipboard_clear(clipboard);
    // The unique_ptr owns the block until GTK accepts it, so both a failed copy and a refused
    // offer free it on return.
    auto block = std::make_unique<PrivateBlock>();
    try {
        const auto* p = static_cast<const uint8_t*>(data);
        block->bytes.assign(p, p + length);
    } catch (const std::bad_alloc&) {
        return memFullErr;
    }
    static const GtkTargetEntry entry = {const_cast<gchar*>(kLabelItemsTarget), 0, 0};
    if (!gtk_clipboard_set_with_data(clipboard, &entry, 1, ServePrivate, ReleasePrivate, block.get()))
        return paramErr;
    block.release();  // the clipboard's now, until ReleasePrivate
    // Our own offer is known at once; the owner change asks again anyway.
    TargetList& list = Targets();
    // Taking a new number without putting a question invalidates those still pending. If question
    // 4 is outstanding, asked and answered both become 5, and the late answer 4 cannot overwrite
    // this list.
    ++list.asked;
    list.answered = list.asked;
    list.names.assign(1, kLabelItemsTarget);
    list.hasImage = false;
    return noErr;
}

// Answers from the cached list and does not wait, so a new owner's offer shows only once the main
// loop has delivered its answer.
bool ScrapHasFlavor(OSType flavor) {
    if (!DesktopClipboard()) return false;
    if (flavor == kScrapFlavorLabelItems) return TargetOffered(kLabelItemsTarget);
    if (flavor == kScrapFlavorPicture) return Targets().hasImage;
    return false;
}

// Asks the owner directly instead of trusting the cached list. `out` is empty after any failure.
OSErr GetScrapFlavorData(OSType flavor, std::vector<uint8_t>& out) {
    out.clear();
    if (flavor != kScrapFlavorLabelItems) return noTypeErr;
    GtkClipboard* clipboard = DesktopClipboard();
    if (!clipboard) return paramErr;
    try {
        if (!ReadTarget(clipboard, kLabelItemsTarget, out)) return noTypeErr;
    } catch (const std::bad_alloc&) {
        out.clear();
        return memFullErr;
    }
    return noErr;
}

bool PNGPixelSize(const uint8_t* bytes, size_t length, uint32_t& width, uint32_t& height) {
    // Signature, then the header chunk: length 13, "IHDR", width, height.
    static const uint8_t kStart[16] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    // The 24 bytes are the 16 compared here plus two big-endian 4-byte sizes; 00 00 01 2C reads as
    // 300. On false, width and height are not written.
    if (!bytes || length < 24 || std::memcmp(bytes, kStart, sizeof kStart) != 0) return false;
    auto be32 = [](const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; };
    width = be32(bytes + 16);
    height = be32(bytes + 20);
    return true;
}

// Takes PNG data as offered when it can, else converts another image format. `frame` is set only
// on success, and `png` is left empty on failure.
OSErr GetScrapPicture(std::vector<uint8_t>& png, Rect& frame) {
    png.clear();
    GtkClipboard* clipboard = DesktopClipboard();
    if (!clipboard) return paramErr;
    bool read = false;
    try {
        if (gtk_clipboard_wait_is_target_available(clipboard, gdk_atom_intern_static_string("image/png")))
            read = ReadTarget(clipboard, "image/png", png);
        // Also reached when PNG was offered but could not be read.
        if (!read) {
            // Any other image format, through the pixbuf loaders, saved as PNG.
            GdkPixbuf* image = gtk_clipboard_wait_for_image(clipboard);
            if (!image) return noTypeErr;
            gchar* buffer = nullptr;
            gsize size = 0;
            const bool saved = gdk_pixbuf_save_to_buffer(image, &buffer, &size, "png", nullptr, nullptr);
            g_object_unref(image);
            if (!saved) return noTypeErr;
            png.assign(reinterpret_cast<uint8_t*>(buffer), reinterpret_cast<uint8_t*>(buffer) + size);
            g_free(buffer);
        }
    } catch (const std::bad_alloc&) {
        png.clear();
        return memFullErr;
    }
    uint32_t width = 0, height = 0;
    // The owner's bytes are only claimed to be PNG, so the header is checked before its sizes are
    // used.
    if (!PNGPixelSize(png.data(), png.size(), width, height)) {
        png.clear();
        return noTypeErr;
    }
    // Compared unsigned and before the narrowing below, where 70000 would turn into 4464.
    if (width == 0 || height == 0 || width > uint32_t(kMaxPNGSide) || height > uint32_t(kMaxPNGSide)) {
        png.clear();
        return paramErr;
    }
    // Height goes third and width fourth: a picture 640 wide and 480 high gives {0, 0, 480, 640}.
    frame = Rect{0, 0, int16_t(height), int16_t(width)};
    return noErr;
}

namespace {

// A test's stand-in for another program's offer.
struct ForeignOffer {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> targets;
};

// `info` is the index ScrapTestOffer gave the target, which selects the bytes to serve.
void ServeForeign(GtkClipboard*, GtkSelectionData* selection, guint info, gpointer owner) {
    const auto* offer = static_cast<const ForeignOffer*>(owner);
    if (info >= offer->targets.size()) return;
    const auto& [name, bytes] = offer->targets[info];
    gtk_selection_data_set(selection, gdk_atom_intern(name.c_str(), FALSE), 8, bytes.data(), gint(bytes.size()));
}

void ReleaseForeign(GtkClipboard*, gpointer owner) { delete static_cast<ForeignOffer*>(owner); }

}  // namespace

void ScrapTestOffer(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& targets) {
    GtkClipboard* clipboard = DesktopClipboard();
    if (!clipboard) return;
    auto* offer = new ForeignOffer{targets};
    std::vector<GtkTargetEntry> entries;
    for (size_t i = 0; i < offer->targets.size(); ++i)
        entries.push_back({const_cast<gchar*>(offer->targets[i].first.c_str()), 0, guint(i)});
    // On success GTK owns the offer and frees it through ReleaseForeign; on failure it calls
    // neither callback, so the offer is deleted here.
    if (!gtk_clipboard_set_with_data(clipboard, entries.data(), guint(entries.size()), ServeForeign, ReleaseForeign,
                                     offer))
        delete offer;
}

// Gives a w by h image of one opaque color in the named pixbuf format, or an empty vector if it
// cannot be made or saved.
std::vector<uint8_t> ScrapTestEncodeImage(int w, int h, const char* format) {
    std::vector<uint8_t> out;
    GdkPixbuf* image = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, w, h);
    if (!image) return out;
    gdk_pixbuf_fill(image, 0x3366CCFF);
    gchar* buffer = nullptr;
    gsize size = 0;
    if (gdk_pixbuf_save_to_buffer(image, &buffer, &size, format, nullptr, nullptr))
        out.assign(reinterpret_cast<uint8_t*>(buffer), reinterpret_cast<uint8_t*>(buffer) + size);
    g_free(buffer);
    g_object_unref(image);
    return out;
}

void ScrapTestSettle() {
    GtkClipboard* clipboard = DesktopClipboard();
    if (!clipboard) return;
    // Ask afresh, so the answer describes the present owner whether or not
    // its owner change has come in yet; GTK answers every question, if
    // only with nothing after its own time limit.
    AskForTargets(clipboard);
    const gint64 limit = g_get_monotonic_time() + 10 * G_USEC_PER_SEC;
    // The answer comes through the main loop, so it is run here until the numbers match. Each pass
    // may block for an event, and the ten-second limit is checked between passes.
    while (Targets().answered != Targets().asked && g_get_monotonic_time() < limit)
        g_main_context_iteration(nullptr, TRUE);
}

OSErr PutScrapText(const uint8_t* text, size_t length) { return PutDesktopText(MacRomanLinesToUTF8(text, length)); }

OSErr PutScrapUTF8Text(const char* text, size_t length) {
    std::string utf8;
    UTF8LinesToLF(text, length, utf8);
    return PutDesktopText(utf8);
}

}  // namespace tb
