// The smaller filter dialogs: the name asked for a new or saved-as filter,
// the option dialogs of the automatic filter and of Find Duplicates, and the
// automatic filter made from one catalog item.
#pragma once

#include <cstdint>

#include "Sources/Palvek/dataMem.h"
#include "Sources/Searching/searching.h"
#include "Sources/Windows/windows.h"
#include "Toolbox/MacTypes.h"

// Asks for a filter name (dialog 147) over the dialog that is up: `name`
// (Mac Roman, at most 31 characters) is shown selected; OK with an empty
// field is refused and the dialog stays. On OK `name` becomes the typed name
// with every ':' turned into '-' (a filter name is a file name) and the
// answer is true; Cancel leaves `name` as it was.
bool DoNewParmDialog(WindowInfoHeader* record, WindowRef window, tb::Str31 name);

// ---- The option dialogs ----

// The criteria options dialog (150 or 152): check box i stands for option i,
// bit 36 - i of `options` (5..24); bits 0..11 are kept. Dialog 150's radio
// pair: 26 on when `saveFlag` is set; a click on the button that is off
// turns it on and its partner off. True on OK, which stores the boxes; Cancel changes nothing.
bool DoGenericCriteriaDialog(WindowInfoHeader* record, WindowRef window, int16_t dialogID, uint32_t& options,
                             uint8_t& saveFlag);
// Automatic Filter Options (150 on gAutoFilterFlags and gSaveAutoFilter) and
// Duplicate Options (152 on gDupFileFlags); each saves the preferences file
// when its option word changed.
void DoAutoFilterOptionsDialog(WindowInfoHeader* record, WindowRef window);
void DoDuplicateFileOptionsDialog(WindowInfoHeader* record, WindowRef window);

// ---- The automatic filter ----

struct CatalogWindowInfo;
// The same local day at 00:00:00.
void PurifyDate(uint32_t& seconds);
// Fills one cleared, grown record for one option; leaves `criterion` 0 when
// the option does not apply to the item (a type for a folder, a free space
// for a file, an item note that is not there).
void AutoMakeParm(CatalogWindowInfo* cInfo, ParmHandle parm, const DataPtr& ref, const FileDirInfo& record,
                  int16_t option);
// The chain that describes the item by the options set in `options`, in
// option order, joined by AND; none when no option applies (or no memory).
// The caller owns it; it is neither resolved nor trimmed.
ParmHandle AutoFilterMaker(CatalogWindowInfo* cInfo, const DataPtr& ref, const FileDirInfo& record,
                           uint32_t options);
