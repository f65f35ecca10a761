// The frame the application's settings dialogs share: the modal run with its
// undo-stack and menu bracket, titled group boxes, explanation texts and
// check boxes that stand for bits. For the dialog files only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Sources/Windows/windows.h"
#include "Toolbox/Dialogs.h"

// The localized text of a key, UTF-8 (Mac Roman in the table).
std::string DLocalizedText(const char* key);

// How one dialog takes part in the common frame: what it shows first, what
// a hit on any other item than OK and Cancel does, and whether OK may close it.
struct ModalSpec {
    int16_t number = 0;
    // Over another dialog: the undo stack and the menus are that one's.
    bool nested = false;
    bool returnIsDefault = true;
    int16_t editItem = 0;
    int16_t maxChars = 0;
    std::function<void(tb::DialogRef)> setUp;
    std::function<void(tb::DialogRef, int16_t)> hit;
    std::function<bool(tb::DialogRef)> acceptOK;
    std::function<void(tb::DialogRef)> onOK;
    // Dialogs of several edit fields: the field with the keyboard focus is
    // the edit item, and `focusLeft` hears of the field the focus has left.
    bool editFocused = false;
    std::function<void(tb::DialogRef, int16_t)> focusLeft;
    // With several fields: each field's own length limit (0 none) and
    // whether Return acts as OK while it has the focus, when they differ.
    std::function<int16_t(int16_t field)> maxCharsOf;
    std::function<bool(int16_t field)> returnIsDefaultIn;
};
// Runs the dialog: the undo stack cleared, the menus off while it runs,
// item 1 the default button. Answers the item that ended it (1 OK, 2 Cancel).
int16_t RunModalDialog(WindowInfoHeader* record, WindowRef window, const ModalSpec& spec);

void DToggleItem(tb::DialogRef dialog, int16_t item);

// A titled group frame over a user item.
struct GroupBox {
    int16_t item;
    const char* key;
};
void InstallGroupBoxes(tb::DialogRef dialog, const std::vector<GroupBox>& boxes);
// A user item showing the key's text wrapped inside it.
void InstallExplanation(tb::DialogRef dialog, int16_t item, const char* key);

// A check box that stands for one bit of a flags word, shown inverted or not.
struct FlagBox {
    int16_t item;
    uint32_t bit;
    bool inverted;
};
void ShowFlagBoxes(tb::DialogRef dialog, const FlagBox* boxes, size_t count, uint32_t flags);
void StoreFlagBoxes(tb::DialogRef dialog, const FlagBox* boxes, size_t count, uint32_t& flags);
template <size_t N>
void ShowFlagBoxes(tb::DialogRef dialog, const FlagBox (&boxes)[N], uint32_t flags) {
    ShowFlagBoxes(dialog, boxes, N, flags);
}
template <size_t N>
void StoreFlagBoxes(tb::DialogRef dialog, const FlagBox (&boxes)[N], uint32_t& flags) {
    StoreFlagBoxes(dialog, boxes, N, flags);
}
// Toggles `item` when it is one of the boxes; true when it was.
template <size_t N>
bool ToggleFlagBox(tb::DialogRef dialog, const FlagBox (&boxes)[N], int16_t item) {
    for (const FlagBox& b : boxes)
        if (b.item == item) {
            DToggleItem(dialog, item);
            return true;
        }
    return false;
}
