// Signatures of files and bundles.
#include "Sources/Palvek/utilities_bundles.h"

#include <map>
#include <string>

#include "Toolbox/PropertyLists.h"
#include "Toolbox/Text.h"

namespace {

// The four characters of a code, the first most significant; false for a
// text that is not one to four Mac Roman characters (shorter ones end in blanks).
bool CodeOf(const std::map<std::string, std::string>& list, const char* key, tb::OSType& out) {
    const auto it = list.find(key);
    tb::Str255 chars;
    if (it == list.end() || !tb::UTF8ToMacRomanExact(it->second, chars, 5) || chars[0] == 0) return false;
    out = 0;
    for (int i = 1; i <= 4; ++i) out = (out << 8) | (i <= chars[0] ? chars[i] : uint8_t(' '));
    return true;
}

}  // namespace

tb::OSErr UGetSigsFromFile(const tb::FSRef* ref, tb::OSType* type, tb::OSType* creator) {
    if (!ref || !ref->IsValid()) return tb::paramErr;
    tb::FSCatalogInfo info;
    const tb::OSErr err = tb::FSGetCatalogInfo(*ref, info);
    if (err != tb::noErr) return err;
    std::map<std::string, std::string> list;
    if ((info.nodeFlags & tb::kFSNodeIsDirectoryMask) &&
        tb::ReadPropertyListStrings(ref->path + "/Contents/Info.plist", list)) {
        tb::OSType code;
        if (type && CodeOf(list, "CFBundlePackageType", code)) *type = code;
        if (creator && CodeOf(list, "CFBundleSignature", code)) *creator = code;
        return tb::noErr;
    }
    if (type) *type = info.finderInfo.fdType;
    if (creator) *creator = info.finderInfo.fdCreator;
    return tb::noErr;
}
