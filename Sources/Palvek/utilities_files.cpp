// The folders kept for the application's own files.
#include "Sources/Palvek/utilities_files.h"

#include <sys/stat.h>

#include <cstdlib>
#include <string>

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
