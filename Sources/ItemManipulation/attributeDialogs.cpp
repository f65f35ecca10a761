// The attribute dialogs. OK first checks what the user typed (an empty
// name, a serial number of other than digits or one another disk holds),
// then changes the real item step by step; a step that fails ends the run,
// the catalog record takes the steps that succeeded, and only then is the
// failure reported, so that the catalog never names an item the disk no
// longer has.
#include "Sources/ItemManipulation/attributeDialogs.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "Sources/Dialogs/dialogs.h"
#include "Sources/Dialogs/dialogs_frame.h"
#include "Sources/Drawing/drawData.h"
#include "Sources/Drawing/sorting.h"
#include "Sources/Interface/selection.h"
#include "Sources/ItemManipulation/dateTimeDialog.h"
#include "Sources/ItemManipulation/itemAttributes.h"
#include "Sources/Labels/labelDialogs.h"
#include "Sources/MoreInterface/utilization_hierarchy.h"
#include "Sources/Palvek/utilities.h"
#include "Sources/Palvek/utilities_draw.h"
#include "Sources/SearchDialogs/searchDialogs.h"
#include "Toolbox/Drawing.h"
#include "Toolbox/Icons.h"
#include "Toolbox/Text.h"

// Runs the three modal attribute dialogs on a single catalog entry, which they share through the
// ad globals. ADDoAttributeDialog picks the dialog for the one selected entry; files and folders
// share DoEntryDialog, steered by an EntryItems table, and disks have their own setup and
// VolumeOK. OpenState copies the caller's record into adEntry, the popups and code fields edit
// that copy while the dialog is up, and the draw procs paint from it. OK compares adEntry and the
// dialog items with the caller's record and passes each difference through an OKRun, whose Finish
// stores the record and redraws. OpenState must run before any setup or drawing, and CloseState
// ends the session.
CatalogWindowInfo* adCInfo = nullptr;
DataPtr adEntrySpec;
FileDirInfo adOriginalEntry{};
// The working copy. The caller's record stays as it was until OK, so a cancelled dialog leaves it
// alone and the OK steps can find what changed by comparing the two.
FileDirInfo adEntry{};

namespace {

// Items all three dialogs share.
enum : int16_t {
    kOK = 1,
    kCancel = 2,
    kCrDate = 5,
    kCrPopup = 6,
    kMdDate = 8,
    kMdPopup = 9,
    kDateBox = 10,
    kIcon = 11,
};
// The file and folder dialogs.
enum : int16_t { kName = 12, kSize = 13, kLabel = 15 };
enum : int16_t { kFAType = 17, kFACreator = 19, kFATypeBox = 20 };
// The disk dialog.
enum : int16_t {
    kVARealName = 13,
    kVAUserName = 15,
    kVASerial = 17,
    kVAUsed = 18,
    kVAFree = 19,
    kVALabel = 21,
    kVADiskType = 23,
    kVAComment = 25,
};
// Date popup entries.
enum : int16_t { kDateOther = 3, kDateNow = 4, kDateDialog = 5 };

enum : int16_t {
    // The numbers up to kAlertLabel report a failed setter and get its error code as their text;
    // the two clash alerts get names or numbers the user typed instead.
    kAlertRename = 24,
    kAlertCreated = 25,
    kAlertModified = 26,
    kAlertType = 27,
    kAlertCreator = 28,
    kAlertComment = 29,
    kAlertLock = 30,
    kAlertVisible = 31,
    kAlertLabel = 32,
    kAlertNameClash = 56,
    kAlertSerialClash = 57,
};

constexpr int16_t kMaxNameChars = 255;
constexpr int16_t kMaxCodeChars = 4;
// Eight decimal digits make at most 99,999,999, which fits the uint32_t serial.
constexpr int16_t kMaxSerialChars = 8;
constexpr int16_t kMaxCommentChars = 199;
// Larger than kMaxCommentChars, so a comment typed here, one MacRoman byte per character, is read
// back whole.
constexpr int16_t kMaxCommentBytesRead = 250;

// The items where the file and folder dialogs differ.
struct EntryItems {
    int16_t number;
    int16_t comment, locked, invisible, hidden;
    bool typeAndCreator;
};
// The numbers after the dialog are the comment, locked, invisible and hidden items in that order,
// so the comment is item 22 for files and 17 for folders.
constexpr EntryItems kFileItems{kADFileDialog, 22, 23, 24, 25, true};
constexpr EntryItems kFolderItems{kADFolderDialog, 17, 18, 19, 20, false};

// Folds both strings whole and compares the results. Callers use it to decide whether a name or
// comment changed, so a difference in case alone counts as no change.
bool SameIgnoringCase(const std::string& a, const std::string& b) {
    std::string fa, fb;
    tb::CaseFoldUTF8(a, fa);
    tb::CaseFoldUTF8(b, fb);
    return fa == fb;
}

std::string StoredComment(CatalogWindowInfo* info, const DataPtr& spec, const FileDirInfo& record) {
    char bytes[kMaxCommentBytesRead];
    // Goes in as the room in the buffer and comes back as the datum's length, which may be
    // greater. A datum of 300 bytes gives 250 after the minimum below; a failed read or an empty
    // datum gives an empty string.
    int16_t length = int16_t(sizeof bytes);
    if (!GetExtData(spec, record, bytes, info->commentExtID, length, info->extScratchRefNum) || length <= 0) return "";
    // A longer datum shows its first bytes, the ones read.
    const size_t read = std::min(size_t(length), sizeof bytes);
    return tb::MacRomanToUTF8(reinterpret_cast<const uint8_t*>(bytes), read);
}

std::string RealVolumeName(CatalogWindowInfo* info, const DataPtr& spec, const FileDirInfo& record) {
    std::string utf8;
    // The Unicode name wins when the catalog has one; the Pascal string is the fallback. Whoever
    // changes the real name must therefore update both, as VolumeOK does.
    if (GetUnicodeName(info, spec, record, utf8)) return utf8;
    tb::Str255 name;
    name[0] = 0;
    GetRealVolumeName(info, spec, record, name);
    return tb::PStrToUTF8(name);
}

std::string UserVolumeName(CatalogWindowInfo* info, const DataPtr& spec, const FileDirInfo& record) {
    tb::Str255 name;
    // A zero length byte makes the result an empty string if the call below writes no name.
    name[0] = 0;
    GetUserVolumeName(info, spec, record, name);
    return tb::PStrToUTF8(name);
}

// Turns the colour bits of the flags into a label popup item. The popup lists colours in reverse
// from item 3 on: colour 7 is item 3, colour 1 is item 9, and no colour is item 1. CommonSteps
// does the reverse.
int16_t LabelItemOf(const FileDirInfo& record) {
    const int16_t colour = int16_t((record.flags & kFDLabelMask) >> 7);
    return colour == 0 ? 1 : int16_t(10 - colour);
}

// A static text item's own words followed by a value.
void AppendToItemText(tb::DialogRef d, int16_t item, const std::string& value) {
    // Adds to whatever the item holds now, so it must run once per item and dialog; a second call
    // would append a second value.
    tb::SetDialogItemText(d, item, tb::GetDialogItemText(d, item) + value);
}

std::string SizeText(uint64_t bytes) {
    tb::Str255 text;
    SizeToString(text, bytes, false);
    return tb::PStrToUTF8(text);
}

void ShowDatePopup(tb::DialogRef d, int16_t popup, uint32_t date) {
    const bool creation = popup == kCrPopup;
    // The order must match the date popup constants: item 1 is the date in force, 2 the separator,
    // 3 the other date, 4 now and 5 the date dialog.
    tb::SetDialogPopupItems(d, popup,
                            {UCarbonDateAsMediumString(date, true, true), "-",
                             DLocalizedText(creation ? "attribute date string same as modified"
                                                     : "attribute date string same as created"),
                             DLocalizedText("attribute date string now"),
                             DLocalizedText("attribute date string other")});
    // Goes back to item 1, so that after a choice the popup shows the resulting date and not the
    // command that set it.
    tb::SetDialogItemValue(d, popup, 1);
}

void ProcessDateMenu(CatalogWindowInfo* info, WindowRef window, tb::DialogRef d, int16_t popup, bool creation) {
    // The record is packed: its dates are copied, never referred to.
    const uint32_t before = creation ? adEntry.created : adEntry.modified;
    // The "same as" entry takes the other date from adEntry, so it follows a change made to that
    // date earlier in the same dialog.
    const uint32_t other = creation ? adEntry.modified : adEntry.created;
    uint32_t date = before;
    switch (tb::GetDialogItemValue(d, popup)) {
        case kDateOther: date = other; break;
        case kDateNow: date = UGetDateTime(); break;
        case kDateDialog: date = ADDoDateDialog(HeaderOf(info), window, date); break;
        default: break;
    }
    if (creation) adEntry.created = date;
    else adEntry.modified = date;
    // Needed even when the date is unchanged, because the popup still stands on the command just
    // chosen.
    ShowDatePopup(d, popup, date);
    if (date != before) tb::InvalDialogItem(d, creation ? kCrDate : kMdDate);
}

// The four characters of a type or creator field as a code, padded with
// spaces; the field shows the padding when it was shorter.
uint32_t FieldCode(tb::DialogRef d, int16_t item) {
    // A Pascal string: one length byte and room for four characters.
    unsigned char chars[kMaxCodeChars + 1];
    tb::UTF8ToPStr(tb::GetDialogItemText(d, item), chars, sizeof chars);
    // The loop raises the length byte and writes a space at the new end: "ABC" has length 3, so
    // chars[4] becomes a space and the length 4. An empty field becomes four spaces.
    if (chars[0] < kMaxCodeChars) {
        while (chars[0] < kMaxCodeChars) chars[++chars[0]] = ' ';
        tb::SetDialogItemText(d, item, tb::PStrToUTF8(chars));
    }
    // The first character goes into the highest byte, so "TEXT" gives 0x54455854.
    return (uint32_t(chars[1]) << 24) | (uint32_t(chars[2]) << 16) | (uint32_t(chars[3]) << 8) | chars[4];
}

// Counts characters and not bytes, since the field holds UTF-8 and an accented letter takes more
// than one byte there but one place in a code.
size_t FieldChars(tb::DialogRef d, int16_t item) { return tb::UTF8CharCount(tb::GetDialogItemText(d, item)); }

// What FieldCode returns for an empty field. CodeText shows a code of 0 as an empty field too, so
// CodeStep has to treat the two as equal.
constexpr uint32_t kBlankCode = 0x20202020;  // four spaces

// A code as its field shows it; no code at all is an empty field.
std::string CodeText(uint32_t code) {
    if (code == 0) return "";
    // The reverse of FieldCode: the highest byte is the first character, read as MacRoman.
    const uint8_t chars[4] = {uint8_t(code >> 24), uint8_t(code >> 16), uint8_t(code >> 8), uint8_t(code)};
    return tb::MacRomanToUTF8(chars, 4);
}

// The fields and boxes every dialog fills the same way.
void SetUpCommon(tb::DialogRef d, int16_t labelPopup, int16_t comment) {
    // The draw procs read adEntry again each time they paint, so a handler that changes a date or
    // code has to invalidate the item to make the change visible.
    tb::SetDialogUserItemProc(d, kCrDate, ADDateProc, nullptr);
    tb::SetDialogUserItemProc(d, kMdDate, ADDateProc, nullptr);
    tb::SetDialogUserItemProc(d, kIcon, ADIconProc, nullptr);
    // The reference value is an untyped pointer, hence the cast; ADFrameProc takes it back as a
    // const string key and does not write to it.
    tb::SetDialogUserItemProc(d, kDateBox, ADFrameProc, const_cast<char*>("dialog group string sFADateBorder"));
    ShowDatePopup(d, kCrPopup, adEntry.created);
    ShowDatePopup(d, kMdPopup, adEntry.modified);
    SetupLabelsMenu(d, labelPopup);
    tb::SetDialogItemValue(d, labelPopup, LabelItemOf(adEntry));
    tb::SetDialogItemText(d, comment, StoredComment(adCInfo, adEntrySpec, adEntry));
}

void OpenState(CatalogWindowInfo* info, const DataPtr& spec, const FileDirInfo& record) {
    adCInfo = info;
    adEntrySpec = spec;
    adOriginalEntry = record;
    adEntry = record;
}

// A null adCInfo also tells ADIconProc that there is no entry to draw.
void CloseState() { adCInfo = nullptr; }

// One run of OK: what has changed, and the failure to report once the
// record holds the changes that were made.
struct OKRun {
    CatalogWindowInfo* info;
    WindowRef window;
    DataPtr spec;
    // The caller's own record. Steps write a value here after its setter has succeeded, so at any
    // moment it holds what was really done.
    FileDirInfo& record;
    bool changed = false;
    bool resort = false;
    // Kept apart from alert: a setter answering kSetterNothingDone ends the run, yet leaves alert
    // at 0 and so shows nothing here.
    bool failed = false;
    int16_t alert = 0;
    int16_t error = 0;

    // True when the setter succeeded; else the run ends, with an alert
    // unless the setter has nothing more to report.
    bool Took(int16_t result, int16_t alertNumber) {
        if (result == tb::noErr) return true;
        failed = true;
        if (result != kSetterNothingDone) {
            alert = alertNumber;
            error = result;
        }
        return false;
    }
    // A new order is needed when the file list is sorted by the attribute just changed and the
    // entry is in that list; otherwise its place stays the same.
    void SortsBy(int16_t method) {
        if (int16_t(info->fileSortMethod) == method && (record.flags & kFDListed)) resort = true;
    }

    void Finish(bool files) {
        // Also runs after a failure, because earlier steps may have succeeded: with a new name
        // taken and a date refused, the new name is still stored and drawn before the alert
        // appears.
        if (changed) {
            UpdateCustomBits(info, spec, record);
            PutFileData(spec, record, info->scratchRefNum);
            // Disks pass files as false and skip this; their order is handled by the volume sort
            // in the next line.
            if (files && resort) ForceContainerResort(info, spec, record);
            SetSortingMethod(info, -1, int16_t(info->volumeSortMethod), true);
            CMarkWindowAsNeedingReorderSelections(info);
            CMarkWindowContentAsDirty(info);
            if (window) CDrawWindow(window);
            USetFileSavedState(info, window, false);
        }
        if (alert)
            DStandardAlertUTF8(kAlertCaution, alert, {std::to_string(error), "", "", ""}, kAlertDefault1, nullptr);
    }
};

// The label, the dates and the comment, as every dialog changes them.
void CommonSteps(OKRun& run, tb::DialogRef d, int16_t labelPopup, int16_t comment, bool files) {
    const int16_t labelItem = tb::GetDialogItemValue(d, labelPopup);
    // The popup item turned back into the colour kept in the flags: item 3 gives 7, item 9 gives
    // 1, and items up to 1 give 0.
    const int16_t colour = labelItem <= 1 ? 0 : int16_t(10 - labelItem);
    if (colour != int16_t((run.record.flags & kFDLabelMask) >> 7)) {
        // The setter wants the label's place in the list and not its colour: item 3 is index 1
        // with colour 7, item 9 is index 7 with colour 1, and no label is 0 for both.
        const int16_t labelIndex = labelItem <= 1 ? 0 : int16_t(labelItem - 2);
        if (!run.Took(DoSetItemLabelIndex(run.info, run.window, run.spec, run.record, labelIndex, true), kAlertLabel))
            return;
        // The old colour bits are cleared first, since or-ing alone would mix the old and new
        // colours.
        run.record.flags = uint16_t((run.record.flags & ~kFDLabelMask) | (uint16_t(colour) << 7));
        run.changed = true;
    }
    // The date popups have changed adEntry alone, so a difference from the caller's record means
    // the user picked another date.
    if (adEntry.created != run.record.created) {
        if (!run.Took(DoSetItemCrDate(run.info, run.window, run.spec, run.record, adEntry.created, true),
                      kAlertCreated))
            return;
        run.record.created = adEntry.created;
        run.changed = true;
        if (files) run.SortsBy(kFileSortCreated);
    }
    if (adEntry.modified != run.record.modified) {
        if (!run.Took(DoSetItemMdDate(run.info, run.window, run.spec, run.record, adEntry.modified, true),
                      kAlertModified))
            return;
        run.record.modified = adEntry.modified;
        run.changed = true;
        if (files) run.SortsBy(kFileSortModified);
    }
    std::string text = tb::GetDialogItemText(d, comment);
    // A comment left as it was shown is no change, however long it is.
    if (!SameIgnoringCase(text, StoredComment(run.info, run.spec, run.record))) {
        // Cuts at a character boundary: UTF8PrefixBytes turns the limit of 199 characters into a
        // byte count, so no multibyte character is split.
        if (tb::UTF8CharCount(text) > size_t(kMaxCommentChars))
            text.resize(tb::UTF8PrefixBytes(text, kMaxCommentChars));
        if (!run.Took(DoSetItemComment(run.info, run.window, run.spec, run.record, text, true), kAlertComment))
            return;
        // The catalog keeps comments in its own character set.
        tb::Str255 stored;
        tb::UTF8ToPStr(text, stored, sizeof stored);
        // The text starts after the length byte, and that byte is the length to store. The real
        // item has been given the UTF-8 text, while the catalog gets this converted form.
        PutExtData(run.info, run.spec, run.record, stored + 1, run.info->commentExtID, stored[0]);
        run.changed = true;
    }
}

// False has two meanings. With keepOpen set, the dialog stays for the user to correct the name;
// without it, the rename failed and the run is over. It must stay the first step, because EntryOK
// leaves without calling Finish when keepOpen is set.
bool NameStep(OKRun& run, tb::DialogRef d, bool& keepOpen) {
    const std::string name = tb::GetDialogItemText(d, kName);
    if (name.empty()) {
        LHandleInvalidEntry(d, kName);
        keepOpen = true;
        return false;
    }
    const std::string current = GetItemNameUTF8(run.info, run.spec, run.record);
    if (SameIgnoringCase(name, current)) return true;
    tb::Str31 outName;
    uint8_t clash = 0;
    const int16_t result = DoSetItemName(run.info, run.window, run.spec, run.record, name, outName, clash, true);
    // Looked at before the result, so a name already in use is not treated as a failed run: the
    // old name is put back and selected, and the dialog stays open.
    if (clash) {
        DStandardAlertUTF8(kAlertStop, kAlertNameClash, {name, "", "", ""}, kAlertDefault1, nullptr);
        tb::SetDialogItemText(d, kName, current);
        tb::SelectDialogItemText(d, kName, 0, -1);
        keepOpen = true;
        return false;
    }
    if (!run.Took(result, kAlertRename)) return false;
    // The name is stored by its own call, apart from the record that Finish writes.
    SetCatalogItemName(run.info, run.spec, run.record, name);
    run.changed = true;
    run.SortsBy(kFileSortName);
    return true;
}

bool CodeStep(OKRun& run, tb::DialogRef d, bool creator) {
    const uint32_t code = FieldCode(d, creator ? kFACreator : kFAType);
    // Compared with the caller's record and not adEntry, which ADFAProcessTypeCreator has already
    // set to the typed codes.
    const uint32_t stored = creator ? run.record.fileCreator : run.record.fileType;
    // A field left empty over no code at all is no change.
    if (code == stored || (code == kBlankCode && stored == 0)) return true;
    const tb::OSType changed = code;
    // Passes one code and a null pointer for the other, so type and creator are separate steps,
    // each with its own alert.
    if (!run.Took(DoSetItemTypeAndCreator(run.info, run.window, run.spec, run.record, creator ? nullptr : &changed,
                                          creator ? &changed : nullptr, true),
                  creator ? kAlertCreator : kAlertType))
        return false;
    if (creator) run.record.fileCreator = code;
    else run.record.fileType = code;
    run.changed = true;
    run.SortsBy(creator ? kFileSortCreator : kFileSortType);
    return true;
}

// OK of the file and folder dialogs; false keeps the dialog open.
bool EntryOK(CatalogWindowInfo* info, WindowRef window, tb::DialogRef d, const EntryItems& items,
             FileDirInfo& record) {
    OKRun run{info, window, adEntrySpec, record};
    bool keepOpen = false;
    // The steps sit in a lambda so that a return ends them but not the function: Finish below must
    // still store what succeeded.
    const bool ran = [&] {
        if (!NameStep(run, d, keepOpen)) return false;
        if (items.typeAndCreator && (!CodeStep(run, d, false) || !CodeStep(run, d, true))) return false;
        CommonSteps(run, d, kLabel, items.comment, true);
        // CommonSteps returns nothing, so a failure inside it shows up here alone.
        if (run.failed) return false;
        const bool locked = tb::GetDialogItemValue(d, items.locked) != 0;
        if (locked != ((record.flags & kFDLocked) != 0)) {
            if (!run.Took(DoSetItemLock(info, window, run.spec, record, locked, true), kAlertLock)) return false;
            record.flags = locked ? uint16_t(record.flags | kFDLocked) : uint16_t(record.flags & ~kFDLocked);
            run.changed = true;
        }
        const bool invisible = tb::GetDialogItemValue(d, items.invisible) != 0;
        if (invisible != ((record.flags & kFDInvisible) != 0)) {
            if (!run.Took(DoSetItemVisible(info, window, run.spec, record, invisible, true), kAlertVisible))
                return false;
            record.flags = invisible ? uint16_t(record.flags | kFDInvisible) : uint16_t(record.flags & ~kFDInvisible);
            run.changed = true;
        }
        return true;
    }();
    // Leaving without Finish loses nothing, as NameStep is the one step that sets keepOpen and it
    // does so before any change is made.
    if (keepOpen) return false;
    // Hidden is the catalog's alone: the caller shows or hides the entry.
    if (ran) {
        // Taken over when all the steps ran, and without setting changed: ADDoAttributeDialog
        // compares this bit with its earlier value and acts on the difference.
        const bool hidden = tb::GetDialogItemValue(d, items.hidden) != 0;
        record.flags = hidden ? uint16_t(record.flags | kFDHidden) : uint16_t(record.flags & ~kFDHidden);
    }
    run.Finish(true);
    // True also after a failed step. The dialog closes, and the failure has been reported by
    // Finish.
    return true;
}

bool DoEntryDialog(CatalogWindowInfo* info, WindowRef window, const DataPtr& spec, FileDirInfo& record,
                   const EntryItems& items) {
    OpenState(info, spec, record);
    ModalSpec modal;
    modal.number = items.number;
    modal.editFocused = true;
    modal.maxCharsOf = [items](int16_t field) {
        if (field == kName) return kMaxNameChars;
        if (field == items.comment) return kMaxCommentChars;
        if (items.typeAndCreator && (field == kFAType || field == kFACreator)) return kMaxCodeChars;
        return int16_t(0);
    };
    // In the comment field Return is not the default button, unlike in the other fields.
    modal.returnIsDefaultIn = [items](int16_t field) { return field != items.comment; };
    modal.setUp = [info, spec, items](tb::DialogRef d) {
        SetUpCommon(d, kLabel, items.comment);
        tb::SetDialogItemText(d, kName, GetItemNameUTF8(info, spec, adEntry));
        AppendToItemText(d, kSize, SizeText(adEntry.size));
        if (items.typeAndCreator) {
            tb::SetDialogUserItemProc(d, kFATypeBox, ADFrameProc,
                                      const_cast<char*>("dialog group string sFATypeCreatorBorder"));
            tb::SetDialogItemText(d, kFAType, CodeText(adEntry.fileType));
            tb::SetDialogItemText(d, kFACreator, CodeText(adEntry.fileCreator));
        }
        tb::SetDialogItemValue(d, items.locked, (adEntry.flags & kFDLocked) != 0);
        tb::SetDialogItemValue(d, items.invisible, (adEntry.flags & kFDInvisible) != 0);
        tb::SetDialogItemValue(d, items.hidden, (adEntry.flags & kFDHidden) != 0);
        tb::SelectDialogItemText(d, kName, 0, -1);
    };
    // A type or creator field is processed as soon as it holds four characters, which updates the
    // icon while the user is still in the field.
    modal.hit = [info, window, items](tb::DialogRef d, int16_t item) {
        if (item == items.locked || item == items.invisible || item == items.hidden) DToggleItem(d, item);
        else if (item == kCrPopup) ADProcessCrDateMenu(info, window, d, item);
        else if (item == kMdPopup) ADProcessMdDateMenu(info, window, d, item);
        else if (items.typeAndCreator && (item == kFAType || item == kFACreator) &&
                 FieldChars(d, item) == size_t(kMaxCodeChars))
            ADFAProcessTypeCreator(d);
    };
    if (items.typeAndCreator)
        modal.focusLeft = [](tb::DialogRef d, int16_t field) {
            if ((field == kFAType || field == kFACreator) && FieldChars(d, field) != size_t(kMaxCodeChars))
                ADFAProcessTypeCreator(d);
        };
    // Holds the caller's record by reference, which works because RunModalDialog returns before
    // this function does.
    modal.acceptOK = [info, window, items, &record](tb::DialogRef d) {
        // Pads both fields and brings adEntry in line with them, whichever field the user was in
        // when choosing OK.
        if (items.typeAndCreator) ADFAProcessTypeCreator(d);
        return EntryOK(info, window, d, items, record);
    };
    const bool ok = RunModalDialog(HeaderOf(info), window, modal) == kOK;
    CloseState();
    return ok;
}

// ---- The disk dialog ----

// The serial number typed, checked against the other disks of the catalog;
// false keeps the dialog open.
bool CheckSerial(CatalogWindowInfo* info, tb::DialogRef d, const DataPtr& spec, uint32_t& serial,
                 VolumeHandle& giveUp) {
    std::string typed = tb::GetDialogItemText(d, kVASerial);
    // The check and the conversion work on this copy, so the alert below can show the number
    // exactly as typed.
    std::string text = typed;
    if (!LCheckForValidInt(text)) {
        LHandleInvalidEntry(d, kVASerial);
        return false;
    }
    serial = uint32_t(std::strtoul(text.c_str(), nullptr, 10));
    giveUp = nullptr;
    // A serial left alone is accepted before the search, even if another disk has the same one.
    if (serial == spec.volume->serial) return true;
    for (VolumeHandle v = info->volumeListHead; v; v = v->nextVolume) {
        if (v == spec.volume || v->serial != serial) continue;
        FileDirInfo root;
        const DataPtr rootSpec{v, kRootOffset};
        GetFileData(rootSpec, root, info->scratchRefNum);
        int16_t button = 0;
        DStandardAlertUTF8(kAlertNote, kAlertSerialClash, {GetItemNameUTF8(info, rootSpec, root), typed, "", ""},
                           kAlertDefault1Cancel2, &button);
        // Button 1 takes the number from the other disk, any other answer goes back to the field.
        // With 15 typed for this disk and held by another, giveUp becomes that other disk; its
        // serial changes later, in VolumeOK.
        if (button != 1) {
            tb::SelectDialogItemText(d, kVASerial, 0, -1);
            return false;
        }
        giveUp = v;
        return true;
    }
    return true;
}

bool VolumeOK(CatalogWindowInfo* info, WindowRef window, tb::DialogRef d, FileDirInfo& record) {
    const DataPtr spec = adEntrySpec;
    // Everything typed is checked before the disk changes at all.
    const std::string realName = tb::GetDialogItemText(d, kVARealName);
    if (realName.empty()) {
        LHandleInvalidEntry(d, kVARealName);
        return false;
    }
    uint32_t serial = 0;
    VolumeHandle giveUp = nullptr;
    if (!CheckSerial(info, d, spec, serial, giveUp)) return false;

    OKRun run{info, window, spec, record};
    const std::string currentReal = RealVolumeName(info, spec, record);
    if (!SameIgnoringCase(realName, currentReal)) {
        tb::Str31 outName;
        uint8_t clash = 0;
        const int16_t result = DoSetItemName(info, window, spec, record, realName, outName, clash, true);
        // The rename is the first change to the disk or catalog, so the dialog can stay open here
        // without anything to store.
        if (clash) {
            DStandardAlertUTF8(kAlertStop, kAlertNameClash, {realName, "", "", ""}, kAlertDefault1, nullptr);
            tb::SetDialogItemText(d, kVARealName, currentReal);
            tb::SelectDialogItemText(d, kVARealName, 0, -1);
            return false;
        }
        if (!run.Took(result, kAlertRename)) {
            // The failed rename skips the remaining steps; Finish shows the alert, and true closes
            // the dialog.
            run.Finish(false);
            return true;
        }
        tb::Str255 full;
        std::string unicode;
        // Makes both forms of the name. Storing just the Pascal form would leave the old Unicode
        // name in place, and RealVolumeName would go on returning it.
        tb::UTF8ToCatalogNames(realName, full, unicode);
        SetRealVolumeName(info, spec, record, full);
        SetUnicodeName(info, spec, record, unicode);
        run.changed = true;
    }
    // The disk type is kept in the catalog alone, so there is no setter that could fail.
    if (adEntry.diskType != record.diskType) {
        record.diskType = adEntry.diskType;
        run.changed = true;
    }
    std::string userName = tb::GetDialogItemText(d, kVAUserName);
    // A user name that equals the real name is stored as empty. With the real name "Backup",
    // typing "backup" here clears the user name.
    if (SameIgnoringCase(userName, realName)) userName.clear();
    if (userName != UserVolumeName(info, spec, record)) {
        tb::Str255 name;
        tb::UTF8ToPStr(userName, name, sizeof name);
        SetUserVolumeName(info, spec, record, name);
        run.changed = true;
    }
    if (serial != spec.volume->serial) {
        // This disk takes the typed number before the other one is given its new one, so the
        // number is already in its final place when the next free serial is requested.
        spec.volume->serial = serial;
        if (giveUp) giveUp->serial = GetNextSerialNumber(info);
        run.changed = true;
    }
    // No check for failure is needed afterwards: Finish stores the changes and shows any alert in
    // either case.
    CommonSteps(run, d, kVALabel, kVAComment, false);
    run.Finish(false);
    return true;
}

}  // namespace

void ADProcessCrDateMenu(CatalogWindowInfo* info, WindowRef window, tb::DialogRef dialog, int16_t popup) {
    ProcessDateMenu(info, window, dialog, popup, true);
}

void ADProcessMdDateMenu(CatalogWindowInfo* info, WindowRef window, tb::DialogRef dialog, int16_t popup) {
    ProcessDateMenu(info, window, dialog, popup, false);
}

bool ADFAProcessTypeCreator(tb::DialogRef dialog) {
    const uint32_t type = FieldCode(dialog, kFAType);
    const uint32_t creator = FieldCode(dialog, kFACreator);
    // The result is true when neither code changed. The icon is found from adEntry, so it needs
    // redrawing just when one of them did.
    const bool same = type == adEntry.fileType && creator == adEntry.fileCreator;
    adEntry.fileType = type;
    adEntry.fileCreator = creator;
    if (!same) tb::InvalDialogItem(dialog, kIcon);
    return same;
}

void ADFrameProc(tb::DialogRef dialog, int16_t, void* context, const tb::Rect& rect, void* refCon) {
    tb::Str255 title;
    UGetLocalizedPString(static_cast<const char*>(refCon), title);
    // The top is lowered by 7 and the other sides drawn in by 1: an item at top 0, left 0, bottom
    // 50, right 100 gets the box 7, 1, 49, 99.
    const tb::Rect box{int16_t(rect.top + 7), int16_t(rect.left + 1), int16_t(rect.bottom - 1), int16_t(rect.right - 1)};
    DDrawFrameBorderWithText(static_cast<tb::CGContextRef>(context), dialog, box, title);
}

void ADIconProc(tb::DialogRef, int16_t, void* context, const tb::Rect& rect, void*) {
    if (!adCInfo) return;
    tb::IconRef icon = DDGetIcon(adCInfo, adEntrySpec, adEntry);
    if (!icon) return;
    tb::RGBColor colour;
    tb::Str255 labelName;
    // Uses the colour number straight from the flags, not the reversed popup item. The label popup
    // does not write to adEntry, so the icon keeps the label the entry had when the dialog opened.
    const bool labelled = tb::GetLabel(int16_t((adEntry.flags & kFDLabelMask) >> 7), colour, labelName);
    tb::PlotIconRefInContext(static_cast<tb::CGContextRef>(context), UCGRectOf(rect), tb::kAlignAbsoluteCenter,
                             tb::kTransformNone, labelled ? &colour : nullptr, icon);
    // The icon reference is this function's to give back after plotting; the early returns above
    // hold none.
    tb::ReleaseIconRef(icon);
}

void ADDateProc(tb::DialogRef, int16_t item, void* context, const tb::Rect& rect, void*) {
    auto c = static_cast<tb::CGContextRef>(context);
    // The background is painted first so that a changed date does not appear on top of the old
    // one.
    tb::CGContextSetFillColorWithColor(c, UCreateCGColorForRGBColor(&windowCompBkgnd));
    tb::CGContextFillRect(c, UCGRectOf(rect));
    // Serves both date items; an item other than kCrDate shows the modification date.
    const uint32_t date = item == kCrDate ? adEntry.created : adEntry.modified;
    const tb::RGBColor black{0, 0, 0};
    tb::DrawThemeTextUTF8(c, UCarbonDateAsMediumString(date, true, true), tb::kSmallSystemFont, UCGRectOf(rect), 0,
                          UCreateCGColorForRGBColor(&black));
}

bool ADDoFileAttributesDialog(CatalogWindowInfo* info, WindowRef window, const DataPtr& spec, FileDirInfo& record) {
    return DoEntryDialog(info, window, spec, record, kFileItems);
}

bool ADDoFolderAttributesDialog(CatalogWindowInfo* info, WindowRef window, const DataPtr& spec,
                                FileDirInfo& record) {
    return DoEntryDialog(info, window, spec, record, kFolderItems);
}

bool ADDoVolumeAttributesDialog(CatalogWindowInfo* info, WindowRef window, const DataPtr& spec,
                                FileDirInfo& record) {
    OpenState(info, spec, record);
    const std::vector<std::string> kinds = SDDiskTypeEntries();
    // A disk whose type was never known shows the first kind; it keeps its
    // own value unless the popup is changed.
    const int16_t kindItem = record.diskType >= 1 && record.diskType <= kinds.size() ? int16_t(record.diskType) : 1;
    ModalSpec modal;
    modal.number = kADVolumeDialog;
    modal.editFocused = true;
    modal.maxCharsOf = [](int16_t field) {
        if (field == kVARealName || field == kVAUserName) return kMaxNameChars;
        if (field == kVASerial) return kMaxSerialChars;
        if (field == kVAComment) return kMaxCommentChars;
        return int16_t(0);
    };
    modal.returnIsDefaultIn = [](int16_t field) { return field != kVAComment; };
    modal.setUp = [info, spec, kinds, kindItem](tb::DialogRef d) {
        SetUpCommon(d, kVALabel, kVAComment);
        tb::SetDialogItemText(d, kVARealName, RealVolumeName(info, spec, adEntry));
        tb::SetDialogItemText(d, kVAUserName, UserVolumeName(info, spec, adEntry));
        tb::SetDialogItemText(d, kVASerial, std::to_string(spec.volume->serial));
        const uint64_t freeBytes = spec.volume->freeBytes;
        // A disk's record holds its whole size, so used is size less free. Both are unsigned, and
        // the test keeps a free count above the size from wrapping: 100 with 120 free shows 0 and
        // not a huge number.
        AppendToItemText(d, kVAUsed, SizeText(adEntry.size > freeBytes ? adEntry.size - freeBytes : 0));
        AppendToItemText(d, kVAFree, SizeText(freeBytes));
        tb::SetDialogPopupItems(d, kVADiskType, kinds);
        tb::SetDialogItemValue(d, kVADiskType, kindItem);
        tb::SelectDialogItemText(d, kVARealName, 0, -1);
    };
    modal.hit = [info, window](tb::DialogRef d, int16_t item) {
        if (item == kCrPopup) ADProcessCrDateMenu(info, window, d, item);
        else if (item == kMdPopup) ADProcessMdDateMenu(info, window, d, item);
        else if (item == kVADiskType) {
            // Popup items count from 1 and are stored directly as the disk type. VolumeOK moves
            // the value into the record on OK.
            adEntry.diskType = uint32_t(tb::GetDialogItemValue(d, kVADiskType));
            tb::InvalDialogItem(d, kIcon);
        }
    };
    modal.acceptOK = [info, window, &record](tb::DialogRef d) { return VolumeOK(info, window, d, record); };
    const bool ok = RunModalDialog(HeaderOf(info), window, modal) == kOK;
    CloseState();
    return ok;
}

void ADDoAttributeDialog(CatalogWindowInfo* info, WindowRef window) {
    // Head and tail of the selection list being the same means exactly one entry is selected; with
    // none or several nothing happens.
    if (!info || !info->selectionHead || info->selectionHead != info->selectionTail) return;
    const DataPtr spec = info->selectionHead->spec;
    FileDirInfo record;
    GetFileData(spec, record, info->scratchRefNum);
    // Remembered now because the dialog writes the new state into this same record.
    const bool wasHidden = (record.flags & kFDHidden) != 0;
    bool ok;
    // The disk test comes first, so a disk's root gets the disk dialog even if its container flag
    // is set.
    if (IsVolumeRootItem(record)) ok = ADDoVolumeAttributesDialog(info, window, spec, record);
    else if (record.flags & kFDContainer) ok = ADDoFolderAttributesDialog(info, window, spec, record);
    else ok = ADDoFileAttributesDialog(info, window, spec, record);
    if (!ok) return;
    const bool hidden = (record.flags & kFDHidden) != 0;
    // Gets no entry to work on, only the window: the entry is the one still selected.
    if (hidden != wasHidden) DoShowHide(info, window, hidden);
    if (window) DisposeLinkedSearchWindow(window);
}
