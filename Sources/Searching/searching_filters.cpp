// The filter Find Again and Find All repeat.
#include "Sources/Searching/searching_filters.h"

#include <cstring>
#include <string>
#include <vector>

#include "Sources/Dialogs/dialogs.h"
#include "Sources/Interface/selection.h"
#include "Sources/Palvek/dataMem.h"
#include "Sources/Palvek/filing_filters.h"
#include "Sources/Palvek/filing_prefs.h"
#include "Sources/Palvek/utilities.h"
#include "Sources/Palvek/utilities_files.h"
#include "Sources/SearchDialogs/filterDialogs.h"
#include "Sources/SearchDialogs/filterOptionDialogs.h"
#include "Sources/Searching/searching_commands.h"
#include "Sources/Windows/windows.h"
#include "Toolbox/Memory.h"

namespace {

// Copies the sibling list from `first` on with all members below it; the
// copies' parent is `parent`. Sibling lists are walked in a loop, only
// groups are descended into.
ParmHandle CopyList(ParmHandle first, ParmHandle parent, bool& failed) {
    // Null is a valid result for an empty list, so `failed` alone tells the callers that memory
    // ran out.
    ParmHandle head = nullptr, last = nullptr;
    for (ParmHandle p = first; p; p = Parm(p).next) {
        const size_t size = tb::GetHandleSize(p);
        ParmHandle copy = tb::NewHandleClear(size);
        if (!copy) {
            failed = true;
            DisposeFilter(head);
            return nullptr;
        }
        std::memcpy(copy->bytes, p->bytes, size);
        // The byte copy brought over the original's four links. They are replaced at once, so that
        // disposing of a partial copy cannot follow them into the original tree.
        SearchParm& c = Parm(copy);
        c.parent = parent;
        c.previous = last;
        c.next = nullptr;
        c.firstChild = nullptr;
        // The copy joins the list before its members are copied, so `head` reaches everything made
        // so far if the descent fails.
        if (last) Parm(last).next = copy;
        else head = copy;
        last = copy;
        if (Parm(p).firstChild) {
            c.firstChild = CopyList(Parm(p).firstChild, copy, failed);
            // The failed inner call has already freed its own level and returned null, so nothing
            // is freed twice here.
            if (failed) {
                DisposeFilter(head);
                return nullptr;
            }
        }
    }
    return head;
}

}  // namespace

ParmHandle CopyFilter(ParmHandle tree) {
    bool failed = false;
    return CopyList(tree, nullptr, failed);
}

bool SetRepeatedFilter(ParmHandle tree) {
    // The copy is made before the old tree is freed, so `tree` may be gFilterParm itself.
    ParmHandle copy = CopyFilter(tree);
    DisposeFilter(gFilterParm);
    gFilterParm = copy;
    return copy != nullptr || tree == nullptr;
}

bool CheckForItemInFolder(const tb::FSRef& folder, const unsigned char* name) {
    tb::FSIterator* iterator = nullptr;
    // A folder that cannot be opened counts as not holding the name.
    if (tb::FSOpenIterator(folder, iterator) != tb::noErr) return false;
    bool found = false;
    tb::FSCatalogEntry entry;
    // Testing `found` first stops the listing at the match. Any error, the end of the folder
    // included, also ends it.
    while (!found && tb::FSGetCatalogInfoBulk(iterator, entry) == tb::noErr)
        found = UEqualString(entry.name, name, false);
    tb::FSCloseIterator(iterator);
    return found;
}

namespace {

constexpr int16_t kFilterNotSavedAlert = 92;

bool NameTaken(const std::vector<tb::FSRef>& folders, const unsigned char* name) {
    for (const tb::FSRef& folder : folders)
        if (CheckForItemInFolder(folder, name)) return true;
    return false;
}

}  // namespace

void AutoFilterName(const unsigned char* itemName, tb::Str31 out) {
    constexpr int kMaxChars = 31;
    tb::Str255 base;
    tb::PStrCopy(base, itemName, sizeof base);
    // Byte 0 is the length, so the characters start at 1. Colons go before the folders are
    // searched, so the name compared is the one returned.
    for (int i = 1; i <= base[0]; ++i)
        if (base[i] == ':') base[i] = '-';
    std::vector<tb::FSRef> folders;
    tb::FSRef user;
    if (UFindParmFolder(false, user) == tb::noErr) folders.push_back(user);
    for (const tb::FSRef& shipped : UShippedAppFolders(kFiltersFolderName)) folders.push_back(shipped);

    tb::Str255 name;
    tb::PStrCopy(name, base, sizeof(tb::Str31));
    // Each try is rebuilt from `base`, so suffixes never pile up. For a 31-character name, "-1"
    // keeps 29 characters and "-10" keeps 28, 31 in all; "Notes" simply becomes "Notes-1". The
    // test of n ends the loop should the counter wrap to 0.
    for (uint32_t n = 1; NameTaken(folders, name) && n != 0; ++n) {
        const std::string suffix = "-" + std::to_string(n);
        const size_t keep = std::min<size_t>(base[0], kMaxChars - suffix.size());
        name[0] = uint8_t(keep + suffix.size());
        std::memcpy(name + 1, base + 1, keep);
        std::memcpy(name + 1 + keep, suffix.data(), suffix.size());
    }
    tb::PStrCopy(out, name, sizeof(tb::Str31));
}

void DoMakeFilterFromFile(CatalogWindowInfo* cInfo) {
    if (!cInfo || !cInfo->selectionHead) return;
    const DataPtr item = cInfo->selectionHead->spec;
    FileDirInfo record;
    GetFileData(item, record, cInfo->scratchRefNum);
    // The new tree passes to exactly one slot below, which then owns it.
    ParmHandle made = AutoFilterMaker(cInfo, item, record, gAutoFilterFlags);
    ResolveFilter(made);
    MaxMinFilter(made, false);
    if (!gSaveAutoFilter) {
        DisposeFilter(gUntitledFilterParm);
        gUntitledFilterParm = made;
        parmInUse[0] = 0;
    } else {
        DisposeFilter(gSavedFilterParm);
        gSavedFilterParm = made;
        tb::Str255 itemName;
        GetItemName(cInfo, item, record, itemName);
        // The name goes straight into parmInUse, so a failed write has to clear it again.
        AutoFilterName(itemName, parmInUse);
        // A filter that cannot be written stays in use, as the untitled one.
        tb::OSErr err = tb::noErr;
        if (!WriteFilterToDisk(made, parmInUse, false, &err)) {
            FileError(kFilterNotSavedAlert, err);
            parmInUse[0] = 0;
            DisposeFilter(gUntitledFilterParm);
            // The tree moves between slots and the saved slot is emptied, leaving it a single
            // owner. `made` still points to it for the copy below.
            gUntitledFilterParm = gSavedFilterParm;
            gSavedFilterParm = nullptr;
        }
    }
    // The repeated filter is a separate copy, so later changes to either slot leave it alone.
    SetRepeatedFilter(made);
    recentSearchWasSimple = 0;
}
