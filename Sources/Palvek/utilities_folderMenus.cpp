// Folder menus.
#include "Sources/Palvek/utilities_folderMenus.h"

#include <algorithm>
#include <string>
#include <vector>

#include "Sources/Palvek/menus.h"
#include "Sources/Palvek/utilities_files.h"
#include "Toolbox/Text.h"

namespace {

// Deletes the items from `firstItem` on and appends one per name, each as
// the catalog name of the file.
void FillMenu(MenuRef menu, int16_t firstItem, const std::vector<std::string>& names) {
    ClearMenu(menu, firstItem);
    for (const std::string& name : names) {
        tb::Str255 text;
        tb::FileNameToPStr(name.data(), name.size(), text);
        // The name is set as plain text: no character of it acts on the item.
        const unsigned char placeholder[] = "\x07*error*";
        tb::AppendMenuItemText(menu, placeholder);
        tb::SetMenuItemText(menu, tb::CountMenuItems(menu), text);
    }
}

// `load` with the user's folder, or none (the shipped files alone).
tb::OSErr LoadMenu(MenuRef menu, const tb::FSRef* folder, int16_t firstItem,
                   tb::OSErr (*load)(std::vector<std::string>&, const tb::FSRef&)) {
    std::vector<std::string> names;
    const tb::FSRef none;
    tb::OSErr err = load(names, folder ? *folder : none);
    if (!folder || !folder->IsValid()) err = tb::fnfErr;
    FillMenu(menu, firstItem, names);
    return err;
}

}  // namespace

tb::OSErr ULoadFolderMenu(MenuRef menu, const tb::FSRef* folder, int16_t firstItem, uint32_t typeCount,
                          const tb::OSType* types) {
    std::vector<std::string> names;
    const tb::OSErr err = folder && folder->IsValid() ? ULoadFolderMenu(names, *folder, types, typeCount)
                                                      : tb::OSErr(tb::fnfErr);
    FillMenu(menu, firstItem, names);
    return err;
}

tb::OSErr ULoadParmMenu(MenuRef menu, const tb::FSRef* folder, int16_t firstItem) {
    return LoadMenu(menu, folder, firstItem, ULoadParmMenu);
}

tb::OSErr ULoadLabelSheetMenu(MenuRef menu, const tb::FSRef* folder, int16_t firstItem) {
    return LoadMenu(menu, folder, firstItem, ULoadLabelSheetMenu);
}

tb::OSErr ULoadLabelTemplateMenu(MenuRef menu, const tb::FSRef* folder, int16_t firstItem) {
    return LoadMenu(menu, folder, firstItem, ULoadLabelTemplateMenu);
}

void UncheckMenu(MenuRef menu, int16_t first) {
    for (int item = std::max<int>(first, 1); item <= tb::CountMenuItems(menu); ++item)
        tb::CheckMenuItem(menu, tb::MenuItemIndex(item), false);
}
