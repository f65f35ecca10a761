// Custom lists of an update: built from an old container's children, then
// emptied entry by entry as the walk meets the same items again.
#include "Sources/Scanning/updater_customList.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "Sources/Palvek/utilities.h"

// A new list has room for this many entries at most, and grows by kGrowth.
constexpr uint32_t kFirstRoom = 20;
constexpr uint32_t kGrowth = 10;

uint32_t CustomListCount(CustomList list) {
    return uint32_t(tb::GetHandleSize(list) / sizeof(CustomListEntry));
}

static CustomListEntry* Entries(CustomList list) {
    return reinterpret_cast<CustomListEntry*>(list->bytes);
}

// An offset that names one of the volume's item records.
static bool IsItemOffset(uint32_t offset, uint32_t recordCount) {
    return offset >= kFirstItemOffset && (offset - kRootOffset) % kRecordSize == 0 &&
           (offset - kRootOffset) / kRecordSize < recordCount;
}

CustomList UpdBuildCustomList(CatalogWindowInfo* winInfo, const DataPtr& oldItem, const FileDirInfo& oldRecord) {
    // A folder on the disk may meet an old file of the same name and date;
    // a file's record has no children to carry over.
    if (oldItem.volume == nullptr || !(oldRecord.flags & kFDContainer)) return nullptr;
    CustomList list = nullptr;
    uint32_t used = 0;
    uint32_t room = 0;
    // A damaged chain could loop or leave the item area; no container has
    // more children than its volume has records.
    const uint32_t recordCount = VolumeRecordCount(oldItem.volume);
    uint32_t visitsLeft = recordCount;
    DataPtr child{oldItem.volume, oldRecord.firstChild};
    while (IsItemOffset(child.offset, recordCount) && visitsLeft-- > 0) {
        FileDirInfo record;
        GetFileData(child, record, winInfo->scratchRefNum);
        if (record.flags & kFDCustom) {
            if (used == room) {
                room = list ? room + kGrowth : std::min(uint32_t(oldRecord.childCount), kFirstRoom);
                if (room <= used) room = used + 1;
                size_t bytes = size_t(room) * sizeof(CustomListEntry);
                if (list == nullptr) list = tb::NewHandleClear(bytes);
                if (list == nullptr || (tb::GetHandleSize(list) != bytes && tb::SetHandleSize(list, bytes) != tb::noErr)) {
                    // Out of memory: nothing is carried over below this container.
                    UpdCleanUpCustomList(list);
                    return nullptr;
                }
            }
            Entries(list)[used++] = CustomListEntry{child, record};
        }
        child.offset = record.nextSibling;
    }
    if (list && used < room) tb::SetHandleSize(list, size_t(used) * sizeof(CustomListEntry));
    return list;
}

bool UpdFindInCustomList(CustomList& list, uint32_t created, const unsigned char* name, CatalogWindowInfo* winInfo,
                         DataPtr& oldItem, FileDirInfo& oldRecord, std::string_view unicodeName) {
    std::string oldUnicode;
    const uint32_t count = CustomListCount(list);
    for (uint32_t i = 0; i < count; i++) {
        // A copy: looking at the name may allocate and move the list's bytes.
        CustomListEntry entry = Entries(list)[i];
        if (entry.record.created != created) continue;
        Str255 itemName;
        if (GetItemName(winInfo, entry.item, entry.record, itemName) != tb::noErr) continue;
        if (UCompareString(itemName, name) != 0) continue;
        // A catalog written before UTF-8 names were kept matches by its Mac Roman names alone.
        if (GetUnicodeName(winInfo, entry.item, entry.record, oldUnicode) && oldUnicode != unicodeName) continue;

        oldItem = entry.item;
        oldRecord = entry.record;
        if (count == 1) {
            UpdCleanUpCustomList(list);
            list = nullptr;
        } else {
            CustomListEntry* entries = Entries(list);
            std::memmove(entries + i, entries + i + 1, size_t(count - i - 1) * sizeof(CustomListEntry));
            tb::SetHandleSize(list, size_t(count - 1) * sizeof(CustomListEntry));
        }
        return true;
    }
    return false;
}

void UpdCleanUpCustomList(CustomList list) {
    if (list) tb::DisposeHandle(list);
}
