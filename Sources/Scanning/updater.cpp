// Recognising catalogued disks (identification file first, then name and
// creation date, with the volume alias as arbiter) and recording scans in the
// identification file. Calls the catalog model, the alerts and tb:: only.
#include "Sources/Scanning/updater.h"

#include "Sources/Dialogs/dialogs.h"
#include "Sources/ItemManipulation/finderEvents.h"
#include "Sources/Palvek/filing_prefs.h"
#include "Sources/Palvek/utilities.h"
#include "Sources/Scanning/scanner_driver.h"
#include "Sources/Windows/windows.h"
#include "Toolbox/Endian.h"
#include "Toolbox/FinderInfo.h"
#include "Toolbox/RootFiles.h"
#include "Toolbox/Text.h"

namespace {

// Links a mounted volume to one already in the catalog, decides whether that disk needs a new
// scan, and leaves a record of the scan on the disk itself. Matching stops at the first answer,
// and gScanFlags chooses which weaker clues may count on their own. The record on the disk closes
// the loop: InstallIdentFile patches or extends the parsed byte image with the new scan date, and
// the next match compares that date with the catalog's. CheckIfDiskNeedsUpdating needs the volume
// that CheckForMatchingVolume found.
constexpr OSType kIdentSignature1 = tb::FourCC("disk");
constexpr OSType kIdentSignature2 = tb::FourCC("vorn");
constexpr int16_t kAlertMatchedByName = 61;
constexpr int16_t kAlertMatchedByDate = 62;
constexpr int16_t kAlertDiskUnchanged = 64;

// The two names an identification file may have, in the root folder. Both
// keys hold the same text in every language, so recognition survives a
// change of language.
bool IdentFileRefs(const tb::FSVolumeInfo& info, tb::FSRef refs[2]) {
    if (!info.root.IsValid()) return false;
    Str255 first, second;
    UGetLocalizedPString("file name str ident file name", first);
    UGetLocalizedPString("file name str alt ident file name", second);
    if (first[0] == 0 || second[0] == 0) return false;
    refs[0] = tb::FSRefChild(info.root, tb::PStrToFileName(first));
    refs[1] = tb::FSRefChild(info.root, tb::PStrToFileName(second));
    return true;
}

// Reads the first of the two files that exists. `which` is its index, -1
// when neither exists.
tb::OSErr ReadExistingIdentFile(const tb::FSVolumeInfo& info, const tb::FSRef refs[2], int& which,
                                std::vector<uint8_t>& data) {
    which = -1;
    for (int i = 0; i < 2; ++i) {
        tb::OSErr err = tb::ReadRootFile(refs[i], info.deviceID, kIdentMaxFileSize, data);
        // Only "file not found" moves on to the second name. Another error returns with `which`
        // set, so InstallIdentFile can tell a file it cannot read, which it leaves alone, from no
        // file at all, which it creates.
        if (err == tb::fnfErr) continue;
        which = i;
        return err;
    }
    return tb::fnfErr;
}

bool SameCatalog(const IdentEntry& e, const CatalogWindowInfo* winInfo) {
    return e.catalogID[0] == winInfo->catalogID[0] && e.catalogID[1] == winInfo->catalogID[1] &&
           e.catalogID[2] == winInfo->catalogID[2];
}

FileDirInfo ReadRoot(CatalogWindowInfo* winInfo, VolumeHandle volume) {
    FileDirInfo root;
    GetFileData(DataPtr{volume, kRootOffset}, root, winInfo->scratchRefNum);
    return root;
}

// The catalogued volume an entry of this catalog names, or none. Pass 1 also
// compares the scan date; pass 2 does not.
VolumeHandle VolumeForEntry(CatalogWindowInfo* winInfo, const IdentEntry& e, uint32_t created, bool withScanDate) {
    for (VolumeHandle v = winInfo->volumeListHead; v; v = v->nextVolume) {
        // Serial and scan date are in the list entry, so the root record is read just for volumes
        // that pass both tests. Its creation date must agree too, so an identification file copied
        // to a disk created at another time does not match.
        if (v->serial != e.serial) continue;
        if (withScanDate && v->scanDate != e.scanDate) continue;
        if (ReadRoot(winInfo, v).created == created) return v;
    }
    return nullptr;
}

VolumeHandle MatchByIdentFile(CatalogWindowInfo* winInfo, const tb::FSVolumeInfo& info, uint32_t created) {
    tb::FSRef refs[2];
    if (!IdentFileRefs(info, refs)) return nullptr;
    std::vector<uint8_t> data;
    int which;
    if (ReadExistingIdentFile(info, refs, which, data) != tb::noErr) return nullptr;
    std::vector<IdentEntry> entries;
    if (!ParseIdentFile(data.data(), data.size(), entries)) return nullptr;
    bool knowsCatalog = false;
    for (const IdentEntry& e : entries) {
        if (!SameCatalog(e, winInfo)) continue;
        knowsCatalog = true;
        if (VolumeHandle v = VolumeForEntry(winInfo, e, created, true)) return v;
    }
    if (!knowsCatalog) return nullptr;
    // The looser pass waits until the strict comparisons have failed, so an exact entry wins
    // wherever it stands. With entries (serial 5, date 100) and (serial 7, date 200), catalogued
    // scan dates 150 and 200 and equal creation dates, the first pass picks serial 7; a single
    // loose pass would have stopped at serial 5.
    for (const IdentEntry& e : entries) {
        if (!SameCatalog(e, winInfo)) continue;
        if (VolumeHandle v = VolumeForEntry(winInfo, e, created, false)) return v;
    }
    return nullptr;
}

// The root's volume alias, empty when it has none.
std::vector<uint8_t> VolumeAlias(CatalogWindowInfo* winInfo, const DataPtr& root, const FileDirInfo& record) {
    int16_t length = 0;
    // This call passes no buffer and fetches the length; the second fills a buffer of that size.
    // Zero or negative lengths must leave here, before the cast to size_t turns a negative one
    // into a huge allocation.
    if (!GetExtData(root, record, nullptr, winInfo->aliasExtID, length, winInfo->extScratchRefNum) || length <= 0)
        return {};
    std::vector<uint8_t> alias(static_cast<size_t>(length));
    int16_t room = length;
    GetExtData(root, record, alias.data(), winInfo->aliasExtID, room, winInfo->extScratchRefNum);
    return alias;
}

// Asks whether the volume is the catalogued disk: 1 yes, 2 stop, else go on.
int16_t AskIfSameDisk(int16_t alert, const unsigned char* volumeName, VolumeHandle v, const unsigned char* shownName) {
    Str255 serial;
    UNumToString(v->serial, serial);
    int16_t item = 0;
    DStandardAlert(kAlertNote, alert, volumeName, serial, shownName, nullptr, kAlertDefault1Cancel2, &item);
    return item;
}

enum class Verdict { kNext, kMatch, kStop };

// Name and date of one catalogued disk against the mounted volume.
Verdict CompareByNameAndDate(CatalogWindowInfo* winInfo, tb::FSVolumeRefNum vRefNum, uint32_t created,
                             const unsigned char* volumeName, VolumeHandle v, bool askUser, bool& confirmed) {
    DataPtr rootPtr{v, kRootOffset};
    FileDirInfo root = ReadRoot(winInfo, v);
    std::vector<uint8_t> alias = VolumeAlias(winInfo, rootPtr, root);

    Str255 realName, userName;
    GetRealVolumeName(winInfo, rootPtr, root, realName);
    GetUserVolumeName(winInfo, rootPtr, root, userName);
    bool nameAgrees = UCompareString(realName, volumeName) == 0;
    if (userName[0] != 0 && UCompareString(userName, volumeName) == 0) {
        // The user named the disk as it is now called: that becomes its real name.
        SetRealVolumeName(winInfo, rootPtr, root, userName);
        PutFileData(rootPtr, root, winInfo->scratchRefNum);
        nameAgrees = true;
    }
    // A zero date is no evidence, so two volumes that both lack one do not agree.
    bool dateAgrees = created != 0 && created == root.created;
    bool byName = (gScanFlags & kScanMatchByName) != 0;
    bool byDate = (gScanFlags & kScanMatchByCreationDate) != 0;

    // Once an enabled clue agrees and an alias exists, the alias decides alone: the user is not
    // asked, and an alias that fails to resolve or leads to another volume rules this disk out
    // even when name and date both agree.
    if (((nameAgrees && byName) || (dateAgrees && byDate)) && !alias.empty()) {
        tb::FSVolumeRefNum resolved = tb::kFSInvalidVolumeRefNum;
        bool same = ResolveDiskAlias(alias.data(), alias.size(), resolved) == tb::noErr && resolved == vRefNum;
        return same ? Verdict::kMatch : Verdict::kNext;
    }
    // Reached when there is no alias or no enabled clue agreed. Name and date together suffice
    // here even with both scan flags off.
    if (nameAgrees && dateAgrees) return Verdict::kMatch;
    int16_t item = 0;
    if (nameAgrees && askUser && byName) {
        item = AskIfSameDisk(kAlertMatchedByName, volumeName, v, nullptr);
    } else if (dateAgrees && askUser && byDate) {
        item = AskIfSameDisk(kAlertMatchedByDate, volumeName, v, userName[0] ? userName : realName);
    } else {
        return Verdict::kNext;
    }
    if (item == 1) {
        confirmed = true;
        return Verdict::kMatch;
    }
    return item == 2 ? Verdict::kStop : Verdict::kNext;
}

}  // namespace

bool ParseIdentFile(const uint8_t* data, size_t len, std::vector<IdentEntry>& entries) {
    entries.clear();
    if (!data || len < kIdentHeaderSize) return false;
    if (tb::GetBE32(data) != kIdentSignature1 || tb::GetBE32(data + 4) != kIdentSignature2) return false;
    uint16_t count = tb::GetBE16(data + 8);
    size_t offset = kIdentHeaderSize;
    std::vector<IdentEntry> found;
    found.reserve(count);
    for (uint16_t i = 0; i < count; ++i) {
        // offset never exceeds len, as each step was checked against the bytes left, so the
        // subtraction cannot wrap below zero.
        if (len - offset < 2) return false;
        size_t entryLength = tb::GetBE16(data + offset);
        // An entry may be longer than the 16 bytes used here; the rest is stepped over. A shorter
        // one would let the reads below run past it, and a zero length would keep the walk from
        // advancing.
        if (entryLength < kIdentEntrySize || entryLength > len - offset) return false;
        IdentEntry e;
        const uint8_t* p = data + offset;
        for (int k = 0; k < 3; ++k) e.catalogID[k] = int16_t(tb::GetBE16(p + 2 + 2 * k));
        e.serial = tb::GetBE32(p + 8);
        e.scanDate = tb::GetBE32(p + 12);
        e.offset = offset;
        found.push_back(e);
        offset += entryLength;
    }
    // Bytes left over make the file invalid: with two entries of 16 and 20 bytes the size must be
    // 10 + 16 + 20 = 46.
    if (offset != len) return false;
    entries = std::move(found);
    return true;
}

namespace {

// The caller supplies 16 writable bytes: the length at 0, the catalog numbers at 2, 4 and 6, the
// serial at 8 and the scan date at 12. ParseIdentFile reads the same offsets, so both must change
// together.
void PutIdentEntry(uint8_t* p, const IdentEntry& e) {
    tb::PutBE16(p, uint16_t(kIdentEntrySize));
    for (int k = 0; k < 3; ++k) tb::PutBE16(p + 2 + 2 * k, uint16_t(e.catalogID[k]));
    tb::PutBE32(p + 8, e.serial);
    tb::PutBE32(p + 12, e.scanDate);
}

}  // namespace

std::vector<uint8_t> NewIdentFileImage(const IdentEntry& entry) {
    std::vector<uint8_t> image(kIdentHeaderSize + kIdentEntrySize);
    tb::PutBE32(image.data(), kIdentSignature1);
    tb::PutBE32(image.data() + 4, kIdentSignature2);
    tb::PutBE16(image.data() + 8, 1);
    PutIdentEntry(image.data() + kIdentHeaderSize, entry);
    return image;
}

// `entries` must come from parsing this same image, since their offsets are used to write into it.
bool RecordScanInIdentImage(std::vector<uint8_t>& image, const std::vector<IdentEntry>& entries,
                            const IdentEntry& entry, uint32_t oldScanDate) {
    for (const IdentEntry& e : entries) {
        bool same = e.catalogID[0] == entry.catalogID[0] && e.catalogID[1] == entry.catalogID[1] &&
                    e.catalogID[2] == entry.catalogID[2] && e.serial == entry.serial && e.scanDate == oldScanDate;
        if (same) {
            tb::PutBE32(image.data() + e.offset + 12, entry.scanDate);
            return true;
        }
    }
    uint16_t count = tb::GetBE16(image.data() + 8);
    if (count == 0xFFFF) return false;  // a full count cannot take another entry
    // The old size is where the new entry starts. Size and count must grow together or
    // ParseIdentFile rejects the file: 26 bytes with count 1 become 42 bytes with count 2.
    size_t end = image.size();
    image.resize(end + kIdentEntrySize);
    PutIdentEntry(image.data() + end, entry);
    tb::PutBE16(image.data() + 8, uint16_t(count + 1));
    return true;
}

bool CheckForMatchingVolume(CatalogWindowInfo* winInfo, tb::FSVolumeRefNum vRefNum, const tb::FSVolumeInfo& volumeInfo,
                            const unsigned char* volumeName, VolumeHandle& matchedVolume, bool askUser,
                            bool& confirmed, bool& userStop) {
    matchedVolume = nullptr;
    confirmed = false;
    userStop = false;
    uint32_t created = UUTCDateTimeToSecs(volumeInfo.createDate);

    matchedVolume = MatchByIdentFile(winInfo, volumeInfo, created);
    if (matchedVolume) return true;

    // The first match in list order wins. A false result covers both "no match" and "stopped by
    // the user"; userStop tells them apart.
    for (VolumeHandle v = winInfo->volumeListHead; v; v = v->nextVolume) {
        Verdict verdict = CompareByNameAndDate(winInfo, vRefNum, created, volumeName, v, askUser, confirmed);
        if (verdict == Verdict::kMatch) {
            matchedVolume = v;
            return true;
        }
        if (verdict == Verdict::kStop) {
            userStop = true;
            return false;
        }
    }
    return false;
}

bool CheckIfDiskNeedsUpdating(CatalogWindowInfo* winInfo, const unsigned char* volumeName,
                              const tb::FSVolumeInfo& volumeInfo, VolumeHandle matchedVolume, bool askUser,
                              bool& confirmed) {
    confirmed = false;
    FileDirInfo root = ReadRoot(winInfo, matchedVolume);
    uint32_t modified = UUTCDateTimeToSecs(volumeInfo.modifyDate);
    uint32_t created = UUTCDateTimeToSecs(volumeInfo.createDate);
    if (modified != root.modified) return true;
    // With neither date known, equal zeros prove nothing, so the disk is to be updated.
    if (modified == 0 && created == 0) return true;
    // A writable volume can have changed anywhere below its root folder while
    // the date stayed: it is never judged unchanged.
    if (!volumeInfo.modifyDateCoversVolume) return true;
    if (!askUser) return false;
    Str255 serial;
    UNumToString(matchedVolume->serial, serial);
    int16_t item = 0;
    DStandardAlert(kAlertNote, kAlertDiskUnchanged, volumeName, serial, nullptr, nullptr, kAlertDefault2, &item);
    // Buttons 1 and 2 both return false; the shared scanAnyway flag is what sets them apart.
    // Button 3 asks for the update.
    if (item == 1) {
        scanAnyway = 1;
        return false;
    }
    if (item == 3) {
        confirmed = true;
        return true;
    }
    return false;
}

// oldScanDate must be the date of the previous scan, as it selects the entry to renew; if no entry
// carries it, another is appended. The caller is not told when nothing could be installed.
void InstallIdentFile(CatalogWindowInfo* winInfo, tb::FSVolumeRefNum vRefNum, uint32_t scanDate,
                      uint32_t oldScanDate, uint32_t serial) {
    if (gScanFlags & kScanNoIdentFiles) return;
    tb::FSVolumeInfo info;
    if (tb::FSGetVolumeInfo(vRefNum, info) != tb::noErr) return;
    tb::FSRef refs[2];
    if (!IdentFileRefs(info, refs)) return;

    IdentEntry entry;
    for (int k = 0; k < 3; ++k) entry.catalogID[k] = winInfo->catalogID[k];
    entry.serial = serial;
    entry.scanDate = scanDate;

    std::vector<uint8_t> image;
    int which;
    tb::OSErr err = ReadExistingIdentFile(info, refs, which, image);
    // A new file takes the second name, while reading prefers the first. An existing file is
    // written back under the name it was found by, so no second copy appears.
    if (which < 0) {
        image = NewIdentFileImage(entry);
        if (tb::WriteRootFile(refs[1], info.deviceID, image.data(), image.size(), true) != tb::noErr) return;
        tb::FinderInfo finder;
        finder.fdType = kIdentFileType;
        finder.fdCreator = kIdentFileCreator;
        tb::WriteFinderInfo(refs[1], finder);
        return;
    }
    // A file of that name that cannot be read or is not ours is left as it is.
    std::vector<IdentEntry> entries;
    if (err != tb::noErr || !ParseIdentFile(image.data(), image.size(), entries)) return;
    if (!RecordScanInIdentImage(image, entries, entry, oldScanDate)) return;
    tb::WriteRootFile(refs[which], info.deviceID, image.data(), image.size(), false);
}

// Tries both names, because either may be in use. The results of the deletions are not passed on,
// so a volume without an identification file also gives noErr.
OSErr KillIDFile(tb::FSVolumeRefNum vRefNum) {
    tb::FSVolumeInfo info;
    if (tb::OSErr err = tb::FSGetVolumeInfo(vRefNum, info); err != tb::noErr) return err;
    tb::FSRef refs[2];
    if (!IdentFileRefs(info, refs)) return tb::noErr;
    for (const tb::FSRef& ref : refs) tb::FSDeleteObject(ref);
    return tb::noErr;
}
