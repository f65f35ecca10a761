// The attribute setters: the entry's real item is found again on its disk
// and changed there; entries inside archives are refused.
#include "Sources/ItemManipulation/itemAttributes.h"


#include "Sources/Dialogs/dialogs.h"
#include "Sources/Drawing/drawData.h"
#include "Sources/ItemManipulation/archiveItems.h"
#include "Sources/ItemManipulation/finderEvents.h"
#include "Sources/ItemManipulation/renameItems.h"
#include "Toolbox/Clock.h"
#include "Toolbox/Files.h"
#include "Toolbox/FinderInfo.h"
#include "Toolbox/Text.h"
#include "Toolbox/VolumeLabel.h"

namespace {

// Also acts as a selector: RefusedInsideArchive compares its `alert` argument with this value to
// decide whether the archive code reports the refusal or a plain alert does.
constexpr int16_t kAlertArchiveNotWritable = 42;
constexpr int16_t kAlertNoCommentInArchive = 37;

// No archive kind can be written on this system, so nothing inside one can
// change: the user is told once, and the caller has nothing more to report.
bool RefusedInsideArchive(CatalogWindowInfo* info, const DataPtr& spec, const FileDirInfo& entry,
                          int16_t alert = kAlertArchiveNotWritable) {
    // Starts as a copy of the entry's own position and is handed to FindParentArchive to fill. A
    // false answer there means the entry is not inside an archive, so the setter may go on.
    DataPtr archive = spec;
    if (!FindParentArchive(info, entry, archive)) return false;
    // Every argument after `entry` is null, so this call carries no new attribute value. Its
    // result is dropped, because the refusal stands whatever it answers.
    if (alert == kAlertArchiveNotWritable) {
        // The archive part answers for what lies inside archives (and names the archive).
        ACISetStuffItArchiveItemAttributes(info, nullptr, archive, spec, entry, nullptr, nullptr, nullptr, nullptr,
                                           nullptr, nullptr, nullptr, nullptr);
    } else {
        // Reached only by DoSetItemComment, the one setter that passes another alert number.
        DStandardAlert(kAlertStop, alert, nullptr, nullptr, nullptr, nullptr, kAlertDefault1, nullptr);
    }
    return true;
}

// GetFSpec may answer 1 or the volume the user chose, so any non-zero value counts as found.
// `cancelAll` is dropped: a setter handles a single item, so cancelling, skipping and not finding
// all end as false.
bool FindRealItem(CatalogWindowInfo* info, WindowRef window, const DataPtr& spec, tb::FSRef& real) {
    uint8_t cancelAll = 0;
    return GetFSpec(info, window, spec.volume, spec.offset, real, cancelAll) != 0;
}

// The real item behind an entry outside any archive, or the result to answer.
int16_t Reach(CatalogWindowInfo* info, WindowRef window, const DataPtr& spec, const FileDirInfo& entry,
              tb::FSRef& real, int16_t archiveAlert = kAlertArchiveNotWritable) {
    // The archive test comes before the search, so an entry inside an archive never makes the user
    // help look for a disk. Both failures answer 1 and success answers 0, which lets callers write
    // `if (r) return r`; `real` is usable only after 0.
    if (RefusedInsideArchive(info, spec, entry, archiveAlert)) return kSetterNothingDone;
    if (!FindRealItem(info, window, spec, real)) return kSetterNothingDone;
    return tb::noErr;
}

// The Finder info changed by `change` and written back when it changed.
template <typename Change>
int16_t ChangeFinderInfo(const tb::FSRef& real, Change change) {
    tb::FinderInfo finder;
    bool found = false;
    if (const tb::OSErr err = tb::ReadFinderInfo(real, finder, found); err != tb::noErr) return err;
    // The change is applied to a copy so that the values read from disk remain for the comparison
    // below.
    tb::FinderInfo changed = finder;
    change(changed);
    // Only these three fields are compared. A new kind of change that touches another field must
    // be added here, or it is taken for no change and not written.
    const bool same = changed.fdType == finder.fdType && changed.fdCreator == finder.fdCreator &&
                      changed.fdFlags == finder.fdFlags;
    // An item without Finder info is written even when the change left the defaults as they were;
    // only existing info can skip the write.
    if (found && same) return tb::noErr;
    return tb::WriteFinderInfo(real, changed);
}

// Passes the setter's error through, and refreshes the containing window only after success. The
// refresh's own result is ignored, so it can't turn a completed change into a failure.
int16_t Done(tb::OSErr err, const tb::FSRef& real, bool update) {
    if (err == tb::noErr && update) UpdateContainingWindow(real);
    return err;
}

}  // namespace

int16_t DoSetItemName(CatalogWindowInfo* info, WindowRef window, const DataPtr& spec, const FileDirInfo& entry,
                      const std::string& utf8Name, tb::Str31 outName, uint8_t& outClash, bool update) {
    // Both outputs are cleared before any early return, so a refused or failed call leaves an
    // empty name and no clash unless RIRename fills them.
    outClash = 0;
    outName[0] = 0;
    if (RefusedInsideArchive(info, spec, entry)) return kSetterNothingDone;
    tb::FSRef real;
    if (!FindRealItem(info, window, spec, real)) return kSetterNothingDone;
    if (spec.offset == kRootOffset) {
        // A disk is renamed through its file system's label; its mount point
        // is never moved.
        if (const tb::OSErr err = tb::FSSetVolumeLabel(real.volume, utf8Name); err != tb::noErr) return err;
        tb::Str255 full;
        tb::UTF8ToPStr(utf8Name, full, sizeof full);
        // The size must come from the type: `outName` is a parameter and so a pointer, whose
        // sizeof would be the pointer's. A 40-character label is cut to 31 here, since one byte
        // holds the length.
        tb::PStrCopy(outName, full, sizeof(tb::Str31));
        return tb::noErr;
    }
    tb::FSRef renamed;
    const tb::OSErr err = RIRename(real, utf8Name, outName, renamed);
    // The clash flag accompanies the error and doesn't replace it: dupFNErr is still returned
    // below.
    if (err == tb::dupFNErr) outClash = 1;
    if (err != tb::noErr) return err;
    // Uses the reference RIRename gave back, since `real` was resolved under the old name.
    if (update) UpdateContainingWindow(renamed);
    return tb::noErr;
}

int16_t DoSetItemLabelIndex(CatalogWindowInfo* info, WindowRef window, const DataPtr& spec, const FileDirInfo& entry,
                            int16_t labelIndex, bool update) {
    // Checked first, so a bad index is answered before any alert or search, and ColourIndexOfLabel
    // only sees 0 to 7.
    if (labelIndex < 0 || labelIndex > 7) return tb::paramErr;
    if (RefusedInsideArchive(info, spec, entry)) return kSetterNothingDone;
    tb::FSRef real;
    if (!FindRealItem(info, window, spec, real)) return kSetterNothingDone;
    tb::FinderInfo finder;
    bool found = false;
    if (const tb::OSErr err = tb::ReadFinderInfo(real, finder, found); err != tb::noErr) return err;
    // The colour index sits one bit up in the flags. Label 2 gives colour 6 and bits 12; label 7
    // gives colour 1 and bits 2; label 0 gives 0.
    const auto bits = uint16_t(ColourIndexOfLabel(labelIndex) << 1);
    if (found && (finder.fdFlags & tb::kColorMask) == bits) return tb::noErr;
    if (!found && bits == 0) return tb::noErr;  // no Finder info at all is no label
    // The old colour bits are cleared before the new ones are added; otherwise changing colour 1
    // to colour 6 would merge them into 7.
    finder.fdFlags = uint16_t((finder.fdFlags & ~tb::kColorMask) | bits);
    if (const tb::OSErr err = tb::WriteFinderInfo(real, finder); err != tb::noErr) return err;
    if (update) UpdateContainingWindow(real);
    return tb::noErr;
}

void SetCatalogItemName(CatalogWindowInfo* info, const DataPtr& spec, FileDirInfo& record,
                        const std::string& utf8Name) {
    tb::Str255 full;
    std::string unicode;
    // One conversion yields both the long Mac Roman name and the Unicode name, so the forms stored
    // below can't come from different texts.
    tb::UTF8ToCatalogNames(utf8Name, full, unicode);
    tb::Str31 shortName;
    tb::PStrCopy(shortName, full, sizeof shortName);
    SetItemName(info, spec, record, shortName, full);
    SetUnicodeName(info, spec, record, unicode);
    // Comes last, so that the record is written with both names already set.
    PutFileData(spec, record, info->scratchRefNum);
}

int16_t DoSetItemCrDate(CatalogWindowInfo* info, WindowRef, const DataPtr& spec, const FileDirInfo& entry, uint32_t,
                        bool) {
    // Tested even though the date can't be set: inside an archive the answer is 1 with the user
    // already told, elsewhere an error for the caller to report. The disk is not searched in
    // either case.
    if (RefusedInsideArchive(info, spec, entry)) return kSetterNothingDone;
    return tb::unimpErr;
}

int16_t DoSetItemMdDate(CatalogWindowInfo* info, WindowRef window, const DataPtr& spec, const FileDirInfo& entry,
                        uint32_t seconds, bool update) {
    tb::FSRef real;
    if (const int16_t r = Reach(info, window, spec, entry, real)) return r;
    // The catalog counts local seconds from 1904, while the file call takes Unix seconds in UTC.
    // With a local zone equal to UTC, 2082844800 becomes 0, the start of 1970.
    return Done(tb::FSSetModificationDate(real, tb::LocalSecsToUTC(seconds).unixSeconds), real, update);
}

int16_t DoSetItemLock(CatalogWindowInfo* info, WindowRef window, const DataPtr& spec, const FileDirInfo& entry,
                      bool locked, bool update) {
    tb::FSRef real;
    if (const int16_t r = Reach(info, window, spec, entry, real)) return r;
    // The lock is set without first comparing it with the present state, unlike the setters that
    // go through ChangeFinderInfo.
    return Done(tb::FSSetLocked(real, locked), real, update);
}

int16_t DoSetItemVisible(CatalogWindowInfo* info, WindowRef window, const DataPtr& spec, const FileDirInfo& entry,
                         bool invisible, bool update) {
    tb::FSRef real;
    if (const int16_t r = Reach(info, window, spec, entry, real)) return r;
    return Done(ChangeFinderInfo(real,
                                 [invisible](tb::FinderInfo& f) {
                                     // Sets or clears the one bit and keeps the rest, label colour
                                     // included. If the bit already had that value,
                                     // ChangeFinderInfo writes nothing yet answers noErr, so the
                                     // window is still refreshed when `update` is set.
                                     f.fdFlags = uint16_t(invisible ? f.fdFlags | tb::kIsInvisible
                                                                    : f.fdFlags & ~tb::kIsInvisible);
                                 }),
                real, update);
}

int16_t DoSetItemComment(CatalogWindowInfo* info, WindowRef window, const DataPtr& spec, const FileDirInfo& entry,
                         const std::string& utf8Comment, bool update) {
    tb::FSRef real;
    if (const int16_t r = Reach(info, window, spec, entry, real, kAlertNoCommentInArchive)) return r;
    return Done(tb::WriteFinderComment(real, utf8Comment), real, update);
}

int16_t DoSetItemTypeAndCreator(CatalogWindowInfo* info, WindowRef window, const DataPtr& spec,
                                const FileDirInfo& entry, const tb::OSType* type, const tb::OSType* creator,
                                bool update) {
    tb::FSRef real;
    if (const int16_t r = Reach(info, window, spec, entry, real)) return r;
    return Done(ChangeFinderInfo(real,
                                 [type, creator](tb::FinderInfo& f) {
                                     // With both pointers null nothing changes, and existing
                                     // Finder info is not rewritten.
                                     if (type) f.fdType = *type;
                                     if (creator) f.fdCreator = *creator;
                                 }),
                real, update);
}
