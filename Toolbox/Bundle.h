// The bundle: the localized strings table, built from the strings files
// compiled into the program, in the user's language with English behind it.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>

namespace tb {

// Makes the compiled-in resources (under /org/quorvane) visible to GLib and
// GTK lookups; safe to call any number of times.
void RegisterBundleResources();

// The localized text of `key`, in UTF-8; false when no table has the key.
// Keys that begin with kFileNameKeyPrefix name files and folders and are
// always taken from English.
constexpr const char* kFileNameKeyPrefix = "file name str ";
bool CopyLocalizedString(const char* key, std::string& utf8);
// Tests choose the language of the lookups ("" goes back to the user's) and
// add `key = value` lines to a language's table.
void SetLanguageForTests(const std::string& language);
void AddStringsForTests(const std::string& language, const std::string& text);
// Takes `key` out of a language's table, as if its strings file lacked it.
void RemoveStringForTests(const std::string& language, const char* key);

// The language the strings are taken from: the first of LC_ALL, LC_MESSAGES
// and LANG that is set, cut to its language code ("fr_FR.UTF-8" -> "fr");
// "en" for the C and POSIX locales or when none is set.
std::string PreferredLanguage();

// Adds the `key = value` lines of one strings file to `table`: '#' starts a
// comment line; \n, \t, \\ and \" are escapes in values; enclosing double
// quotes keep spaces at a value's ends. A later line overrides an earlier key.
using StringTable = std::unordered_map<std::string, std::string>;
void ParseStringsText(const char* text, size_t size, StringTable& table);

}  // namespace tb
