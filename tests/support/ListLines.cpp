// Display-order helpers for tests: line names forwards and backwards,
// children in chain order, and flag changes on stored records.
#include "tests/support/ListLines.h"

#include "Sources/Drawing/sorting.h"
#include "Sources/Windows/windows.h"
#include "tests/support/CatalogBuilder.h"

namespace qvtest {

// A walk longer than this has lost its way; tests stop rather than hang.
constexpr size_t kMaxLines = 100000;

std::vector<std::string> LinesForward(CatalogWindowInfo* cInfo) {
    std::vector<std::string> names;
    DataPtr ref;
    FileDirInfo rec;
    for (bool ok = GetFirstEntry(cInfo, ref, rec); ok && names.size() < kMaxLines;
         ok = GetNextEntry(cInfo, ref, true, ref, rec))
        names.push_back(ItemName(cInfo, ref));
    return names;
}

std::vector<std::string> LinesBackward(CatalogWindowInfo* cInfo) {
    std::vector<std::string> names;
    DataPtr ref;
    FileDirInfo rec;
    for (bool ok = GetLastEntry(cInfo, ref, rec); ok && names.size() < kMaxLines;
         ok = GetPrevEntry(cInfo, ref, ref, rec))
        names.push_back(ItemName(cInfo, ref));
    return names;
}

std::vector<std::string> ChildNames(CatalogWindowInfo* cInfo, const DataPtr& container) {
    std::vector<std::string> names;
    FileDirInfo rec = ReadRecord(cInfo, container);
    DataPtr child{container.volume, rec.firstChild};
    for (uint32_t k = 0; k < rec.childCount && child.offset != 0; ++k) {
        names.push_back(ItemName(cInfo, child));
        child.offset = ReadRecord(cInfo, child).nextSibling;
    }
    return names;
}

FileDirInfo ReadRecord(CatalogWindowInfo* cInfo, const DataPtr& item) {
    FileDirInfo rec;
    GetFileData(item, rec, cInfo->scratchRefNum);
    return rec;
}

void SetItemFlags(CatalogWindowInfo* cInfo, const DataPtr& item, uint16_t set, uint16_t clear) {
    FileDirInfo rec = ReadRecord(cInfo, item);
    rec.flags = uint16_t((rec.flags | set) & ~clear);
    PutFileData(item, rec, cInfo->scratchRefNum);
}

}  // namespace qvtest
