// The desktop clipboard for text. Stands in for the Scrap Manager's 'TEXT'
// flavour: the system's Mac Roman text with CR line ends goes to GTK's
// CLIPBOARD selection as UTF-8 with LF line ends, offered under GTK's text
// targets. The text is handed to the desktop's clipboard manager when there
// is one, so it outlives the program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "Toolbox/MacTypes.h"

namespace tb {

// Empties the clipboard; paramErr without a display.
OSErr ClearCurrentScrap();
// Puts `length` bytes of Mac Roman text on the clipboard; paramErr without a
// display.
OSErr PutScrapText(const uint8_t* text, size_t length);

// The same for UTF-8 text with CR line ends.
OSErr PutScrapUTF8Text(const char* text, size_t length);

// The conversion the clipboard and exported text files make: Mac Roman to
// UTF-8, each CR an LF.
std::string MacRomanLinesToUTF8(const uint8_t* text, size_t length);
// The same into `out`, whose storage is reused from one call to the next.
void MacRomanLinesToUTF8(const uint8_t* text, size_t length, std::string& out);
// For UTF-8 text: each CR an LF, into `out`.
void UTF8LinesToLF(const char* text, size_t length, std::string& out);

}  // namespace tb
