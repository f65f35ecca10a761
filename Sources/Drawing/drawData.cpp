// Cell texts of the columns that sorting compares: kind, label, disk label,
// item notes, comment and version. Calls the records, extension data and the
// localized strings table.
#include "Sources/Drawing/drawData.h"

#include <algorithm>
#include <cstring>

#include "Sources/Palvek/utilities.h"
#include "Sources/Windows/windows.h"

static const unsigned char kBlank[2] = {1, ' '};
static const unsigned char kDash[2] = {1, '-'};
static const unsigned char kAppEnding[5] = {4, '.', 'a', 'p', 'p'};
constexpr int16_t kMaxNoteChars = 250;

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
    if (!(record.flags & kFDContainer)) {
        // Files read "kind string 11" until the system's kind text by type,
        // creator and name extension is asked for by the icon layer.
        GetKindText(kKindFile, text);
        return;
    }
    Str255 name;
    GetItemName(cInfo, spec, record, name);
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
