// The smaller filter dialogs and the automatic filter.
// Calls the dialog frame, the criterion records and the preferences.
#include "Sources/SearchDialogs/filterOptionDialogs.h"

#include <string>

#include "Sources/Dialogs/dialogs.h"
#include "Sources/Dialogs/dialogs_frame.h"
#include "Toolbox/Dialogs.h"
#include "Toolbox/Text.h"

namespace {

enum : int16_t { kOK = 1 };
constexpr int16_t kNewParmDialogID = 147;
constexpr int16_t kNameField = 4;
constexpr int16_t kFilterNameChars = 31;

}  // namespace

bool DoNewParmDialog(WindowInfoHeader* record, WindowRef window, tb::Str31 name) {
    const std::string shown = tb::MacRomanToUTF8(name + 1, name[0]);
    tb::Str255 typed;
    ModalSpec spec;
    spec.number = kNewParmDialogID;
    // It stands over the Find with Filter dialog, whose menus and undo text
    // these are.
    spec.nested = true;
    spec.editItem = kNameField;
    spec.maxChars = kFilterNameChars;
    spec.setUp = [&](tb::DialogRef d) {
        tb::SetDialogItemText(d, kNameField, shown);
        tb::SelectDialogItemText(d, kNameField, 0, -1);
    };
    spec.acceptOK = [&](tb::DialogRef d) {
        tb::UTF8ToPStr(tb::GetDialogItemText(d, kNameField), typed, sizeof(tb::Str31));
        return typed[0] != 0;
    };
    if (RunModalDialog(record, window, spec) != kOK) return false;
    for (int i = 1; i <= typed[0]; ++i)
        if (typed[i] == ':') typed[i] = '-';
    tb::PStrCopy(name, typed, sizeof(tb::Str31));
    return true;
}
