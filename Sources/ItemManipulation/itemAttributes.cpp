// The attribute setters: the entry's real item is found again on its disk
// and changed there; entries inside archives are refused.
#include "Sources/ItemManipulation/itemAttributes.h"

#include "Sources/Dialogs/dialogs.h"
#include "Sources/Drawing/drawData.h"
#include "Sources/ItemManipulation/finderEvents.h"
#include "Sources/ItemManipulation/renameItems.h"
#include "Toolbox/FinderInfo.h"
#include "Toolbox/Text.h"

namespace {

constexpr int16_t kAlertArchiveNotWritable = 42;

// No archive kind can be written on this system, so nothing inside one can
// change: the user is told once, and the caller has nothing more to report.
bool RefusedInsideArchive(CatalogWindowInfo* info, const DataPtr& spec, const FileDirInfo& entry) {
    DataPtr archive = spec;
    if (!FindParentArchive(info, entry, archive)) return false;
    DStandardAlert(kAlertStop, kAlertArchiveNotWritable, nullptr, nullptr, nullptr, nullptr, kAlertDefault1, nullptr);
    return true;
}

bool FindRealItem(CatalogWindowInfo* info, WindowRef window, const DataPtr& spec, tb::FSRef& real) {
    uint8_t cancelAll = 0;
    return GetFSpec(info, window, spec.volume, spec.offset, real, cancelAll) != 0;
}

}  // namespace

int16_t DoSetItemName(CatalogWindowInfo* info, WindowRef window, const DataPtr& spec, const FileDirInfo& entry,
                      const std::string& utf8Name, tb::Str31 outName, uint8_t& outClash, bool update) {
    outClash = 0;
    outName[0] = 0;
    if (RefusedInsideArchive(info, spec, entry)) return kSetterNothingDone;
    tb::FSRef real;
    if (!FindRealItem(info, window, spec, real)) return kSetterNothingDone;
    tb::FSRef renamed;
    const tb::OSErr err = RIRename(real, utf8Name, outName, renamed);
    if (err == tb::dupFNErr) outClash = 1;
    if (err != tb::noErr) return err;
    if (update) UpdateContainingWindow(renamed);
    return tb::noErr;
}

int16_t DoSetItemLabelIndex(CatalogWindowInfo* info, WindowRef window, const DataPtr& spec, const FileDirInfo& entry,
                            int16_t labelIndex, bool update) {
    if (labelIndex < 0 || labelIndex > 7) return tb::paramErr;
    if (RefusedInsideArchive(info, spec, entry)) return kSetterNothingDone;
    tb::FSRef real;
    if (!FindRealItem(info, window, spec, real)) return kSetterNothingDone;
    tb::FinderInfo finder;
    bool found = false;
    if (const tb::OSErr err = tb::ReadFinderInfo(real, finder, found); err != tb::noErr) return err;
    const auto bits = uint16_t(ColourIndexOfLabel(labelIndex) << 1);
    if (found && (finder.fdFlags & tb::kColorMask) == bits) return tb::noErr;
    if (!found && bits == 0) return tb::noErr;  // no Finder info at all is no label
    finder.fdFlags = uint16_t((finder.fdFlags & ~tb::kColorMask) | bits);
    if (const tb::OSErr err = tb::WriteFinderInfo(real, finder); err != tb::noErr) return err;
    if (update) UpdateContainingWindow(real);
    return tb::noErr;
}

void SetCatalogItemName(CatalogWindowInfo* info, const DataPtr& spec, FileDirInfo& record,
                        const std::string& utf8Name) {
    tb::Str255 full;
    std::string unicode;
    tb::UTF8ToCatalogNames(utf8Name, full, unicode);
    tb::Str31 shortName;
    tb::PStrCopy(shortName, full, sizeof shortName);
    SetItemName(info, spec, record, shortName, full);
    SetUnicodeName(info, spec, record, unicode);
    PutFileData(spec, record, info->scratchRefNum);
}
