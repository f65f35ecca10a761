// The archive side of copies and drops: which archived entries may be copied,
// and the alert for archive work that cannot be done.
#include "Sources/ItemManipulation/archiveItems.h"

#include "Sources/Dialogs/dialogs.h"
#include "Sources/Drawing/drawData.h"

namespace {

constexpr int16_t kAlertArchiveKindRefused = 42;

// Compact Pro archives are read for the catalog but never opened for work.
bool IsRefusedKind(uint16_t kind) { return kind == 4 || kind == 5; }
bool IsWorkableKind(uint16_t kind) {
    switch (kind) {
        case 2: case 3: case 7: case 8: case 9: case 10: case 11: return true;
        default: return false;
    }
}

}  // namespace

bool ACIArchiveCopyCheck(CatalogWindowInfo* info, const DataPtr& spec, const FileDirInfo& record, bool checkItself,
                         bool& inArchive, DataPtr& archiveSpec) {
    archiveSpec = spec;
    inArchive = false;
    DataPtr archive = spec;
    if (FindParentArchive(info, record, archive)) {
        archiveSpec = archive;
        FileDirInfo archiveRecord;
        GetFileData(archive, archiveRecord, info->scratchRefNum);
        if (IsRefusedKind(archiveRecord.archiveType)) return false;
        inArchive = true;
    }
    if (checkItself && (record.flags & kFDContainer) && spec.offset != kRootOffset) {
        if (IsRefusedKind(record.archiveType)) return false;
        if (IsWorkableKind(record.archiveType)) inArchive = true;
    }
    return true;
}

OSErr ACIRefuseArchiveWork(CatalogWindowInfo* info, const DataPtr& archiveSpec) {
    FileDirInfo record;
    GetFileData(archiveSpec, record, info->scratchRefNum);
    DStandardAlertUTF8(kAlertStop, kAlertArchiveKindRefused, {GetItemNameUTF8(info, archiveSpec, record), {}, {}, {}},
                       kAlertDefault1, nullptr);
    return kArchiveKindRefusedErr;
}
