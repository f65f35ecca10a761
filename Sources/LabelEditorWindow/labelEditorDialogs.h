// The label editor's small dialogs: the text of a text item or the prefix of
// an info field.
#pragma once

#include "Sources/Labels/labelTypes.h"
#include <cstdint>

#include "Toolbox/MacTypes.h"

// The longest text the dialog takes, in Mac Roman characters.
constexpr int16_t kLETextDialogMaxChars = 250;

// Edits the item's text (a text item) or prefix (an info field) in a modal
// dialog headed by `prompt`; line breaks are stored as CR. True on OK (when
// memory for the new text is short the old text stays), false on Cancel.
bool DoLETextDialog(LabelItemHandle item, const unsigned char* prompt);

// The template's file list settings (columns, indent, underline, a saved
// filter that picks the items listed). True on OK, when the settings were
// stored into leFileListPrefs; Cancel changes nothing.
bool DoLEFileListPrefDialog();
