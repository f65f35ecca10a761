// The text dialog of the label editor.
#include "Sources/LabelEditorWindow/labelEditorDialogs.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "Sources/Dialogs/dialogs.h"
#include "Sources/Dialogs/dialogs_frame.h"
#include "Sources/LabelEditorWindow/labelEditorWindow.h"
#include "Sources/Labels/labelDialogs.h"
#include "Sources/Palvek/filing_filters.h"
#include "Sources/SearchDialogs/filterDialogs.h"
#include "Sources/SearchDialogs/searchDialogs.h"
#include "Sources/Labels/labelDrawing.h"
#include "Sources/Palvek/dataMem.h"
#include "Sources/Palvek/utilities.h"
#include "Toolbox/Memory.h"
#include "Toolbox/Text.h"

namespace {

// Runs the two modal dialogs by filling a ModalSpec with callbacks and handing it to
// RunModalDialog, whose result 1 means OK. setUp fills the fields, hit answers clicks, acceptOK
// may refuse the entries and onOK takes them over. The text dialog writes into the item's own data
// block, turning the field's UTF-8 into a Mac Roman string with a length byte in front. The file
// list dialog works on copies and stores them into leFileListPrefs after OK, so its nested filter
// choice is also undone by Cancel.
enum : int16_t { kTextDialogID = 156, kPromptItem = 3, kTextItem = 4 };

// The field shows line breaks as LF; the item stores CR.
std::string FieldFromStored(std::string text) {
    // Replacing single bytes is correct in UTF-8, because no byte of a multi-byte character equals
    // CR or LF, and the length stays the same.
    std::replace(text.begin(), text.end(), '\r', '\n');
    return text;
}

std::string StoredFromField(std::string text) {
    std::replace(text.begin(), text.end(), '\n', '\r');
    return text;
}

// The text the dialog starts with: the item's own, else for an info field
// its field's name and ": ".
std::string InitialText(const LabelTemplateItem& item) {
    tb::Handle data = item.itemData;
    if (data && data->size > 0) {
        // The first byte is the text's length, limited here to the bytes really present: a block
        // of 4 whose length byte says 9 gives 3 characters.
        const size_t length = std::min<size_t>(data->bytes[0], data->size - 1);
        return tb::MacRomanToUTF8(data->bytes + 1, length);
    }
    if (item.itemKind != kLabelInfoField) return std::string();
    Str255 name;
    name[0] = 0;
    LEGetFieldTypeString(item, name);
    return tb::PStrToUTF8(name) + ": ";
}

}  // namespace

// The callbacks hold references to the locals here and to the item itself, so the item must not be
// disposed while the dialog runs.
bool DoLETextDialog(LabelItemHandle itemHandle, const unsigned char* prompt) {
    if (!itemHandle) return false;
    LabelTemplateItem& item = LItem(itemHandle);
    ModalSpec spec;
    spec.number = kTextDialogID;
    spec.returnIsDefault = false;  // Return types a line break; Enter is OK
    spec.editItem = kTextItem;
    spec.maxChars = kLETextDialogMaxChars;
    spec.setUp = [&](tb::DialogRef d) {
        Str255 tmpl, shown;
        tb::UTF8ToPStr(tb::GetDialogItemText(d, kPromptItem), tmpl, sizeof tmpl);
        UReplaceParamText(tmpl, prompt, nullptr, nullptr, nullptr, shown);
        tb::SetDialogItemText(d, kPromptItem, tb::PStrToUTF8(shown));
        tb::SetDialogItemText(d, kTextItem, FieldFromStored(InitialText(item)));
        tb::SelectDialogItemText(d, kTextItem, 0, -1);
    };
    spec.onOK = [&](tb::DialogRef d) {
        Str255 text;
        tb::UTF8ToPStr(StoredFromField(tb::GetDialogItemText(d, kTextItem)), text, sizeof text);
        // A Str255 can hold 255 characters, so the limit is applied again after the conversion;
        // shortening the length byte is enough, as only that many bytes are copied.
        if (text[0] > kLETextDialogMaxChars) text[0] = kLETextDialogMaxChars;
        // An emptied text still gets a block of one byte, the zero length. InitialText then shows
        // an empty field next time instead of proposing the info field's name again.
        const size_t size = size_t(text[0]) + 1;
        ReallocateBuffer();
        if (!item.itemData) {
            item.itemData = tb::NewHandleClear(size);
        } else if (tb::SetHandleSize(item.itemData, size) != tb::noErr) {
            ReallocateBuffer();
            return;  // no room: the old text stays
        }
        ReallocateBuffer();
        // The handle is still null if a first block could not be made; the item then stays without
        // text.
        if (item.itemData) std::memcpy(item.itemData->bytes, text, size);
    };
    return RunModalDialog(LEWindowRecord(), leWindow, spec) == 1;
}

namespace {

constexpr int16_t kFileListDialogID = 158, kFilterChoiceDialogID = 159;
enum : int16_t {
    kFLColumns = 4,
    kFLColumnFrame = 6,
    kFLIndent = 7,
    kFLUnderline = 8,
    kFLUseFilter = 9,
    kFLChooseFilter = 10,
    kFLFilterFrame = 11,
};
constexpr int16_t kFLColumnsMaxChars = 2;

// The saved-filters-only choice; `name` follows the dialog's choice on OK.
bool ChooseListFilter(unsigned char* name) {
    ParmHandle untitled = nullptr, saved = nullptr;
    // A name whose filter cannot be read is emptied at once, and it stays empty even if the choice
    // is then cancelled.
    if (name[0] && (!ReadFilterFromDisk(&saved, name) || !saved)) name[0] = 0;
    uint8_t useFilter = 1, allDisks = 0, within = 0, selectionsOnly = 0, findAll = 0, list = 0;
    tb::Str31 chosen;
    tb::PStrCopy(chosen, name, sizeof chosen);
    const bool ok = DoFilterFindDialog(LEWindowRecord(), leWindow, untitled, saved, chosen, kFilterChoiceDialogID,
                                       useFilter, allDisks, within, selectionsOnly, findAll, list, true);
    // The size is that of the local string, since `name` is only a pointer: the caller's buffer
    // must be at least as large as a Str31.
    if (ok) tb::PStrCopy(name, chosen, sizeof chosen);
    DisposeFilter(untitled);
    DisposeFilter(saved);
    return ok;
}

}  // namespace

bool DoLEFileListPrefDialog() {
    FileListPrefs prefs = leFileListPrefs;
    tb::Str31 held;
    // The filter name is held apart from the other settings while the dialog is open, because the
    // nested choice can change it before OK.
    tb::PStrCopy(held, prefs.filterName, sizeof held);
    ModalSpec spec;
    spec.number = kFileListDialogID;
    spec.editItem = kFLColumns;
    spec.maxChars = kFLColumnsMaxChars;
    spec.setUp = [&](tb::DialogRef d) {
        InstallGroupBoxes(d, {{kFLColumnFrame, "dialog group string sFLPrefColumnRgn"},
                              {kFLFilterFrame, "dialog group string sFLPrefFilterRgn"}});
        tb::SetDialogItemText(d, kFLColumns, std::to_string(prefs.listColumns));
        tb::SetDialogItemValue(d, kFLIndent, (prefs.listFlags & kFLIndentByDepth) != 0);
        tb::SetDialogItemValue(d, kFLUnderline, (prefs.listFlags & kFLUnderlineFolders) != 0);
        tb::SetDialogItemValue(d, kFLUseFilter, prefs.useFilter != 0);
        tb::SelectDialogItemText(d, kFLColumns, 0, -1);
    };
    spec.hit = [&](tb::DialogRef d, int16_t item) {
        // The box is toggled before it is read below, so ticking it without a filter name opens
        // the choice, while unticking it does not.
        if (item == kFLIndent || item == kFLUnderline || item == kFLUseFilter) DToggleItem(d, item);
        const bool choose = item == kFLChooseFilter ||
                            (item == kFLUseFilter && tb::GetDialogItemValue(d, kFLUseFilter) && held[0] == 0);
        if (!choose) return;
        // After OK the box follows whether there is a name. After Cancel it is cleared if there is
        // none, so the filter is not switched on without one; with a name it stays as it was.
        if (ChooseListFilter(held)) tb::SetDialogItemValue(d, kFLUseFilter, held[0] != 0);
        else if (held[0] == 0) tb::SetDialogItemValue(d, kFLUseFilter, 0);
    };
    // The columns field holds digits only (the toolkit keeps it to two).
    spec.acceptOK = [](tb::DialogRef d) {
        std::string text = tb::GetDialogItemText(d, kFLColumns);
        if (LCheckForValidInt(text)) return true;
        LHandleInvalidEntry(d, kFLColumns);
        return false;
    };
    spec.onOK = [&](tb::DialogRef d) {
        std::string text = tb::GetDialogItemText(d, kFLColumns);
        LCheckForValidInt(text);
        tb::Str255 digits;
        tb::UTF8ToPStr(text, digits, sizeof digits);
        int32_t columns = 0;
        UStringToNum(digits, &columns);
        prefs.listColumns = uint16_t(columns);
        // The flags are built anew from the two boxes, so other bits in listFlags are dropped.
        prefs.listFlags = uint16_t((tb::GetDialogItemValue(d, kFLIndent) ? kFLIndentByDepth : 0) |
                                   (tb::GetDialogItemValue(d, kFLUnderline) ? kFLUnderlineFolders : 0));
        prefs.useFilter = tb::GetDialogItemValue(d, kFLUseFilter) ? 1 : 0;
        tb::PStrCopy(prefs.filterName, held, sizeof prefs.filterName);
    };
    if (RunModalDialog(LEWindowRecord(), leWindow, spec) != 1) return false;
    leFileListPrefs = prefs;
    return true;
}
