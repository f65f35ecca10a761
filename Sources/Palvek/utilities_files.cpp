// The folders kept for the application's own files.
#include "Sources/Palvek/utilities_files.h"

#include <algorithm>

#include "Sources/Palvek/filing.h"
#include "Sources/Palvek/filing_prefs.h"
#include "Sources/Palvek/utilities.h"
#include "Toolbox/Clock.h"
#include "Toolbox/DataFolders.h"
#include "Toolbox/Folders.h"
#include "Toolbox/Text.h"
#include "Toolbox/Volumes.h"

namespace {

// Finds the application's folders and files, gathers file names from the user's and the shipped
// folders into one list, and matches a remembered volume against the mounted ones. The file lists
// are built by UAppendFolderFiles, which filters by creator and type; the set of taken names
// handed from folder to folder lets the first folder that offers a name win. The volume functions
// share a list of reference numbers in which index i is menu entry i + 1, and PickVolume does the
// matching for both lookups. Nothing is kept between calls, so a volume list reflects the mounts
// at the time it was loaded.
constexpr tb::OSType kLabelTemplateTypes[] = {tb::FourCC("LTMP"), tb::FourCC("LTM2")};
constexpr tb::OSType kLabelSheetTypes[] = {tb::FourCC("LPAG")};
constexpr tb::OSType kParmTypes[] = {tb::FourCC("PARM")};

// A null or invalid folder counts as holding nothing, so callers can pass an absent one. Only the
// path is looked up, not the type or creator.
bool HasFile(const tb::FSRef* folder, const std::string& name) {
    tb::FSRef ref;
    return folder && folder->IsValid() && tb::FSPathMakeRef(folder->path + "/" + name, ref) == tb::noErr;
}

// The files of `folder`, then those of the shipped folders of that name.
tb::OSErr LoadWithShipped(std::vector<std::string>& items, const tb::FSRef& folder, const char* folderName,
                          const tb::OSType* types, size_t typeCount) {
    items.clear();
    std::set<std::string> taken;
    // Only this folder's error is answered: without a user folder the caller gets an error, yet
    // `items` can still hold shipped names.
    const tb::OSErr err = UAppendFolderFiles(items, folder, types, typeCount, nullptr, taken);
    for (const tb::FSRef& shipped : UShippedAppFolders(folderName))
        if (!folder.IsValid() || !tb::FSCompareFSRefs(shipped, folder))
            UAppendFolderFiles(items, shipped, types, typeCount, &folder, taken);
    return err;
}

// The index into `volumes` of the one of that name and date, else the first
// of that name; -1 when none has the name.
int PickVolume(const std::vector<tb::FSVolumeRefNum>& volumes, uint32_t creationDate, const unsigned char* name) {
    // Keeps the first match by name while the search for an exact match goes on. With volumes A
    // (date 5), B (date 9), A (date 9), asking for A with date 9 gives 2; asking for A with date 7
    // gives 0.
    int byName = -1;
    for (size_t i = 0; i < volumes.size(); ++i) {
        uint32_t date = 0;
        tb::Str255 volumeName;
        // Entries count from 1, hence i + 1. A volume whose details can't be read is passed over
        // rather than ending the search.
        if (GetTempFileVolumeInfo(volumes, int16_t(i + 1), date, volumeName) != tb::noErr ||
            !StoredPrefNameMatches(name, 63, volumeName))
            continue;
        if (date == creationDate) return int(i);
        if (byName < 0) byName = int(i);
    }
    return byName;
}

}  // namespace

tb::OSErr UFindAppFolder(const char* folderName, bool create, tb::FSRef& out) {
    return tb::FSFindUserDataFolder(folderName, create, out);
}

tb::OSErr UFindLabelTemplateFolder(bool create, tb::FSRef& out) {
    return UFindAppFolder(kLabelTemplatesFolderName, create, out);
}
tb::OSErr UFindLabelSheetFolder(bool create, tb::FSRef& out) {
    return UFindAppFolder(kLabelSheetsFolderName, create, out);
}
tb::OSErr UFindParmFolder(bool create, tb::FSRef& out) { return UFindAppFolder(kFiltersFolderName, create, out); }

std::vector<tb::FSRef> UShippedAppFolders(const char* folderName) { return tb::FSShippedDataFolders(folderName); }

tb::OSErr UFindAppFile(const char* folderName, const std::string& fileName, tb::FSRef& out) {
    std::vector<tb::FSRef> folders;
    tb::FSRef user;
    // Looked up without creating it, so a search makes no folder. It goes first in the list
    // because the loop below answers the first folder that has the file.
    if (UFindAppFolder(folderName, false, user) == tb::noErr) folders.push_back(user);
    for (const tb::FSRef& shipped : UShippedAppFolders(folderName)) folders.push_back(shipped);
    for (const tb::FSRef& folder : folders)
        if (tb::FSPathMakeRef(folder.path + "/" + fileName, out) == tb::noErr) return tb::noErr;
    return tb::fnfErr;
}

tb::OSErr UAppendFolderFiles(std::vector<std::string>& items, const tb::FSRef& folder, const tb::OSType* types,
                             size_t typeCount, const tb::FSRef* shadowing, std::set<std::string>& taken) {
    tb::FSIterator* iterator = nullptr;
    const tb::OSErr err = tb::FSOpenIterator(folder, iterator);
    // `items` and `taken` are still as the caller left them here.
    if (err != tb::noErr) return err;
    tb::FSCatalogEntry entry;
    while (tb::FSGetCatalogInfoBulk(iterator, entry) == tb::noErr) {
        const tb::FinderInfo& info = entry.info.finderInfo;
        // std::find answers the end pointer when the file's type is not among `types`.
        if ((entry.info.nodeFlags & tb::kFSNodeIsDirectoryMask) || info.fdCreator != kCatalogCreator ||
            std::find(types, types + typeCount, info.fdType) == types + typeCount)
            continue;
        const std::string name = tb::FSRefName(entry.ref);
        // The shadowing test comes first, so a name it hides never enters `taken`. A hiding file
        // need not be listed itself, since its type and creator are not checked. The insert both
        // tests and records: it reports false for a name an earlier folder gave.
        if (HasFile(shadowing, name) || !taken.insert(name).second) continue;
        items.push_back(name);
    }
    tb::FSCloseIterator(iterator);
    return tb::noErr;
}

tb::OSErr ULoadFolderMenu(std::vector<std::string>& items, const tb::FSRef& folder, const tb::OSType* types,
                          size_t typeCount) {
    items.clear();
    std::set<std::string> taken;
    return UAppendFolderFiles(items, folder, types, typeCount, nullptr, taken);
}

tb::OSErr ULoadLabelTemplateMenu(std::vector<std::string>& items, const tb::FSRef& folder) {
    // The count must equal the length of the type array, as UAppendFolderFiles reads that many
    // entries.
    return LoadWithShipped(items, folder, kLabelTemplatesFolderName, kLabelTemplateTypes, 2);
}

tb::OSErr ULoadLabelSheetMenu(std::vector<std::string>& items, const tb::FSRef& folder) {
    return LoadWithShipped(items, folder, kLabelSheetsFolderName, kLabelSheetTypes, 1);
}

tb::OSErr ULoadParmMenu(std::vector<std::string>& items, const tb::FSRef& folder) {
    return LoadWithShipped(items, folder, kFiltersFolderName, kParmTypes, 1);
}

std::vector<tb::FSVolumeRefNum> LoadTempFileVolumeMenu(std::vector<std::string>& items) {
    items.clear();
    std::vector<tb::FSVolumeRefNum> list;
    tb::FSVolumeRefNum ref;
    tb::FSVolumeInfo info;
    // Volume indexes start at 1 and the first error ends the list. Both vectors grow together,
    // which keeps a name and its volume at the same position.
    for (int n = 1; tb::FSGetVolumeInfoByIndex(n, ref, info) == tb::noErr; ++n) {
        items.push_back(info.name);
        list.push_back(ref);
    }
    return list;
}

tb::OSErr GetTempFileVolumeInfo(const std::vector<tb::FSVolumeRefNum>& list, int16_t item, uint32_t& creationDate,
                                tb::Str255 name) {
    // Testing for less than 1 first keeps a negative item from becoming a huge size_t.
    if (item < 1 || size_t(item) > list.size()) return tb::nsvErr;
    tb::FSVolumeInfo info;
    const tb::OSErr err = tb::FSGetVolumeInfo(list[size_t(item - 1)], info);
    if (err != tb::noErr) return err;
    // The outputs are written only once the volume has been read, so a failure leaves both
    // unchanged.
    creationDate = tb::UTCToLocalSecs(info.createDate);
    // The size is taken from the type because `name`, as a parameter, is only a pointer.
    tb::UTF8ToPStr(info.name, name, sizeof(tb::Str255));
    return tb::noErr;
}

int16_t GetTempFileVolMenuItemNumber(const std::vector<tb::FSVolumeRefNum>& list, uint32_t creationDate,
                                     const unsigned char* name) {
    const int index = PickVolume(list, creationDate, name);
    // Turns an index into a menu entry: 2 becomes 3, and -1 for no match becomes 1, the first
    // entry.
    return int16_t(index < 0 ? 1 : index + 1);
}

int16_t GetTempFileVolVRefNum(uint32_t creationDate, const unsigned char* name) {
    std::vector<std::string> names;
    // The names are needed only to satisfy the call; the match reads each volume's name again.
    const std::vector<tb::FSVolumeRefNum> volumes = LoadTempFileVolumeMenu(names);
    const int index = PickVolume(volumes, creationDate, name);
    return index < 0 ? kCacheVolumeRefNum : int16_t(volumes[size_t(index)]);
}

tb::OSErr UGetCurrentAppFolderRef(tb::FSRef* out) { return tb::FSFindApplicationFolder(*out); }

tb::OSErr UGetLongItemName(const tb::FSRef* ref, tb::Str255 out) {
    // Set before any check, so that every error return leaves a valid empty string.
    out[0] = 0;
    tb::FSCatalogInfo info;
    if (!ref || !ref->IsValid()) return tb::paramErr;
    if (tb::OSErr err = tb::FSGetCatalogInfo(*ref, info)) return err;
    const std::string name = tb::FSRefName(*ref);
    tb::FileNameToPStr(name.data(), name.size(), out);
    return tb::noErr;
}
