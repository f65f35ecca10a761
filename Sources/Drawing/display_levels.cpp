// Hierarchy levels and open folders of a catalog window.
#include "Sources/Drawing/display_levels.h"

#include <new>
#include <vector>

#include "Sources/Drawing/display.h"
#include "Sources/Drawing/display_scroll.h"
#include "Sources/Drawing/drawData.h"
#include "Sources/Drawing/sorting.h"
#include "Sources/Drawing/windowComponents_status.h"
#include "Sources/Interface/selection.h"
#include "Sources/MoreInterface/operationStatus.h"
#include "Sources/MoreInterface/utilization_hierarchy.h"
#include "Sources/Palvek/menus.h"
#include "Sources/Palvek/palvek.h"
#include "Sources/Palvek/utilities_scroll.h"
#include "Toolbox/Icons.h"
#include "Toolbox/Menus.h"

namespace {

// Records are handled as copies: a change to one counts for nothing until Write stores it, so the
// functions below read a record, alter its flags and write it back.
void Read(CatalogWindowInfo* c, const DataPtr& ref, FileDirInfo& record) { GetFileData(ref, record, c->scratchRefNum); }
void Write(CatalogWindowInfo* c, const DataPtr& ref, const FileDirInfo& record) {
    PutFileData(ref, record, c->scratchRefNum);
}
bool ShowsHidden(const CatalogWindowInfo* c) { return (c->viewFlags & kViewShowHidden) != 0; }
bool IsOpenContainer(const FileDirInfo& r) { return (r.flags & kFDContainer) && (r.flags & kFDExpanded); }

// Calls `visit` for each child along the sibling chain, bounded by the
// volume's record count so that a damaged chain cannot loop.
template <typename Visit>
void ForEachChild(CatalogWindowInfo* c, const DataPtr& spec, const FileDirInfo& record, Visit visit) {
    // An item that is not a container, or a container without children, gets no visits; callers
    // therefore need no test of their own.
    if (!(record.flags & kFDContainer) || record.firstChild == 0) return;
    DataPtr child{spec.volume, record.firstChild};
    for (uint32_t steps = VolumeRecordCount(spec.volume); child.offset != 0 && steps > 0; --steps) {
        FileDirInfo childRecord;
        Read(c, child, childRecord);
        // The link to the next sibling is saved before the visit, because `visit` receives the
        // record by reference and may change or store it, or work through a whole subtree.
        const uint32_t next = childRecord.nextSibling;
        visit(child, childRecord);
        child.offset = next;
    }
}

DataPtr ParentOf(const DataPtr& spec, const FileDirInfo& record) { return DataPtr{spec.volume, record.parent}; }

// A new first item of the hierarchy menu for the level of `spec`: the
// container's display name and, when it has one, its icon.
void InsertLevelItem(CatalogWindowInfo* c, const DataPtr& spec) {
    static const unsigned char kError[] = "\x07*error*";
    // Inserting after item 0 puts the new item at the front, which is why the calls below address
    // it as item 1. The text is a placeholder with a leading length byte, 7 for the seven
    // characters of *error*, until the display name replaces it.
    tb::InsertMenuItemText(hierarchyMenu, kError, 0);
    FileDirInfo record;
    Read(c, spec, record);
    tb::SetMenuItemTextUTF8(hierarchyMenu, 1, GetItemNameUTF8(c, spec, record));
    if (tb::IconRef icon = DDGetIcon(c, spec, record)) {
        tb::SetMenuItemIconHandle(hierarchyMenu, 1, tb::kMenuIconRefType, icon);  // the item holds its own
        tb::ReleaseIconRef(icon);
    }
}

void PushMenuItem(CatalogWindowInfo* c, const DataPtr& spec) {
    if (!hierarchyMenu) return;
    InsertLevelItem(c, spec);
    // The item that was at the front is now item 2 and loses its check mark to the new one.
    tb::CheckMenuItem(hierarchyMenu, 2, false);
    tb::CheckMenuItem(hierarchyMenu, 1, true);
}

// Lines from p's first child down to `target` with p open meanwhile; -1
// when the walk leaves p's volume first.
int32_t LinesInside(CatalogWindowInfo* c, const DataPtr& p, const DataPtr& target) {
    FileDirInfo pRecord;
    Read(c, p, pRecord);
    const uint16_t saved = pRecord.flags;
    pRecord.flags |= kFDExpanded;
    Write(c, p, pRecord);
    int32_t count = -1;
    DataPtr at;
    FileDirInfo record;
    // An entry at kRootOffset is the root of a volume, so meeting one means the walk has run past
    // the last entry inside p.
    if (GetNextEntry(c, p, true, at, record) && at.offset != kRootOffset) {
        count = 0;
        while (!(at.volume == target.volume && at.offset == target.offset)) {
            if (!GetNextEntry(c, at, true, at, record) || at.offset == kRootOffset) break;
            ++count;
        }
    }
    // The record is read again before its old flags go back, so that its other fields keep
    // whatever is stored by now.
    Read(c, p, pRecord);
    pRecord.flags = saved;
    Write(c, p, pRecord);
    return count;
}

}  // namespace

// Adds to lineCount instead of recounting: three shown children, one of them open with two shown
// children of its own, add 5. The container's own line is not counted here, as it was a line
// before it was opened.
void OpenHierarchy(CatalogWindowInfo* cInfo, const DataPtr& spec, FileDirInfo& record) {
    SortDirectory(cInfo, spec, record);
    if (spec.offset == kRootOffset) TryToFreeRAM(cInfo, spec.volume);
    ForEachChild(cInfo, spec, record, [&](const DataPtr& child, FileDirInfo& childRecord) {
        StepLongOperation(kOSDontActivateProgressWindow);
        // Returning here also skips the recursion, so nothing below a hidden container becomes a
        // line while hidden items are not shown.
        if ((childRecord.flags & kFDHidden) && !ShowsHidden(cInfo)) return;
        cInfo->lineCount += 1;
        childRecord.flags |= kFDListed;
        Write(cInfo, child, childRecord);
        if (IsOpenContainer(childRecord)) OpenHierarchy(cInfo, child, childRecord);
    });
}

// The reverse of OpenHierarchy, walking the same open containers. The container itself keeps its
// line.
void CloseHierarchy(CatalogWindowInfo* cInfo, WindowRef window, const DataPtr& spec, const FileDirInfo& record) {
    ForEachChild(cInfo, spec, record, [&](const DataPtr& child, FileDirInfo& childRecord) {
        StepLongOperation(kOSDontActivateProgressWindow);
        // Children that were not lines, such as hidden ones, were never added to the count and so
        // are not taken off. The second test keeps the count from dropping below zero.
        if ((childRecord.flags & kFDListed) && cInfo->lineCount > 0) cInfo->lineCount -= 1;
        childRecord.flags &= uint16_t(~kFDListed);
        if (childRecord.flags & kFDSelected) {
            // The selection list and the kFDSelected flag describe the same state, so the entry
            // leaves the list in the same step as the flag is cleared.
            RemoveSelectionFromList(cInfo, window, child, false, false);
            childRecord.flags &= uint16_t(~kFDSelected);
        }
        Write(cInfo, child, childRecord);
        if (IsOpenContainer(childRecord)) CloseHierarchy(cInfo, window, child, childRecord);
    });
}

// Does not ask whether `spec` itself is open. GoDownInHierarchy depends on that, since it leaves
// the new level's container closed and still needs its children as lines. Unlike OpenHierarchy, it
// leaves lineCount alone and returns the number.
uint32_t SetEntriesToVisible(CatalogWindowInfo* cInfo, const DataPtr& spec, bool hiddenAbove) {
    FileDirInfo record;
    Read(cInfo, spec, record);
    if (record.descendantCount == 0) return 0;
    uint32_t lines = 0;
    ForEachChild(cInfo, spec, record, [&](const DataPtr& child, FileDirInfo& childRecord) {
        StepLongOperation(kOSDontActivateProgressWindow);
        const bool hidden = hiddenAbove || (childRecord.flags & kFDHidden);
        const uint16_t before = childRecord.flags;
        if (!hidden || ShowsHidden(cInfo)) {
            childRecord.flags |= kFDListed;
            lines += 1;
        } else {
            childRecord.flags &= uint16_t(~kFDListed);
        }
        // Records whose flags come out the same are not stored again.
        if (childRecord.flags != before) Write(cInfo, child, childRecord);
        // Open containers are entered even when they are hidden, so that kFDListed left over from
        // an earlier setting is cleared below them. As `hidden` is passed down, such a subtree
        // adds 0 lines.
        if (IsOpenContainer(childRecord)) lines += SetEntriesToVisible(cInfo, child, hidden);
    });
    return lines;
}

// lineCount is not adjusted here, so a caller has to recount, as GoUpInHierarchy does through
// RecountShownLines.
void SetEntriesToInvisible(CatalogWindowInfo* cInfo, const DataPtr& spec) {
    FileDirInfo record;
    Read(cInfo, spec, record);
    ForEachChild(cInfo, spec, record, [&](const DataPtr& child, FileDirInfo& childRecord) {
        childRecord.flags &= uint16_t(~(kFDListed | kFDSelected));
        Write(cInfo, child, childRecord);
        if (IsOpenContainer(childRecord)) SetEntriesToInvisible(cInfo, child);
    });
}

// A shown volume root is a line itself, and an open one adds the lines below it: two shown
// volumes, one open with four lines inside, give 1 + 1 + 4 = 6.
uint32_t SetRootEntriesToVisible(CatalogWindowInfo* cInfo) {
    uint32_t lines = 0;
    for (VolumeHandle v = cInfo->volumeListHead; v; v = v->nextVolume) {
        FileDirInfo root;
        Read(cInfo, {v, kRootOffset}, root);
        if ((root.flags & kFDHidden) && !ShowsHidden(cInfo)) continue;
        lines += 1;
        if (root.flags & kFDExpanded) lines += SetEntriesToVisible(cInfo, {v, kRootOffset}, false);
    }
    return lines;
}

// Depends on levelStack, so it has to run after a change of level, not before.
void RecountShownLines(CatalogWindowInfo* cInfo) {
    cInfo->lineCount = cInfo->levelStack ? SetEntriesToVisible(cInfo, cInfo->levelStack->spec, false)
                                         : SetRootEntriesToVisible(cInfo);
}

void GoDownInHierarchy(CatalogWindowInfo* cInfo, WindowRef window, DataPtr spec, int32_t line) {
    ReallocateBuffer();
    ClearSelectionList(cInfo, window, false);
    // The target's children become the top lines; the target itself is left closed.
    FileDirInfo target;
    Read(cInfo, spec, target);
    target.flags |= kFDExpanded;
    SortDirectory(cInfo, spec, target);
    // The open flag is set just for the sort and cleared before the record is stored.
    target.flags &= uint16_t(~kFDExpanded);
    Write(cInfo, spec, target);

    int64_t k;
    if (cInfo->levelStack) {
        // One level is needed for each step of depth: with a level of depth 1 shown and a target
        // of depth 3, k is 2, for the target and its parent.
        k = int64_t(target.depth) - int64_t(cInfo->levelStack->depth);
    } else {
        // From All Disks the volume root, depth 0, needs a level as well, hence the extra one: a
        // target of depth 2 gives k = 3.
        k = int64_t(target.depth) + 1;
        TryToFreeRAM(cInfo, spec.volume);
    }
    if (k < 1) k = 1;

    // The new levels from the target outwards.
    std::vector<HierarchyLevel*> levels;
    DataPtr at = spec;
    FileDirInfo atRecord = target;
    int32_t L = line;
    for (int64_t i = 0; i < k; ++i) {
        auto* level = new (std::nothrow) HierarchyLevel;
        if (!level) break;
        level->spec = at;
        level->depth = atRecord.depth;
        // The outermost new level lies directly in the view shown until now, so its line there is
        // the L worked out so far.
        if (i == k - 1 || at.offset == kRootOffset) {
            level->line = L;
            levels.push_back(level);
            break;
        }
        const DataPtr parent = ParentOf(at, atRecord);
        // `line` counts in the current view, but a level stores its line in the view of the level
        // outside it, so the position inside the parent has to be found.
        const int32_t count = LinesInside(cInfo, parent, at);
        if (count < 0) {
            level->line = L;
            L -= 1;
        } else {
            level->line = count;
            L = L - count - 1;
        }
        levels.push_back(level);
        at = parent;
        Read(cInfo, at, atRecord);
    }
    // Levels were gathered from the target outwards and are linked in reverse, so the target ends
    // up as the head of levelStack and as the first menu item.
    for (auto it = levels.rbegin(); it != levels.rend(); ++it) {
        (*it)->outer = cInfo->levelStack;
        cInfo->levelStack = *it;
        PushMenuItem(cInfo, (*it)->spec);
    }

    cInfo->lineCount = SetEntriesToVisible(cInfo, spec, false);
    cInfo->rebuildPane1 = cInfo->rebuildPane2 = 1;
    // Top lines start at 0 and the bars go to their minimum to match, since the line numbers of
    // the old view mean nothing in the new one.
    cInfo->pane1TopLine = cInfo->pane2TopLine = 0;
    USetLongScrollBarValue(&cInfo->pane1ScrollBar, UGetLongScrollBarMinimum(&cInfo->pane1ScrollBar));
    USetLongScrollBarValue(&cInfo->pane2ScrollBar, UGetLongScrollBarMinimum(&cInfo->pane2ScrollBar));
    CMarkWindowContentAsDirty(cInfo);
    if (window) CDrawWindow(window);
}

void GoUpInHierarchy(CatalogWindowInfo* cInfo, WindowRef window) {
    HierarchyLevel* level = cInfo->levelStack;
    if (!level) return;
    ClearSelectionList(cInfo, window, false);
    // The container left was closed in the outer view, so its contents must lose kFDListed before
    // the outer level is counted.
    SetEntriesToInvisible(cInfo, level->spec);
    cInfo->levelStack = level->outer;
    SortEntireList(cInfo);
    RecountShownLines(cInfo);
    cInfo->rebuildPane1 = cInfo->rebuildPane2 = 1;
    if (cInfo->volumeRemoved) cInfo->recountSelection = 1;
    FileDirInfo record;
    Read(cInfo, level->spec, record);
    AddASelection(cInfo, window, level->spec, record, level->line - cInfo->pane1TopLine, false, 0, false);
    // The last remaining item stands for All Disks and is never deleted here.
    if (hierarchyMenu && tb::CountMenuItems(hierarchyMenu) > 1) {
        tb::DeleteMenuItem(hierarchyMenu, 1);
        tb::CheckMenuItem(hierarchyMenu, 1, true);
    }
    // The level is freed last because its spec and line are still needed for the selection after
    // it has been unlinked.
    delete level;
}

void DisplayAllDisks(CatalogWindowInfo* cInfo, WindowRef window) {
    if (!cInfo->levelStack) return;
    while (cInfo->levelStack) GoUpInHierarchy(cInfo, window);
    if (window) SetUpWindowTitle(cInfo, window);
}

void SetupPopupMenu(CatalogWindowInfo* cInfo) {
    ClearPopupMenu(false);
    if (!hierarchyMenu) return;
    // The top level's item, the one item left, shows the disks' icon.
    uint8_t iconType = tb::kMenuNoIcon;
    const uint16_t top = tb::CountMenuItems(hierarchyMenu);
    if (top >= 1 && tb::GetMenuItemIconHandle(hierarchyMenu, top, &iconType, nullptr) == tb::noErr &&
        iconType == tb::kMenuNoIcon)
        tb::SetMenuItemIconHandle(hierarchyMenu, top, tb::kMenuIconRefType, AllDisksIcon());
    if (!cInfo || !cInfo->levelStack) return;
    std::vector<HierarchyLevel*> outward;
    for (HierarchyLevel* l = cInfo->levelStack; l; l = l->outer) outward.push_back(l);
    // InsertLevelItem adds at the front, so going from the outermost level inwards leaves the
    // innermost on top: levels A, B, C are inserted in that order and read C, B, A, then All
    // Disks.
    for (auto it = outward.rbegin(); it != outward.rend(); ++it) InsertLevelItem(cInfo, (*it)->spec);
    const uint16_t count = tb::CountMenuItems(hierarchyMenu);
    for (uint16_t i = 1; i <= count; ++i) tb::CheckMenuItem(hierarchyMenu, i, i == 1);
}

void HandleHierarchyMenuItem(CatalogWindowInfo* cInfo, WindowRef window, uint16_t item) {
    if (item <= 1) return;
    // Item 1 is the level already shown, so item n means n - 1 steps up: item 3 leaves two levels.
    for (uint16_t i = 1; i < item && cInfo->levelStack; ++i) GoUpInHierarchy(cInfo, window);
    UpdatePanes(cInfo, window);  // the container left is selected: into view in each pane
    SetUpWindowTitle(cInfo, window);
    CMarkWindowContentAsDirty(cInfo);
    CDrawWindow(window);
    DrawHierarchyLevel(cInfo, window, false);
}
