// The text dialog of the label editor.
#include "Sources/LabelEditorWindow/labelEditorDialogs.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "Sources/Dialogs/dialogs.h"
#include "Sources/Dialogs/dialogs_frame.h"
#include "Sources/LabelEditorWindow/labelEditorWindow.h"
#include "Sources/Labels/labelDrawing.h"
#include "Sources/Palvek/dataMem.h"
#include "Sources/Palvek/utilities.h"
#include "Toolbox/Memory.h"
#include "Toolbox/Text.h"

namespace {

enum : int16_t { kTextDialogID = 156, kPromptItem = 3, kTextItem = 4 };

// The field shows line breaks as LF; the item stores CR.
std::string FieldFromStored(std::string text) {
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
        if (text[0] > kLETextDialogMaxChars) text[0] = kLETextDialogMaxChars;
        const size_t size = size_t(text[0]) + 1;
        ReallocateBuffer();
        if (!item.itemData) {
            item.itemData = tb::NewHandleClear(size);
        } else if (tb::SetHandleSize(item.itemData, size) != tb::noErr) {
            ReallocateBuffer();
            return;  // no room: the old text stays
        }
        ReallocateBuffer();
        if (item.itemData) std::memcpy(item.itemData->bytes, text, size);
    };
    return RunModalDialog(LEWindowRecord(), leWindow, spec) == 1;
}
