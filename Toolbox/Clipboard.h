// The desktop clipboard for text. Stands in for the Scrap Manager's 'TEXT'
// flavour: the system's Mac Roman text with CR line ends goes to GTK's
// CLIPBOARD selection as UTF-8 with LF line ends, offered under GTK's text
// targets. The text is handed to the desktop's clipboard manager when there
// is one, so it outlives the program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Toolbox/Drawing.h"
#include "Toolbox/MacTypes.h"

namespace tb {

// Empties the clipboard; paramErr without a display.
OSErr ClearCurrentScrap();
// Puts `length` bytes of Mac Roman text on the clipboard; paramErr without a
// display.
OSErr PutScrapText(const uint8_t* text, size_t length);

// The same for UTF-8 text with CR line ends.
OSErr PutScrapUTF8Text(const char* text, size_t length);

// ---- Private flavours and pictures ----
// 'qvlb' (label items) is the private target
// application/x-quorvane-label-items, served from our own copy of the bytes
// for as long as we own the clipboard. 'PICT' stands for the desktop's image
// targets: a picture is always read as PNG bytes.
constexpr OSType kScrapFlavorLabelItems = FourCC("qvlb");
constexpr OSType kScrapFlavorPicture = FourCC("PICT");

// Empties the clipboard and puts `length` bytes under the private flavour
// (only 'qvlb' has a target); paramErr without a display or for another
// flavour, memFullErr when the copy cannot be made.
OSErr PutScrapFlavor(OSType flavor, const void* data, size_t length);
// Whether the clipboard offers the flavour, from the list of targets the
// Toolbox keeps (refreshed whenever the clipboard changes hands), so the
// answer never waits on another program.
bool ScrapHasFlavor(OSType flavor);
// Reads a private flavour's bytes; noTypeErr when the clipboard does not
// offer it or its owner gives nothing.
OSErr GetScrapFlavorData(OSType flavor, std::vector<uint8_t>& out);
// Reads the clipboard's image as PNG bytes: image/png as it stands, any
// other image format converted. `frame` is its size in pixels taken as
// points (top 0, left 0, bottom height, right width). noTypeErr without an
// image or when it cannot be read or converted; paramErr when a side is
// over kMaxPNGSide.
OSErr GetScrapPicture(std::vector<uint8_t>& png, Rect& frame);
// The pixel size of PNG bytes from their header; false unless they start
// with the PNG signature and a whole header chunk.
bool PNGPixelSize(const uint8_t* bytes, size_t length, uint32_t& width, uint32_t& height);

// For tests: another owner takes the clipboard offering each (target,
// bytes) pair, as another program would.
void ScrapTestOffer(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& targets);
// For tests: an image of w x h pixels of one colour in `format` ("jpeg",
// "bmp", ...); empty when that format cannot be written.
std::vector<uint8_t> ScrapTestEncodeImage(int w, int h, const char* format);
// For tests: runs the main loop until the kept list of targets describes
// the clipboard's present owner (or a generous limit passes).
void ScrapTestSettle();

// The conversion the clipboard and exported text files make: Mac Roman to
// UTF-8, each CR an LF.
std::string MacRomanLinesToUTF8(const uint8_t* text, size_t length);
// The same into `out`, whose storage is reused from one call to the next.
void MacRomanLinesToUTF8(const uint8_t* text, size_t length, std::string& out);
// For UTF-8 text: each CR an LF, into `out`.
void UTF8LinesToLF(const char* text, size_t length, std::string& out);

}  // namespace tb
