// The integrity check: every link of the item tree is tested before it is
// followed, so a damaged catalog is reported, never walked off its area.
// Its messages are built in; they are not localized.
#include "Sources/Palvek/dataMem_check.h"

#include <string>

#include "Sources/Dialogs/dialogs.h"
#include "Sources/Drawing/drawData.h"
#include "Sources/MoreInterface/operationStatus.h"
#include "Sources/Palvek/filing.h"
#include "Sources/Palvek/utilities.h"
#include "Sources/Windows/windows.h"

namespace {

constexpr int16_t kCheckAlert = 54;

// Records visited in the volume being checked: a chain that visits more
// records than the area holds runs in a cycle.
uint32_t sVisited = 0;
uint32_t sDepth = 0;
// Files and archives met in the volume being checked, for its stored counts.
uint32_t sFiles = 0;
uint32_t sArchives = 0;

void PText(const char* text, Str255 out) { tb::PStrSet(out, text, std::char_traits<char>::length(text), sizeof(Str255)); }

void Report(const char* message, const unsigned char* path) {
    Str255 text;
    PText(message, text);
    DStandardAlert(kAlertNote, kCheckAlert, text, path, nullptr, nullptr, kAlertDefault1, nullptr);
    longOperationAborted = true;
}

void ReportItem(CatalogWindowInfo* cInfo, const char* message, const DataPtr& item) {
    Str255 path;
    GetPathString(cInfo, item, path);
    Report(message, path);
}

// A child's path through the container walked, whatever its own parent link says.
void ReportChild(CatalogWindowInfo* cInfo, const char* message, const DataPtr& container, const DataPtr& child,
                 const FileDirInfo& record) {
    if (record.parent == container.offset) return ReportItem(cInfo, message, child);
    Str255 path, name;
    GetPathString(cInfo, container, path);
    name[0] = 0;
    GetItemName(cInfo, child, record, name);
    std::string text(reinterpret_cast<const char*>(path + 1), path[0]);
    text.push_back(':');
    text.append(reinterpret_cast<const char*>(name + 1), name[0]);
    if (text.size() > 255) text.resize(255);
    tb::PStrSet(path, text.data(), text.size(), sizeof(Str255));
    Report(message, path);
}

// An item offset lies on the area's 84-byte grid, past the root, inside the area.
bool IsItemLink(VolumeHandle volume, uint32_t offset) {
    if (offset < kFirstItemOffset || (offset - kRootOffset) % kRecordSize != 0) return false;
    return uint64_t(offset - kRootOffset) / kRecordSize < VolumeRecordCount(volume);
}

// Follows one link: false (the check has ended) when it leaves the area or
// the walk has visited every record already.
bool FollowLink(CatalogWindowInfo* cInfo, VolumeHandle volume, uint32_t link, const DataPtr& owner) {
    if (IsItemLink(volume, link) && ++sVisited <= VolumeRecordCount(volume)) return true;
    ReportItem(cInfo, "Errors found - bad item link", owner);
    return false;
}

void TestChild(CatalogWindowInfo* cInfo, const DataPtr& container, const FileDirInfo& parent, const DataPtr& child,
               const FileDirInfo& record, uint32_t previousOffset) {
    auto fail = [&](const char* message) { ReportChild(cInfo, message, container, child, record); };
    if (record.prevSibling != previousOffset) fail("Errors found - bad previous link");
    if (record.parent != container.offset) fail("Errors found - bad parent link");
    if (record.depth != parent.depth + 1) fail("Errors found - bad item depth");
    if (record.flags & kFDDeleted) fail("Errors found - deleted item in item list");
    if ((parent.flags & kFDExpanded) && !(record.flags & kFDListed) &&
        (!(record.flags & kFDHidden) || (cInfo->viewFlags & kViewShowHidden)))
        fail("Errors found - non-visible item in open directory");
}

// The counts the disk keeps, which the status bar and the saved document
// show, must be those of its records.
void CheckDiskCounts(CatalogWindowInfo* cInfo, VolumeHandle volume) {
    const DataPtr root{volume, kRootOffset};
    if (sFiles != volume->fileCount) ReportItem(cInfo, "Errors found - incorrect file count", root);
    if (sArchives != volume->archiveCount) ReportItem(cInfo, "Errors found - incorrect archive count", root);
}

// The catalog's totals are the sums of its disks' counts.
void CheckCatalogCounts(CatalogWindowInfo* cInfo) {
    uint64_t files = 0, archives = 0;
    for (VolumeHandle volume = cInfo->volumeListHead; volume; volume = volume->nextVolume) {
        files += volume->fileCount;
        archives += volume->archiveCount;
    }
    const unsigned char none[1] = {0};
    if (files != cInfo->totalFiles) Report("Errors found - incorrect catalog file count", none);
    if (archives != cInfo->totalArchives) Report("Errors found - incorrect catalog archive count", none);
}

bool CheckFreeSlots(CatalogWindowInfo* cInfo, VolumeHandle volume, uint32_t& deletedCount) {
    const DataPtr root{volume, kRootOffset};
    sVisited = 0;
    for (uint32_t link = volume->freeSlotList; link != 0;) {
        if (!FollowLink(cInfo, volume, link, root)) return false;
        const DataPtr slot{volume, link};
        FileDirInfo record;
        GetFileData(slot, record, cInfo->scratchRefNum);
        deletedCount += 1;
        if (record.flags & kFDContainer) deletedCount += record.descendantCount;
        if (!(record.flags & kFDDeleted)) {
            ReportItem(cInfo, "Errors found - non-deleted item in deleted item list", slot);
            return false;
        }
        link = record.nextSibling;
    }
    return true;
}

}  // namespace

uint32_t VerifyDirectory(CatalogWindowInfo* cInfo, VolumeHandle volume, uint32_t offset, const FileDirInfo& container) {
    const DataPtr self{volume, offset};
    uint32_t childTotal = 0, recordTotal = 0, previousOffset = 0;
    for (uint32_t link = container.firstChild; link != 0;) {
        if (!FollowLink(cInfo, volume, link, self)) return 0;
        const DataPtr child{volume, link};
        FileDirInfo record;
        GetFileData(child, record, cInfo->scratchRefNum);
        childTotal += 1;
        recordTotal += 1;
        if (CountsAsFile(record)) sFiles += 1;
        if (IsArchiveRecord(record)) sArchives += 1;
        TestChild(cInfo, self, container, child, record, previousOffset);
        if (longOperationAborted) return 0;
        if ((record.flags & kFDContainer) && sDepth >= kMaxFolderDepth) {
            // No document nests deeper; the recursion stays bounded on a damaged one.
            ReportChild(cInfo, "Errors found - bad item depth", self, child, record);
            return 0;
        }
        if (record.flags & kFDContainer) {
            ++sDepth;
            recordTotal += VerifyDirectory(cInfo, volume, link, record);
            --sDepth;
        } else {
            StepLongOperation(kOSStepProgressBar + kOSActivateProgressWindow);
        }
        if (longOperationAborted) return 0;
        previousOffset = link;
        link = record.nextSibling;
    }
    if (container.name[0] > 31) ReportItem(cInfo, "Errors found - item name is too long", self);
    if (recordTotal != container.descendantCount) ReportItem(cInfo, "Errors found - incorrect total item count", self);
    if (childTotal != container.childCount) ReportItem(cInfo, "Errors found - incorrect root item count", self);
    return longOperationAborted ? 0 : recordTotal;
}

void VerifyDataIntegrity(CatalogWindowInfo* cInfo) {
    if (!cInfo || cInfo->windowType != catalogType) return;
    Str255 title, text;
    PText("Checking integrity", title);
    PText("Checking directory structure integrity...", text);
    StartStatusBox(title, text, true, false, int32_t(cInfo->totalFiles), true);
    uint32_t recordCount = 0, deletedCount = 0;
    for (VolumeHandle volume = cInfo->volumeListHead; volume; volume = volume->nextVolume) {
        const DataPtr root{volume, kRootOffset};
        FileDirInfo record;
        GetFileData(root, record, cInfo->scratchRefNum);
        recordCount += 1;
        if (record.archiveType != kVolumeRootType) return ReportItem(cInfo, "Errors found - incorrect volume type", root);
        if (record.depth != 0) return ReportItem(cInfo, "Errors found - incorrect volume depth", root);
        sVisited = 0;
        sDepth = 0;
        sFiles = sArchives = 0;
        recordCount += VerifyDirectory(cInfo, volume, kRootOffset, record);
        if (longOperationAborted) return;
        CheckDiskCounts(cInfo, volume);
        if (longOperationAborted) return;
        if (!CheckFreeSlots(cInfo, volume, deletedCount)) return;
    }
    CheckCatalogCounts(cInfo);
    if (longOperationAborted) return;
    ResetLongOperation();
    Str255 summary, number;
    UNumToString(int64_t(recordCount) + deletedCount, summary);
    PText(" items checked - ", text);
    CatenatePStrings(summary, text);
    UNumToString(deletedCount, number);
    CatenatePStrings(summary, number);
    PText(" deleted items", text);
    CatenatePStrings(summary, text);
    PText("Integrity check complete.  No errors found.", text);
    DStandardAlert(kAlertNote, kCheckAlert, text, summary, nullptr, nullptr, kAlertDefault1, nullptr);
}
