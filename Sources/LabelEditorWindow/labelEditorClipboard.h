// The label editor's clipboard: the selected items copied in the private
// 'qvlb' flavour, and pasted back into any template, or a picture from the
// desktop's clipboard pasted as a picture item.
//
// 'qvlb' bytes, host order: a 16-bit entry count, then per entry the 54-byte
// item record (the template file's fields, bytes 50-53 zero), a 32-bit data
// length n, the n data bytes and one pad byte when n is odd.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Sources/Labels/labelTypes.h"
#include "Toolbox/MacTypes.h"
#include "Toolbox/Memory.h"

constexpr size_t kLEClipEntryHeader = 58;

// Puts the selected items, front to back, on the clipboard. memFullErr
// (the clipboard left empty) when the block cannot be made.
tb::OSErr LEDoCopySelection();
// Copy, then the selection deleted (after a copy that worked).
void LEDoCutSelection();
// Pastes the clipboard's items (before a picture when both are there): the
// copies keep their template bounds, come to the front in the reverse of
// their copied order, and become the selection; the tool becomes the arrow.
void LEDoPasteItem();
// Whether the clipboard holds something the editor can paste.
bool LECanPaste();

// A block of 'qvlb' bytes for the selected items of a list, front to back;
// none when memory gives no room.
tb::Handle LEEncodeClipItems(LabelItemHandle first);
// The items of 'qvlb' bytes that are sound, in their order, each with its
// own data block (the caller owns them). The count is only an upper bound;
// an entry whose length runs past the bytes ends the reading; an entry of an
// unknown kind, a damaged text block or a picture that is not PNG within the
// size limit is dropped; fields out of range are brought into it.
std::vector<LabelTemplateItem> LEDecodeClipItems(const uint8_t* bytes, size_t length);
