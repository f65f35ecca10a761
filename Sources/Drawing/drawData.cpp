// Cell texts: what each column shows for an item, built from its record, its
// volume's header and its extension data, worded by the strings table and
// punctuated by the international settings.
#include "Sources/Drawing/drawData.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "Sources/Palvek/filing_prefs.h"
#include "Sources/Palvek/utilities.h"
#include "Sources/Windows/windows.h"
#include "Toolbox/Icons.h"
#include "Toolbox/Text.h"

static const unsigned char kBlank[2] = {1, ' '};
static const unsigned char kDash[2] = {1, '-'};
static const unsigned char kAppEnding[5] = {4, '.', 'a', 'p', 'p'};
constexpr int16_t kMaxNoteChars = 250;

static void SetBlank(Str255 text) { tb::PStrCopy(text, kBlank, sizeof(Str255)); }

void GetNameString(CatalogWindowInfo* cInfo, const DataPtr& spec, const FileDirInfo& record, Str255 text) {
    if (!cInfo) return;
    GetItemName(cInfo, spec, record, text);
}

void GetSizeString(CatalogWindowInfo*, const DataPtr& spec, const FileDirInfo& record, Str255 text, bool exact) {
    uint64_t size = record.size;
    // A root's size is its volume's capacity; the column shows the used space.
    if (IsVolumeRootItem(record) && spec.volume)
        size = size > spec.volume->freeBytes ? size - spec.volume->freeBytes : 0;
    SizeToString(text, size, exact);
}

void GetTotalString(CatalogWindowInfo*, const FileDirInfo& record, Str255 text) { SizeToString(text, record.size, false); }

static void SetCode(Str255 text, tb::OSType code) {
    text[0] = 4;
    text[1] = uint8_t(code >> 24);
    text[2] = uint8_t(code >> 16);
    text[3] = uint8_t(code >> 8);
    text[4] = uint8_t(code);
}

void GetTypeString(CatalogWindowInfo*, const FileDirInfo& record, Str255 text) {
    if (!(record.flags & kFDContainer)) SetCode(text, record.fileType);
    else if (!IsVolumeRootItem(record) && !IsPlainFolderItem(record)) SetCode(text, GetArchiveType(int16_t(record.archiveType)));
    else SetBlank(text);
}

void GetCreatorString(CatalogWindowInfo*, const FileDirInfo& record, Str255 text) {
    if (!(record.flags & kFDContainer)) SetCode(text, record.fileCreator);
    else if (!IsVolumeRootItem(record) && !IsPlainFolderItem(record))
        SetCode(text, GetArchiveCreator(int16_t(record.archiveType)));
    else SetBlank(text);
}

static void ListDate(Str255 text, uint32_t date) {
    DateToString(text, date, gPrefFlags & kPrefDatesWithTime, gPrefFlags & kPrefRelativeDates);
}

void GetCrDateString(CatalogWindowInfo*, const FileDirInfo& record, Str255 text) { ListDate(text, record.created); }

void GetMdDateString(CatalogWindowInfo*, const FileDirInfo& record, Str255 text) { ListDate(text, record.modified); }

void GetFreeString(CatalogWindowInfo*, const DataPtr& spec, const FileDirInfo& record, Str255 text, bool exact) {
    if (IsVolumeRootItem(record) && spec.volume) SizeToString(text, spec.volume->freeBytes, exact);
    else SetBlank(text);
}

void GetScDateString(CatalogWindowInfo*, const FileDirInfo& record, const VolumeHeader& header, Str255 text) {
    if (IsVolumeRootItem(record)) ListDate(text, header.scanDate);
    else SetBlank(text);
}

// A count with thousands separators.
static void CountText(uint64_t n, Str255 text) {
    UUInt64ToString(n, text);
    InsertCommasInNum(text);
}

void GetItemsString(CatalogWindowInfo*, const FileDirInfo& record, Str255 text) {
    if (!(record.flags & kFDContainer)) {
        SetBlank(text);
        return;
    }
    CountText(record.childCount, text);
    Str255 suffix;
    UGetLocalizedPString(record.childCount == 1 ? "suffix string item suffix" : "suffix string items suffix", suffix);
    CatenatePStrings(text, suffix);
}

// Serial numbers are unsigned: a disk numbered above 2,147,483,647 reads as
// its number, not as a negative one.
void GetSerialString(CatalogWindowInfo*, const FileDirInfo&, const VolumeHeader& header, Str255 text) {
    CountText(header.serial, text);
}

void GetPathString(CatalogWindowInfo* cInfo, const DataPtr& spec, Str255 text) {
    // Built from the item upwards; a deep path is kept whole until it is cut.
    FileDirInfo record;
    GetFileData(spec, record, cInfo ? cInfo->scratchRefNum : 0);
    std::string path;
    DataPtr at = spec;
    for (uint32_t guard = 0; guard <= 0xFFFF; ++guard) {
        Str255 name;
        name[0] = 0;
        GetItemName(cInfo, at, record, name);
        std::string part(reinterpret_cast<const char*>(name + 1), name[0]);
        path = path.empty() ? part : part + ':' + path;
        if (IsVolumeRootItem(record) || at.offset == kRootOffset) break;
        at.offset = record.parent;
        GetFileData(at, record, cInfo ? cInfo->scratchRefNum : 0);
    }
    Str255 ellipsis;
    UGetLocalizedPString("character string ellipsis", ellipsis);
    const size_t room = 255 - ellipsis[0];
    if (path.size() > room) {
        path.resize(room);
        path.append(reinterpret_cast<const char*>(ellipsis + 1), ellipsis[0]);
    }
    tb::PStrSet(text, path.data(), path.size(), sizeof(Str255));
}

enum : int32_t {
    kKindHardDisk = 1,
    kKindFolder = 9,
    kKindApplication = 10,
    kKindFile = 11,
    kKindStuffIt = 12,
    kKindCompactPro = 13,
    kKindZip = 14,
    kKindTextCount = 15,
};

// The kind texts are read once: the strings table does not change while the
// program runs, and sorting by kind asks for them once per item.
static void GetKindText(int32_t n, Str255 text) {
    static Str255 sTexts[kKindTextCount];
    static bool sLoaded[kKindTextCount];
    if (!sLoaded[n]) {
        UGetLocalizedPStringForIndex("kind string %ld", n, sTexts[n]);
        sLoaded[n] = true;
    }
    std::memcpy(text, sTexts[n], size_t(sTexts[n][0]) + 1);
}

std::string NameExtension(ConstStr255 name) {
    for (size_t i = name[0]; i >= 1; --i)
        if (name[i] == '.') return tb::MacRomanToUTF8(name + i + 1, name[0] - i);
    return std::string();
}

static int32_t ContainerKindText(uint16_t archiveType) {
    switch (archiveType) {
    case 0: return kKindFolder;
    case 1: case 2: case 3: case 7: case 8: case 10: case 11: return kKindStuffIt;
    case 4: case 5: return kKindCompactPro;
    case 9: return kKindZip;
    default: return 0;
    }
}

void GetKindString(CatalogWindowInfo* cInfo, const DataPtr& spec, const FileDirInfo& record, Str255 text) {
    if (IsVolumeRootItem(record)) {
        const uint32_t type = record.diskType;
        GetKindText(type >= 2 && type <= 8 ? int32_t(type) : kKindHardDisk, text);
        return;
    }
    Str255 name;
    name[0] = 0;
    GetItemName(cInfo, spec, record, name);
    if (!(record.flags & kFDContainer)) {
        GetKindText(kKindFile, text);
        std::string kind;
        if (tb::CopyKindStringForTypeInfo(record.fileType, record.fileCreator, NameExtension(name), kind))
            tb::UTF8ToPStr(kind, text, sizeof(Str255));
        return;
    }
    if (UStringExtensionCompare(name, kAppEnding)) {
        GetKindText(kKindApplication, text);
        return;
    }
    // An unknown archive type writes nothing; callers that cache the text ask again.
    if (int32_t n = ContainerKindText(record.archiveType)) GetKindText(n, text);
}

// The name of Finder label `index` (1 to 7), from the strings table: the
// desktop keeps no label names of its own. False when there is none.
static bool GetLabel(int32_t index, Str255 text) {
    UGetLocalizedPStringForIndex("finder label name %ld", index, text);
    return text[0] != 0;
}

void GetLabelString(CatalogWindowInfo*, const FileDirInfo& record, Str255 text) {
    const int32_t label = (record.flags & kFDLabelMask) >> 7;
    if (label == 0 || !GetLabel(label, text)) tb::PStrCopy(text, kDash, sizeof(Str255));
}

void GetDiskLabelString(CatalogWindowInfo*, const FileDirInfo& record, const VolumeHeader& header, Str255 text) {
    if (!IsVolumeRootItem(record)) {
        tb::PStrCopy(text, kBlank, sizeof(Str255));
        return;
    }
    tb::PStrCopy(text, header.labelTemplateName, sizeof(Str31));
    if (header.labelCopies > 1) {
        static const unsigned char kOpen[4] = {3, ' ', '(', 'x'};
        static const unsigned char kClose[2] = {1, ')'};
        Str255 number;
        UNumToString(header.labelCopies, number);
        CatenatePStrings(text, kOpen);
        CatenatePStrings(text, number);
        CatenatePStrings(text, kClose);
    }
}

// An extension datum as text of at most 250 characters, or one blank.
static void GetExtText(CatalogWindowInfo* cInfo, const FileDirInfo& record, const DataPtr& spec, int16_t id,
                       Str255 text) {
    int16_t length = kMaxNoteChars;
    if (cInfo && spec.volume &&
        GetExtData(spec, record, text + 1, id, length, cInfo->extScratchRefNum) && length > 0) {
        text[0] = uint8_t(std::min<int16_t>(length, kMaxNoteChars));
        return;
    }
    tb::PStrCopy(text, kBlank, sizeof(Str255));
}

void GetItemNotesString(CatalogWindowInfo* cInfo, const FileDirInfo& record, const DataPtr& spec, Str255 text) {
    GetExtText(cInfo, record, spec, cInfo ? cInfo->noteExtID : 0, text);
}

void GetCommentString(CatalogWindowInfo* cInfo, const FileDirInfo& record, const DataPtr& spec, Str255 text) {
    GetExtText(cInfo, record, spec, cInfo ? cInfo->commentExtID : 0, text);
}

void GetVersionString(CatalogWindowInfo* cInfo, const FileDirInfo& record, const DataPtr& spec, Str255 text) {
    if (IsPlainFolderItem(record) || IsVolumeRootItem(record)) {
        tb::PStrCopy(text, kBlank, sizeof(Str255));
        return;
    }
    uint8_t word[4];
    int16_t length = sizeof word;
    if (!cInfo || !spec.volume || !GetExtData(spec, record, word, cInfo->versionExtID, length, cInfo->extScratchRefNum) ||
        length < int16_t(sizeof word)) {
        tb::PStrCopy(text, kDash, sizeof(Str255));
        return;
    }
    // The datum is stored big-endian whatever the host.
    const uint32_t version = uint32_t(word[0]) << 24 | uint32_t(word[1]) << 16 | uint32_t(word[2]) << 8 | word[3];
    UVersionNumberToString(text, version);
}
