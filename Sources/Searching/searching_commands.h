// The Search menu's Find commands on a catalog window and the label list's
// two commands that select the disks needing a label: each sets up the
// criteria and the progress window, runs a search mode and shows the hits
// as the selection or in the search report.
#pragma once

#include <cstdint>

#include "Sources/Searching/searching.h"
#include "Toolbox/MacTypes.h"

struct CatalogWindowInfo;
namespace tb {
struct Window;
}

// The simple chain of the Find dialog, and the filter trees (none of them is saved).
extern ParmHandle gSearchParm;
extern ParmHandle gFilterParm;
extern ParmHandle gUntitledFilterParm;
extern ParmHandle gSavedFilterParm;
// The saved filter in use (at most 31 characters); empty: the untitled one.
extern tb::Str31 parmInUse;
// Find Again and Find All repeat the simple chain when set and it exists, else the filter.
extern uint8_t recentSearchWasSimple;
// The scope and result choices of the Find dialog and of the Find with Filter dialog.
extern uint8_t gSSAllDisks, gSSWithinSelections, gSSSelectionsOnly, gSSFindAll, gSSBuildList;
extern uint8_t gFSAllDisks, gFSWithinSelections, gFSSelectionsOnly, gFSFindAll, gFSBuildList;
// The use-filter box of the Find with Filter dialog.
extern uint8_t gFSUseFilter;

// Whether Find Again and Find All have criteria to repeat.
bool HavePreviousSearch();

void DoFind(CatalogWindowInfo* cInfo, tb::Window* window);
// Find with Filter: the untitled or a saved filter chosen and edited in its
// dialog, then searched with; Find Again and Find All repeat it.
void DoFilterFind(CatalogWindowInfo* cInfo, tb::Window* window);
void DoFindAgain(CatalogWindowInfo* cInfo, tb::Window* window);
void DoFindAll(CatalogWindowInfo* cInfo, tb::Window* window);
// Select the disks whose label was never printed, and those scanned since
// their label was printed (or never labelled).
void LDoSelectUnlabeledDisks(CatalogWindowInfo* cInfo, tb::Window* window);
void LDoSelectObsoleteLabels(CatalogWindowInfo* cInfo, tb::Window* window);

// The choices of one search.
struct SearchChoices {
    bool allDisks = false, withinSelections = false, selectionsOnly = false, findAll = false, list = false;
};
// Runs one search as Find does: the progress window by scope, the mode,
// the read-ahead window emptied, the hits selected or listed in the search
// report. False when stopped, when nothing was found or the report could
// not be shown (the hits are freed then).
bool RunFindSearch(CatalogWindowInfo* cInfo, tb::Window* window, ParmHandle chain, const SearchChoices& choices,
                   bool filterSearch);
