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

struct PMPageFormat {
    GtkPageSetup* setup = nullptr;
};
struct PMPrintSettings {
    GtkPrintSettings* settings = nullptr;
};

static const char* const kPageGroup = "Page Setup";
static const char* const kSettingsGroup = "Print Settings";

OSStatus PMBegin() { return kPMNoError; }
OSStatus PMEnd() { return kPMNoError; }

OSStatus PMNewPageFormat(PMPageFormat*& out) {
    out = new PMPageFormat;
    out->setup = gtk_page_setup_new();
    return kPMNoError;
}

OSStatus PMNewPrintSettings(PMPrintSettings*& out) {
    out = new PMPrintSettings;
    out->settings = gtk_print_settings_new();
    return kPMNoError;
}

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
    flat = NewHandleClear(length);
    OSStatus result = flat ? kPMNoError : kPMOutOfMemory;
    if (flat) std::memcpy(flat->bytes, text, length);
    g_free(text);
    return result;
}

OSStatus PMFlattenPageFormat(const PMPageFormat* format, Handle& flat) {
    flat = nullptr;
    if (!format || !format->setup) return kPMInvalidParameter;
    GKeyFile* file = g_key_file_new();
    gtk_page_setup_to_key_file(format->setup, file, kPageGroup);
    OSStatus result = KeyFileToHandle(file, flat);
    g_key_file_free(file);
    return result;
}

static void CollectSetting(const gchar* key, const gchar* value, gpointer data) {
    static_cast<std::vector<std::pair<std::string, std::string>>*>(data)->emplace_back(key, value);
}

OSStatus PMFlattenPrintSettings(const PMPrintSettings* settings, Handle& flat) {
    flat = nullptr;
    if (!settings || !settings->settings) return kPMInvalidParameter;
    std::vector<std::pair<std::string, std::string>> pairs;
    gtk_print_settings_foreach(settings->settings, CollectSetting, &pairs);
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
    if (!flat || !flat->bytes || flat->size == 0) return nullptr;
    const char* text = reinterpret_cast<const char*>(flat->bytes);
    if (!g_utf8_validate(text, gssize(flat->size), nullptr)) return nullptr;
    GKeyFile* file = g_key_file_new();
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
    g_key_file_free(file);
    if (!settings) return kPMInvalidParameter;
    out = new PMPrintSettings;
    out->settings = settings;
    return kPMNoError;
}

OSStatus PMValidatePageFormat(PMPageFormat* format, bool* changed) {
    if (changed) *changed = false;
    if (!format || !format->setup) return kPMInvalidParameter;
    GtkPaperSize* paper = gtk_page_setup_get_paper_size(format->setup);
    double width = gtk_paper_size_get_width(paper, GTK_UNIT_POINTS);
    double height = gtk_paper_size_get_height(paper, GTK_UNIT_POINTS);
    double across = gtk_page_setup_get_left_margin(format->setup, GTK_UNIT_POINTS) +
                    gtk_page_setup_get_right_margin(format->setup, GTK_UNIT_POINTS);
    double down = gtk_page_setup_get_top_margin(format->setup, GTK_UNIT_POINTS) +
                  gtk_page_setup_get_bottom_margin(format->setup, GTK_UNIT_POINTS);
    // A page with no printable area left cannot be used.
    if (!(width > 0 && height > 0 && across >= 0 && down >= 0 && across < width && down < height))
        return kPMInvalidParameter;
    return kPMNoError;
}

OSStatus PMValidatePrintSettings(PMPrintSettings* settings, bool* changed) {
    if (changed) *changed = false;
    if (!settings || !settings->settings) return kPMInvalidParameter;
    if (gtk_print_settings_get_n_copies(settings->settings) < 1) return kPMInvalidParameter;
    return kPMNoError;
}

}  // namespace tb
