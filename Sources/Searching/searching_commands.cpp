// The Find commands. The menus stay disabled from the start of Find to its
// end, so nothing changes the catalog while the dialog or the search runs;
// every way out enables them again.
#include "Sources/Searching/searching_commands.h"

#include <cstdint>
#include <cstring>

#include "Sources/Dialogs/dialogs.h"
#include "Sources/Palvek/filing_filters.h"
#include "Sources/Interface/selection.h"
#include "Sources/MoreInterface/operationStatus.h"
#include "Sources/Palvek/utilities.h"
#include "Sources/Reports/reportWindow.h"
#include "Sources/SearchDialogs/filterDialogs.h"
#include "Sources/SearchDialogs/searchDialogs.h"
#include "Sources/Searching/searching_filters.h"
#include "Sources/Searching/searching_window.h"
#include "Sources/Windows/windows.h"
#include "Toolbox/Dialogs.h"
#include "Toolbox/Menus.h"

// Takes criteria from a dialog, resolves them, starts the progress window, runs one search mode
// and shows the hits as the selection or in the search report. DoFind and DoFilterFind prepare
// their criteria differently but both end in RunFindSearch, while DoFindAgain and DoFindAll skip
// the dialog and reuse a stored list. Criteria and choices stay in these globals between commands.
// Resolution has to come before a search, because it binds the test that evaluation calls.
ParmHandle gSearchParm = nullptr;
ParmHandle gFilterParm = nullptr;
ParmHandle gUntitledFilterParm = nullptr;
ParmHandle gSavedFilterParm = nullptr;
tb::Str31 parmInUse = {0};
uint8_t recentSearchWasSimple = 1;
uint8_t gSSAllDisks = 0, gSSWithinSelections = 0, gSSSelectionsOnly = 0, gSSFindAll = 1, gSSBuildList = 1;
uint8_t gFSAllDisks = 0, gFSWithinSelections = 0, gFSSelectionsOnly = 0, gFSFindAll = 1, gFSBuildList = 1;
uint8_t gFSUseFilter = 1;

namespace {

// The criteria Find Again and Find All repeat, with their all-disks choice.
ParmHandle RepeatedCriteria(bool& allDisks) {
    // The flag starts at 1 while no simple chain exists yet, so the chain is checked too and the
    // filter is the fallback. The result may be null, which callers must check.
    if (recentSearchWasSimple && gSearchParm) {
        allDisks = gSSAllDisks != 0;
        return gSearchParm;
    }
    allDisks = gFSAllDisks != 0;
    return gFilterParm;
}

void ArmSearchProgress(const char* messageKey, bool useBar, int32_t steps, bool abortable) {
    tb::Str255 title, text, aux;
    UGetLocalizedPString("progress bar string search title", title);
    UGetLocalizedPString(messageKey, text);
    UGetLocalizedPString("progress bar string search default aux text", aux);
    StartStatusBox(title, text, useBar, true, steps, abortable);
    SetStatusWindowAuxText(aux);
}

// A dialog's five choices; listing implies finding every hit.
SearchChoices Choices(uint8_t allDisks, uint8_t within, uint8_t only, uint8_t findAll, uint8_t list) {
    SearchChoices choices;
    choices.allDisks = allDisks != 0;
    choices.withinSelections = within != 0;
    choices.selectionsOnly = only != 0;
    // With findAll 0 and list 1 this gives true. Otherwise RunFindSearch would pick a find-first
    // mode, which takes no list argument, and then try to open a report.
    choices.findAll = findAll != 0 || list != 0;
    choices.list = list != 0;
    return choices;
}

// Builds a one-record filter for a single search over all disks and frees it afterwards, so the
// stored criteria of the Find commands stay untouched.
void SelectDisksBy(CatalogWindowInfo* cInfo, tb::Window* window, int16_t criterion, uint32_t value) {
    ParmHandle parm = NewSearchParm();
    if (!parm) return;
    SearchParm& p = Parm(parm);
    p.criterion = criterion;
    // Operator 1 is kDateOn for the label date and kMatchIs for the attribute, so one value serves
    // both callers.
    p.op = 1;
    p.value = value;
    ResolveFilter(parm);
    if (!FindAll(cInfo, window, parm, true, false)) SWDoBeep();
    DisposeFilter(parm);
    ClearSearchBuffer();
}

}  // namespace

bool HavePreviousSearch() { return gSearchParm != nullptr || gFilterParm != nullptr; }

bool RunFindSearch(CatalogWindowInfo* cInfo, tb::Window* window, ParmHandle chain, const SearchChoices& choices,
                   bool filterSearch) {
    bool found = false;
    // The narrowest scope wins: with both selection choices set, only the selected items
    // themselves are tested.
    if (choices.selectionsOnly) {
        ArmSearchProgress("progress bar string search selections only message", true, int32_t(cInfo->selectedItems),
                          false);
        found = choices.findAll ? DoFindAllInSelectionsOnly(cInfo, window, chain, choices.allDisks, choices.list)
                                : DoFindFirstInSelectionsOnly(cInfo, window, chain, choices.allDisks);
    } else if (choices.withinSelections) {
        // A filter search shows no bar in this scope, so it passes INT32_MAX as the step count and
        // skips counting the items.
        ArmSearchProgress("progress bar string search within selections message", !filterSearch,
                          filterSearch ? INT32_MAX : SCountItemsWithinSelection(cInfo), true);
        found = choices.findAll ? DoFindAllWithinSelections(cInfo, window, chain, choices.allDisks, choices.list)
                                : DoFindFirstWithinSelections(cInfo, window, chain, choices.allDisks);
    } else {
        const uint32_t steps = CountItemsToSearch(cInfo, choices.allDisks);
        // The count is unsigned but the steps are signed: 3,000,000,000 items become 2,147,483,647
        // steps instead of a negative number. In this scope the user can stop only a search that
        // builds a list.
        ArmSearchProgress("progress bar string search all message", true,
                          int32_t(steps > uint32_t(INT32_MAX) ? INT32_MAX : steps), choices.list);
        found = choices.findAll ? FindAll(cInfo, window, chain, choices.allDisks, choices.list)
                                : DoFindFirst(cInfo, window, chain, choices.allDisks);
    }
    ClearSearchBuffer();
    // The stop flag is read before the reset, so the outcome cannot depend on what the reset does
    // to it. A stopped search counts as failed even if it already had hits.
    const bool stopped = longOperationAborted;
    ResetLongOperation();
    if (!found || stopped) {
        DisposeSearchResults();
        return false;
    }
    if (choices.list) {
        // On failure the hits still belong to this code and are freed here. On success the globals
        // must be cleared, or the next DisposeSearchResults would free the block the report is
        // showing.
        if (!SetupSearchResultWindow(cInfo, window, searchResultHandle, int32_t(searchResultCount))) {
            DisposeSearchResults();
            return false;
        }
        // The report owns the hits now.
        searchResultHandle = nullptr;
        searchResultCount = 0;
    } else {
        SWDrawSelectionSize(cInfo, window);
    }
    return true;
}

void DoFind(CatalogWindowInfo* cInfo, tb::Window* window) {
    if (!cInfo) return;
    tb::HiliteMenu(0);
    tb::SetApplicationCursor(tb::kArrowCursor);
    DisableAllMenus();
    bool created = false;
    if (!gSearchParm) {
        gSearchParm = NewSearchParm();
        if (!gSearchParm) {
            ShowNoMoreRAMBox(18);
            EnableAllMenus();
            return;
        }
        Parm(gSearchParm).criterion = kCritName;
        Parm(gSearchParm).op = kTextContains;
        // With no open level there is no current folder to search, so the first Find defaults to
        // all disks.
        gSSAllDisks = cInfo->levelStack ? 0 : 1;
        created = true;
    }
    // Backup of the first record, links included, for Cancel. Copying the full structure needs a
    // grown block, since a trimmed one ends right after its text.
    SearchParm firstCopy;
    std::memcpy(&firstCopy, gSearchParm->bytes, sizeof firstCopy);
    const ParmHandle before = gSearchParm;

    tb::Str255 prompt;
    UGetLocalizedPString("dialog box string find items whose prompt", prompt);
    const bool ok = DoFindDialog(HeaderOf(cInfo), window, gSearchParm, kFindDialogID, prompt, gSSAllDisks,
                                 gSSWithinSelections, gSSSelectionsOnly, gSSFindAll, gSSBuildList);
    if (!ok) {
        // The backup is written back only while the same record still heads the chain; a different
        // head would receive links that are not its own.
        if (gSearchParm == before) std::memcpy(gSearchParm->bytes, &firstCopy, sizeof firstCopy);
        // Cancelling the very first Find removes the chain made for it, so HavePreviousSearch does
        // not report a search that never ran.
        if (created) {
            DisposeFilter(gSearchParm);
            gSearchParm = nullptr;
        }
        EnableAllMenus();
        return;
    }
    HideSearchResultWindow();
    DisposeSearchResults();
    ResolveFilter(gSearchParm);
    recentSearchWasSimple = 1;
    if (!gSearchParm || !Parm(gSearchParm).test) {
        EnableAllMenus();
        return;
    }
    RunFindSearch(cInfo, window, gSearchParm,
                  Choices(gSSAllDisks, gSSWithinSelections, gSSSelectionsOnly, gSSFindAll, gSSBuildList), false);
    EnableAllMenus();
}

void DoFilterFind(CatalogWindowInfo* cInfo, tb::Window* window) {
    if (!cInfo) return;
    tb::HiliteMenu(0);
    tb::SetApplicationCursor(tb::kArrowCursor);
    DisableAllMenus();
    if (parmInUse[0]) {
        // The file may have changed or gone since the last search.
        DisposeFilter(gSavedFilterParm);
        gSavedFilterParm = nullptr;
        // A failed read sets the length byte to 0, which makes the name empty and selects the
        // untitled filter below.
        if (!ReadFilterFromDisk(&gSavedFilterParm, parmInUse)) parmInUse[0] = 0;
    }
    const bool ok = DoFilterFindDialog(HeaderOf(cInfo), window, gUntitledFilterParm, gSavedFilterParm, parmInUse,
                                       kFilterFindDialogID, gFSUseFilter, gFSAllDisks, gFSWithinSelections,
                                       gFSSelectionsOnly, gFSFindAll, gFSBuildList, false);
    // This happens before the dialog's answer is checked, so even after Cancel, Find Again turns
    // to the filter. In DoFind, Cancel leaves the flag alone.
    recentSearchWasSimple = 0;
    // Find Again repeats a copy: no dialog reading over a slot can free it.
    if (!SetRepeatedFilter(parmInUse[0] ? gSavedFilterParm : gUntitledFilterParm)) ShowNoMoreRAMBox(18);
    // The copy is resolved, not the slot it came from, because the search and later repeats run on
    // gFilterParm.
    ResolveFilter(gFilterParm);
    if (!ok) {
        EnableAllMenus();
        return;
    }
    HideSearchResultWindow();
    DisposeSearchResults();
    // With the box off no filter is chosen, so there is nothing to search with.
    if (!gFSUseFilter || !gFilterParm || !Parm(gFilterParm).test) {
        EnableAllMenus();
        return;
    }
    RunFindSearch(cInfo, window, gFilterParm,
                  Choices(gFSAllDisks, gFSWithinSelections, gFSSelectionsOnly, gFSFindAll, gFSBuildList), true);
    EnableAllMenus();
}

void DoFindAgain(CatalogWindowInfo* cInfo, tb::Window* window) {
    if (!cInfo) return;
    bool allDisks = false;
    if (ParmHandle criteria = RepeatedCriteria(allDisks)) FindAgain(cInfo, window, criteria, allDisks);
    ClearSearchBuffer();
}

void DoFindAll(CatalogWindowInfo* cInfo, tb::Window* window) {
    if (!cInfo) return;
    bool allDisks = false;
    ParmHandle criteria = RepeatedCriteria(allDisks);
    if (!criteria) return;
    // Both the count and the search use the current folder, whatever the stored all-disks choice,
    // so the bar's length matches the walk.
    const uint32_t steps = CountItemsToSearch(cInfo, false);
    ArmSearchProgress("progress bar string search all message", true,
                      int32_t(steps > uint32_t(INT32_MAX) ? INT32_MAX : steps), false);
    FindAll(cInfo, window, criteria, false, false);
    ClearSearchBuffer();
    ResetLongOperation();
}

void LDoSelectUnlabeledDisks(CatalogWindowInfo* cInfo, tb::Window* window) {
    if (cInfo) SelectDisksBy(cInfo, window, kCritLabelDate, 0);
}

void LDoSelectObsoleteLabels(CatalogWindowInfo* cInfo, tb::Window* window) {
    // The attribute number goes in as the criterion's value, and the test picks the disks that
    // have it.
    if (cInfo) SelectDisksBy(cInfo, window, kCritAttribute, kAttrObsoleteLabel);
}
