// The smaller filter dialogs and the automatic filter.
// Calls the dialog frame, the criterion records and the preferences.
#include "Sources/SearchDialogs/filterOptionDialogs.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "Sources/Dialogs/dialogs.h"
#include "Sources/Dialogs/dialogs_frame.h"
#include "Sources/Drawing/drawData.h"
#include "Sources/Palvek/filing_prefs.h"
#include "Sources/Palvek/utilities.h"
#include "Sources/SearchDialogs/filterDialogs.h"
#include "Sources/Searching/searchTests.h"
#include "Toolbox/Dialogs.h"
#include "Toolbox/Text.h"

namespace {

enum : int16_t { kOK = 1 };
constexpr int16_t kNewParmDialogID = 147;
constexpr int16_t kAutoFilterOptionsID = 150;
constexpr int16_t kDuplicateOptionsID = 152;
// The two radio items are touched only when the dialog is number 150; the other options dialog
// goes through the same code without them.
constexpr int16_t kKeepRadio = 25;
constexpr int16_t kSaveRadio = 26;
// The option check boxes: item i is option i, bit 36 - i.
constexpr int16_t kFirstOptionBox = kOptionName;
// Loops and the hit test treat every item from the first box through this one as an option check
// box, so the range must stay unbroken and inclusive.
constexpr int16_t kLastOptionBox = kOptionComment;
constexpr int16_t kNameField = 4;
constexpr int16_t kFilterNameChars = 31;

}  // namespace

// The typed text reaches this function through `typed`, which the OK handler fills before the
// dialog may close. `name` is written only after OK, so every other way out leaves it untouched.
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
        // The limit is the size of a Str31 although `typed` is larger, so the later copy into
        // `name` can't be cut short. A zero length byte means an empty field, which keeps the
        // dialog open.
        tb::UTF8ToPStr(tb::GetDialogItemText(d, kNameField), typed, sizeof(tb::Str31));
        return typed[0] != 0;
    };
    if (RunModalDialog(record, window, spec) != kOK) return false;
    // Byte 0 holds the length, so the scan starts at 1 and includes the last character. "a:b"
    // becomes "a-b".
    for (int i = 1; i <= typed[0]; ++i)
        if (typed[i] == ':') typed[i] = '-';
    tb::PStrCopy(name, typed, sizeof(tb::Str31));
    return true;
}

// ---------------------------------------------------------------------------
// The option dialogs

bool DoGenericCriteriaDialog(WindowInfoHeader* record, WindowRef window, int16_t dialogID, uint32_t& options,
                             uint8_t& saveFlag) {
    const bool hasRadios = dialogID == kAutoFilterOptionsID;
    // The handlers work on copies, so a cancelled dialog leaves the caller's values alone even
    // when they are live globals.
    uint32_t chosen = options;
    uint8_t save = saveFlag;
    ModalSpec spec;
    spec.number = dialogID;
    spec.setUp = [&](tb::DialogRef d) {
        // Item 5 shows bit 31 and item 24 shows bit 12.
        for (int16_t item = kFirstOptionBox; item <= kLastOptionBox; ++item)
            tb::SetDialogItemValue(d, item, (options & CriteriaOptionBit(item)) ? 1 : 0);
        if (hasRadios) {
            tb::SetDialogItemValue(d, kKeepRadio, saveFlag ? 0 : 1);
            tb::SetDialogItemValue(d, kSaveRadio, saveFlag ? 1 : 0);
        }
        InstallGroupBoxes(d, {{27, "dialog group string sAFOptGeneralArea"},
                              {28, "dialog group string sAFOptFileArea"},
                              {29, "dialog group string sAFOptAttributeArea"},
                              {30, "dialog group string sAFOptDirArea"},
                              {31, "dialog group string sAFOptVolArea"}});
    };
    // Toggled boxes live only in the dialog items until OK; nothing is collected here.
    spec.hit = [&](tb::DialogRef d, int16_t item) {
        if (item >= kFirstOptionBox && item <= kLastOptionBox) {
            DToggleItem(d, item);
        } else if (hasRadios && (item == kKeepRadio || item == kSaveRadio) && !tb::GetDialogItemValue(d, item)) {
            // The button that was off comes on, its partner goes off; one
            // click hits both buttons of the pair.
            tb::SetDialogItemValue(d, item, 1);
            tb::SetDialogItemValue(d, item == kKeepRadio ? kSaveRadio : kKeepRadio, 0);
        }
    };
    spec.onOK = [&](tb::DialogRef d) {
        for (int16_t item = kFirstOptionBox; item <= kLastOptionBox; ++item) {
            const uint32_t bit = CriteriaOptionBit(item);
            // `chosen` starts as the caller's word and each box changes only its own bit, so bits
            // without a box come through unchanged.
            chosen = tb::GetDialogItemValue(d, item) ? (chosen | bit) : (chosen & ~bit);
        }
        // Without radios `save` keeps the value it came in with, and writing it back below changes
        // nothing.
        if (hasRadios) save = tb::GetDialogItemValue(d, kSaveRadio) ? 1 : 0;
    };
    if (RunModalDialog(record, window, spec) != kOK) return false;
    options = chosen;
    saveFlag = save;
    return true;
}

void DoAutoFilterOptionsDialog(WindowInfoHeader* record, WindowRef window) {
    // The old word must be taken first, because the dialog writes its result straight into the
    // global through the reference.
    const uint32_t before = gAutoFilterFlags;
    if (DoGenericCriteriaDialog(record, window, kAutoFilterOptionsID, gAutoFilterFlags, gSaveAutoFilter) &&
        gAutoFilterFlags != before)
        SavePreferencesFile();
}

void DoDuplicateFileOptionsDialog(WindowInfoHeader* record, WindowRef window) {
    const uint32_t before = gDupFileFlags;
    // The shared dialog needs a flag to refer to, but dialog 152 has no radio pair, so this stays
    // 0 and is ignored.
    uint8_t unused = 0;
    if (DoGenericCriteriaDialog(record, window, kDuplicateOptionsID, gDupFileFlags, unused) && gDupFileFlags != before)
        SavePreferencesFile();
}

// ---------------------------------------------------------------------------
// The automatic filter

void PurifyDate(uint32_t& seconds) { seconds -= seconds % 86400; }

namespace {

// Sets the value and its decimal text together so they agree, and leaves the operator as the
// caller set it. Widening to 64 bits keeps values above 2147483647 from turning negative in the
// text.
void SetNumber(SearchParm& p, int16_t criterion, uint32_t value) {
    p.criterion = criterion;
    p.value = value;
    UNumToString(int64_t(value), p.text);
}

// Stores a counted string; the source needs no terminator. `value` is not touched, so a caller
// that needs one sets it separately.
void SetMacRomanText(SearchParm& p, int16_t criterion, const unsigned char* text, size_t length) {
    p.criterion = criterion;
    p.op = kTextIs;
    // The length must fit the single length byte, and the clamp has to come before the copy that
    // uses it.
    length = std::min<size_t>(length, 255);
    p.text[0] = uint8_t(length);
    std::memcpy(p.text + 1, text, length);
}

// Keeps the code both as a number and as four characters, high byte first: 0x54455854 gives the
// text "TEXT".
void SetCode(SearchParm& p, int16_t criterion, OSType code) {
    p.criterion = criterion;
    p.value = code;
    const unsigned char chars[4] = {uint8_t(code >> 24), uint8_t(code >> 16), uint8_t(code >> 8), uint8_t(code)};
    SetMacRomanText(p, criterion, chars, 4);
    // This must follow the text helper, which has just set the operator to kTextIs.
    p.op = kMatchIs;
}

// An extension text of at most 250 characters; false when the item has none.
bool ExtText(CatalogWindowInfo* cInfo, const DataPtr& ref, const FileDirInfo& record, int16_t id, tb::Str255 text) {
    // The same variable passes the limit in and is then read as the length found. It is clamped to
    // 250 again below, so the length byte can't count past the requested bytes.
    int16_t length = 250;
    if (!GetExtData(ref, record, text + 1, id, length, cInfo->extScratchRefNum) || length <= 0) return false;
    text[0] = uint8_t(std::min<int16_t>(length, 250));
    return true;
}

}  // namespace

// Dispatches on the option and relies on the record arriving cleared: a case that breaks early
// leaves `criterion` at 0, which tells AutoFilterMaker to drop the record. Cases that set no
// operator keep the default of 1.
void AutoMakeParm(CatalogWindowInfo* cInfo, ParmHandle parm, const DataPtr& ref, const FileDirInfo& record,
                  int16_t option) {
    SearchParm& p = Parm(parm);
    p.op = 1;
    const bool container = (record.flags & kFDContainer) != 0;
    const bool disk = IsVolumeRootItem(record);
    const bool folder = IsPlainFolderItem(record);
    // An archive is what remains of the containers once volume roots and plain folders are taken
    // out.
    const bool archive = container && !disk && !folder;
    switch (option) {
    case kOptionName:
        p.criterion = kCritName;
        p.op = kTextIs;
        SetSearchParmText(p, GetItemNameUTF8(cInfo, ref, record));
        break;
    case kOptionSize: {
        uint64_t bytes = record.size;
        // A disk is described by its used space: size 1000 with 300 free gives 700. If free space
        // reaches or exceeds the size the result is 0, since the unsigned subtraction would wrap.
        if (disk) bytes = record.size >= ref.volume->freeBytes ? record.size - ref.volume->freeBytes : 0;
        SetNumber(p, kCritSize, SizeInKB(bytes));
        break;
    }
    case kOptionKind: {
        tb::Str255 kind = {};
        GetKindString(cInfo, ref, record, kind);
        SetMacRomanText(p, kCritKind, kind + 1, kind[0]);
        break;
    }
    case kOptionLabel: {
        const uint32_t label = (record.flags & kFDLabelMask) >> 7;
        p.criterion = kCritLabel;
        // No label becomes 1; other labels run in reverse, so label 1 becomes 9 and label 2
        // becomes 8.
        p.value = label == 0 ? 1 : 10 - label;
        break;
    }
    case kOptionCreated:
    case kOptionModified:
        p.criterion = option == kOptionCreated ? kCritCreated : kCritModified;
        p.value = option == kOptionCreated ? record.created : record.modified;
        // Drops the time of day, so 90000 becomes 86400.
        PurifyDate(p.value);
        break;
    // The stored depth counts from 0 and the criterion from 1.
    case kOptionDepth: SetNumber(p, kCritDepth, uint32_t(record.depth) + 1); break;
    case kOptionType:
    case kOptionCreator: {
        if (disk || folder) break;
        const bool creator = option == kOptionCreator;
        // Archives take their codes from the archive type, other items from the record itself.
        const OSType code = archive ? (creator ? GetArchiveCreator(int16_t(record.archiveType))
                                               : GetArchiveType(int16_t(record.archiveType)))
                                    : (creator ? record.fileCreator : record.fileType);
        // A zero code counts as no code and leaves the record unused.
        if (code != 0) SetCode(p, creator ? kCritCreator : kCritType, code);
        break;
    }
    case kOptionLocked:
        p.criterion = kCritAttribute;
        // The value names the attribute and the operator carries its state, so an unlocked item
        // still yields a criterion: "is not" locked.
        p.op = (record.flags & kFDLocked) ? kMatchIs : kMatchIsNot;
        p.value = kAttrLocked;
        break;
    case kOptionVisible:
        if (disk) break;
        p.criterion = kCritAttribute;
        p.op = (record.flags & kFDInvisible) ? kMatchIs : kMatchIsNot;
        p.value = kAttrInvisible;
        break;
    case kOptionClass:
        p.criterion = kCritAttribute;
        p.op = kMatchIs;
        // The container test comes first, so the alias flag is looked at only for items that are
        // not containers.
        if (container) p.value = disk ? kAttrDisk : (folder ? kAttrFolder : kAttrArchive);
        else p.value = (record.flags & kFDAlias) ? kAttrAlias : kAttrFile;
        break;
    case kOptionItemsInFolder:
        if (container) SetNumber(p, kCritItemsInFolder, record.childCount);
        break;
    case kOptionAllItemsBelow:
        if (container) SetNumber(p, kCritAllItemsBelow, record.descendantCount);
        break;
    case kOptionScanDate:
    case kOptionLabelDate:
        if (!disk) break;
        p.criterion = option == kOptionScanDate ? kCritScanDate : kCritLabelDate;
        p.value = option == kOptionScanDate ? ref.volume->scanDate : ref.volume->labelDate;
        PurifyDate(p.value);
        break;
    case kOptionFreeSpace:
        if (disk) SetNumber(p, kCritFreeSpace, SizeInKB(ref.volume->freeBytes));
        break;
    case kOptionItemNote:
    case kOptionComment: {
        tb::Str255 text;
        const bool note = option == kOptionItemNote;
        // `text` is uninitialized until ExtText succeeds, so it is read only in that case.
        if (ExtText(cInfo, ref, record, note ? cInfo->noteExtID : cInfo->commentExtID, text))
            SetMacRomanText(p, note ? kCritItemNote : kCritComment, text + 1, text[0]);
        break;
    }
    case kOptionVersion: {
        if (disk || folder) break;
        uint8_t word[4];
        int16_t length = sizeof word;
        // The length is checked only after a successful read; fewer than four bytes can't form a
        // version word, so the option is skipped.
        if (!GetExtData(ref, record, word, cInfo->versionExtID, length, cInfo->extScratchRefNum) ||
            length < int16_t(sizeof word))
            break;
        tb::Str255 text = {};
        // Stored big-endian whatever the host.
        UVersionNumberToString(text, uint32_t(word[0]) << 24 | uint32_t(word[1]) << 16 | uint32_t(word[2]) << 8 |
                                         word[3]);
        if (text[0] > 0) SetMacRomanText(p, kCritVersion, text + 1, text[0]);
        break;
    }
    default: break;
    }
}

ParmHandle AutoFilterMaker(CatalogWindowInfo* cInfo, const DataPtr& ref, const FileDirInfo& record,
                           uint32_t options) {
    ParmHandle chain = nullptr;
    // Going from the high bit down while appending at the end gives option order: bit 31 is option
    // 5, bit 12 is option 24. Lower bits give numbers that match no case and are dropped below.
    for (int bit = 31; bit >= 8; --bit) {
        if (!(options & (1u << bit))) continue;
        ParmHandle parm = NewSearchParm();
        if (!parm) {
            // Half a description would find other items than this one.
            DisposeFilter(chain);
            return nullptr;
        }
        AutoMakeParm(cInfo, parm, ref, record, int16_t(36 - bit));
        // The check comes before linking, while the record has no siblings, so disposing of it
        // can't free any of the chain.
        if (Parm(parm).criterion == 0) {
            DisposeFilter(parm);
            continue;
        }
        AddParmToList(chain, parm);
    }
    return chain;
}
