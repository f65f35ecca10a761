// The folders kept for the application's own files.
#include "Sources/Palvek/utilities_files.h"

#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "Sources/Palvek/filing.h"
#include "Sources/Palvek/utilities.h"
#include "Toolbox/Clock.h"
#include "Toolbox/Text.h"
#include "Toolbox/Volumes.h"

// "$XDG_DATA_HOME", or "~/.local/share" when that is unset or not absolute.
static std::string UserDataFolder() {
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && data[0] == '/') return data;
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + "/.local/share";
}

// Makes each missing folder of an absolute path, mode 0700.
static bool MakeFolders(const std::string& path) {
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        struct stat st;
        if (stat(part.c_str(), &st) != 0 && mkdir(part.c_str(), 0700) != 0) return false;
        if (slash == std::string::npos) return true;
    }
}

tb::OSErr UFindAppFolder(const char* folderName, bool create, tb::FSRef& out) {
    const std::string path = UserDataFolder() + "/quorvane/" + folderName;
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        if (!create) return tb::fnfErr;
        if (!MakeFolders(path)) return tb::ioErr;
    }
    return tb::FSPathMakeRef(path, out);
}

tb::OSErr UFindLabelTemplateFolder(bool create, tb::FSRef& out) { return UFindAppFolder("label-templates", create, out); }
tb::OSErr UFindLabelSheetFolder(bool create, tb::FSRef& out) { return UFindAppFolder("label-sheets", create, out); }
tb::OSErr UFindParmFolder(bool create, tb::FSRef& out) { return UFindAppFolder("filters", create, out); }

tb::OSErr ULoadFolderMenu(std::vector<std::string>& items, const tb::FSRef& folder, const tb::OSType* types,
                          size_t typeCount) {
    items.clear();
    tb::FSIterator* iterator = nullptr;
    const tb::OSErr err = tb::FSOpenIterator(folder, iterator);
    if (err != tb::noErr) return err;
    tb::FSCatalogEntry entry;
    while (tb::FSGetCatalogInfoBulk(iterator, entry) == tb::noErr) {
        if (entry.info.nodeFlags & tb::kFSNodeIsDirectoryMask) continue;
        if (entry.info.finderInfo.fdCreator != kCatalogCreator) continue;
        bool listed = false;
        for (size_t t = 0; t < typeCount && !listed; ++t) listed = entry.info.finderInfo.fdType == types[t];
        if (!listed) continue;
        const size_t slash = entry.ref.path.rfind('/');
        items.push_back(slash == std::string::npos ? entry.ref.path : entry.ref.path.substr(slash + 1));
    }
    tb::FSCloseIterator(iterator);
    return tb::noErr;
}

tb::OSErr ULoadLabelTemplateMenu(std::vector<std::string>& items, const tb::FSRef& folder) {
    static const tb::OSType kTypes[] = {tb::FourCC("LTMP"), tb::FourCC("LTM2")};
    return ULoadFolderMenu(items, folder, kTypes, 2);
}

tb::OSErr ULoadLabelSheetMenu(std::vector<std::string>& items, const tb::FSRef& folder) {
    static const tb::OSType kTypes[] = {tb::FourCC("LPAG")};
    return ULoadFolderMenu(items, folder, kTypes, 1);
}

std::vector<tb::FSVolumeRefNum> LoadTempFileVolumeMenu(std::vector<std::string>& items) {
    items.clear();
    std::vector<tb::FSVolumeRefNum> list;
    tb::FSVolumeRefNum ref;
    tb::FSVolumeInfo info;
    for (int n = 1; tb::FSGetVolumeInfoByIndex(n, ref, info) == tb::noErr; ++n) {
        items.push_back(info.name);
        list.push_back(ref);
    }
    return list;
}

tb::OSErr GetTempFileVolumeInfo(const std::vector<tb::FSVolumeRefNum>& list, int16_t item, uint32_t& creationDate,
                                tb::Str255 name) {
    if (item < 1 || size_t(item) > list.size()) return tb::nsvErr;
    tb::FSVolumeInfo info;
    const tb::OSErr err = tb::FSGetVolumeInfo(list[size_t(item - 1)], info);
    if (err != tb::noErr) return err;
    creationDate = tb::UTCToLocalSecs(info.createDate);
    tb::UTF8ToPStr(info.name, name, sizeof(tb::Str255));
    return tb::noErr;
}

int16_t GetTempFileVolMenuItemNumber(const std::vector<tb::FSVolumeRefNum>& list, uint32_t creationDate,
                                     const unsigned char* name) {
    int16_t byName = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        uint32_t date = 0;
        tb::Str255 volumeName;
        if (GetTempFileVolumeInfo(list, int16_t(i + 1), date, volumeName) != tb::noErr) continue;
        if (!UEqualString(volumeName, name, false)) continue;
        if (date == creationDate) return int16_t(i + 1);
        if (!byName) byName = int16_t(i + 1);
    }
    return byName ? byName : 1;
}
