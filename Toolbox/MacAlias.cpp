// Version 2 alias records: a fixed 150-byte part (user type, record size,
// version, kind, the volume's name and creation date, ...) then tagged data,
// all big-endian. Only the volume's identity is read.
#include "Toolbox/MacAlias.h"

#include "Toolbox/Endian.h"
#include "Toolbox/Text.h"
#include "Toolbox/Volumes.h"

namespace tb {

namespace {

constexpr size_t kFixedPartSize = 150;
constexpr size_t kSizeOffset = 4;
constexpr size_t kVersionOffset = 6;
constexpr size_t kVolumeNameOffset = 10;
constexpr size_t kVolumeDateOffset = 38;
constexpr uint16_t kAliasVersion2 = 2;
constexpr uint8_t kMaxVolumeName = 27;
constexpr int kMaxVolumes = 4096;

}  // namespace

bool ParseMacAliasVolume(const uint8_t* alias, size_t len, Str27 volumeName, uint32_t& created) {
    if (!alias || len < kFixedPartSize) return false;
    const uint16_t recordSize = GetBE16(alias + kSizeOffset);
    if (recordSize < kFixedPartSize || recordSize > len) return false;
    if (GetBE16(alias + kVersionOffset) != kAliasVersion2) return false;
    const uint8_t nameLength = alias[kVolumeNameOffset];
    if (nameLength == 0 || nameLength > kMaxVolumeName) return false;
    PStrSet(volumeName, alias + kVolumeNameOffset + 1, nameLength, sizeof(Str27));
    created = GetBE32(alias + kVolumeDateOffset);
    return true;
}

OSErr FSResolveMacVolumeAlias(const uint8_t* alias, size_t len, FSVolumeRefNum& volume) {
    volume = kFSInvalidVolumeRefNum;
    Str27 name;
    uint32_t created = 0;
    if (!ParseMacAliasVolume(alias, len, name, created)) return paramErr;
    if (created == 0) return nsvErr;
    for (int n = 1; n <= kMaxVolumes; ++n) {
        FSVolumeRefNum candidate;
        FSVolumeInfo info;
        OSErr err = FSGetVolumeInfoByIndex(n, candidate, info);
        if (err == nsvErr) break;
        if (err != noErr || UTCToLocalSecs(info.createDate) != created) continue;
        // A Mac keeps at most 27 characters of a volume's name in the record.
        Str27 mounted;
        UTF8ToPStr(info.name, mounted, sizeof(mounted));
        if (CompareMacRoman(mounted + 1, mounted[0], name + 1, name[0], kCompareCaseInsensitive) != 0) continue;
        volume = candidate;
        return noErr;
    }
    return nsvErr;
}

}  // namespace tb
