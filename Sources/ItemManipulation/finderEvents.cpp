// Real-item resolution: the volume alias first, then the mounted volumes one
// by one, then the entry's folders by name from the root down.
// Calls the catalog model, the text comparisons and tb:: volumes and folders.
#include "Sources/ItemManipulation/finderEvents.h"

#include <vector>

#include "Sources/Palvek/utilities.h"
#include "Toolbox/MacAlias.h"
#include "Toolbox/Text.h"
#include "Toolbox/Volumes.h"

namespace {

// A chain of parent links is never longer than the deepest possible record.
constexpr size_t kMaxDepth = 0xFFFF;
// Far more volumes than a machine mounts; the count ends a listing that never says "no more".
constexpr int kMaxVolumes = 4096;

FileDirInfo ReadItem(CatalogWindowInfo* info, const DataPtr& ptr) {
    FileDirInfo record;
    GetFileData(ptr, record, info->scratchRefNum);
    return record;
}

// An unknown creation date (0) agrees with nothing: volumes without one
// would otherwise all pass for each other.
bool SameKnownDate(uint32_t a, uint32_t b) { return a != 0 && a == b; }

// The root of the volume on one volume reference, when that volume is the disk.
bool VolumeRootFor(CatalogWindowInfo* info, VolumeHandle volume, tb::FSVolumeRefNum vRefNum, tb::FSRef& out) {
    tb::FSVolumeInfo vinfo;
    if (tb::FSGetVolumeInfo(vRefNum, vinfo) != tb::noErr) return false;
    DataPtr rootPtr{volume, kRootOffset};
    FileDirInfo root = ReadItem(info, rootPtr);
    Str255 rootName, mountedName;
    GetItemName(info, rootPtr, root, rootName);
    tb::UTF8ToPStr(vinfo.name, mountedName, sizeof(mountedName));
    bool sameName = UCompareString(rootName, mountedName) == 0;
    bool sameDate = SameKnownDate(UUTCDateTimeToSecs(vinfo.createDate), root.created);
    if (!sameName && !sameDate) return false;
    out = vinfo.root;
    out.volume = vRefNum;
    return true;
}

// The child of `folder` whose name equals `name` ignoring case.
bool FindChildByName(const tb::FSRef& folder, const unsigned char* name, tb::FSRef& out) {
    tb::FSIterator* it = nullptr;
    if (tb::FSOpenIterator(folder, it) != tb::noErr) return false;
    bool found = false;
    tb::FSCatalogEntry entry;
    while (tb::FSGetCatalogInfoBulk(it, entry) == tb::noErr) {
        if (UCompareString(entry.name, name) == 0) {
            out = entry.ref;
            found = true;
            break;
        }
    }
    tb::FSCloseIterator(it);
    return found;
}

}  // namespace

tb::OSErr ResolveDiskAlias(const uint8_t* alias, size_t len, tb::FSVolumeRefNum& volume) {
    tb::OSErr err = tb::FSResolveVolumeAlias(alias, len, volume);
    if (err == tb::paramErr) err = tb::FSResolveMacVolumeAlias(alias, len, volume);
    return err;
}

bool MakeSpecForFile(CatalogWindowInfo* info, const DataPtr& item, const tb::FSRef* volumeSpec, tb::FSRef& outSpec,
                     tb::FSVolumeRefNum vRefNum) {
    // The entry's ancestors, from the item up to (not including) the root.
    std::vector<DataPtr> chain;
    DataPtr at = item;
    while (at.offset != kRootOffset) {
        if (chain.size() > kMaxDepth) return false;
        chain.push_back(at);
        at.offset = ReadItem(info, at).parent;
        if (at.offset < kRootOffset) return false;
    }
    tb::FSRef folder;
    if (volumeSpec) folder = *volumeSpec;
    else if (!VolumeRootFor(info, item.volume, vRefNum, folder)) return false;

    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        Str255 name;
        GetItemName(info, *it, ReadItem(info, *it), name);
        tb::FSRef child;
        if (!FindChildByName(folder, name, child)) return false;
        folder = child;
    }
    outSpec = folder;
    return true;
}

int16_t GetFSpec(CatalogWindowInfo* info, WindowRef window, VolumeHandle volume, uint32_t offset, tb::FSRef& outSpec,
                 uint8_t& cancelAll) {
    (void)window;
    (void)cancelAll;
    DataPtr rootPtr{volume, kRootOffset};
    DataPtr item{volume, offset};
    FileDirInfo root = ReadItem(info, rootPtr);
    Str255 rootName;
    GetItemName(info, rootPtr, root, rootName);

    // The disk's own volume alias names the mounted volume directly.
    int16_t aliasLength = 0;
    if (GetExtData(rootPtr, root, nullptr, info->aliasExtID, aliasLength, info->extScratchRefNum) && aliasLength > 0) {
        std::vector<uint8_t> alias(static_cast<size_t>(aliasLength));
        int16_t room = aliasLength;
        GetExtData(rootPtr, root, alias.data(), info->aliasExtID, room, info->extScratchRefNum);
        tb::FSVolumeRefNum resolved = tb::kFSInvalidVolumeRefNum;
        tb::FSVolumeInfo vinfo;
        if (ResolveDiskAlias(alias.data(), alias.size(), resolved) == tb::noErr &&
            tb::FSGetVolumeInfo(resolved, vinfo) == tb::noErr) {
            tb::FSRef volumeRoot = vinfo.root;
            volumeRoot.volume = resolved;
            if (MakeSpecForFile(info, item, &volumeRoot, outSpec, resolved)) return 1;
        }
    }

    // Else every mounted volume whose creation date or name (case ignored) is the disk's.
    for (int n = 1; n <= kMaxVolumes; ++n) {
        tb::FSVolumeRefNum vRefNum;
        tb::FSVolumeInfo vinfo;
        tb::OSErr err = tb::FSGetVolumeInfoByIndex(n, vRefNum, vinfo);
        if (err == tb::nsvErr) break;
        if (err != tb::noErr) continue;
        Str255 mountedName;
        tb::UTF8ToPStr(vinfo.name, mountedName, sizeof(mountedName));
        bool tried = SameKnownDate(UUTCDateTimeToSecs(vinfo.createDate), root.created) ||
                     UCompareString(mountedName, rootName) == 0;
        if (tried && MakeSpecForFile(info, item, nullptr, outSpec, vRefNum)) return 1;
    }
    return 0;
}
