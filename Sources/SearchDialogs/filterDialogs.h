// Filter trees: making, freeing, trimming and growing criterion records,
// linking them into sibling lists and groups, cleaning up after deletions,
// and the row numbering the filter editor shows. Calls only the blocks of
// the memory layer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Sources/Searching/searching.h"
#include "Toolbox/Dialogs.h"
#include "Toolbox/Windows.h"

struct WindowInfoHeader;

// A new record, grown and cleared; none when memory gives no block.
ParmHandle NewSearchParm();
// The operator popup (menu 51 to 54) of a criterion; 0 for any other number.
int16_t GetCriteriaMenu(int16_t criterion);
// Frees the record, every following sibling and every member of every group
// below them; none does nothing.
void DisposeFilter(ParmHandle parm);
// Trims one record to its text, or grows it back to the full text buffer.
void MinimizeParm(ParmHandle parm);
void MaximizeParm(ParmHandle parm);
// Grows (grow = true) or trims every record of a tree.
void MaxMinFilter(ParmHandle tree, bool grow);
// True when b is a or follows a in a's sibling list.
bool ParmsOnSameLevel(ParmHandle a, ParmHandle b);
// Links the record after the list's last record (joined by AND).
void AddParmToList(ParmHandle& list, ParmHandle parm);
// Unlinks the record from its list and frees it (not its members).
void DeleteParmFromList(ParmHandle& list, ParmHandle parm);
// One clean-up pass: empty groups go, a group of one gives way to its member.
void CleanUpParmList(ParmHandle& list);
// The criterion of row n counted from 1 (groups have no row); none for 0.
ParmHandle GetParmHandle(int32_t n, ParmHandle tree);
// The row of a criterion of the tree, counted from 0.
int32_t GetParmNumber(ParmHandle parm, ParmHandle tree);

// ---- Row texts and the filter summary (UTF-8) ----

// The value part of a criterion's row.
std::string GetValueString(ParmHandle parm);
// A criterion's row: its group brackets, criterion, operator, value and the
// connector to what follows it; at most 255 characters.
std::string ConstructParmString(ParmHandle parm);
// The rows of a sibling list and its groups one after another, at most 255
// characters; the no-filter text for an empty tree.
std::string BuildFilterString(ParmHandle list);

// ---- Editing a tree ----

// Inserts `parm` before `before` in its list, joined to it by AND; with no
// `before` it is appended at the end of the top level, joined by AND.
void InsertParmInList(ParmHandle& filter, ParmHandle parm, ParmHandle before);
// The run of siblings a..b that covers exactly the rows from criterion
// `first` to criterion `last`; false when no such run exists.
bool FindCommonParents(ParmHandle first, ParmHandle last, ParmHandle& a, ParmHandle& b);
// Whether rows first..last may become a group, and whether they are one.
bool ParmsAreGroupable(ParmHandle first, ParmHandle last);
bool ParmsAreGrouped(ParmHandle first, ParmHandle last);
// Puts rows first..last into a new group (the run keeps its place and its
// last record's connector); false when they are not groupable or memory fails.
bool GroupParms(ParmHandle& filter, ParmHandle first, ParmHandle last);
// Dissolves the group that rows first..last form exactly.
bool UngroupParms(ParmHandle& filter, ParmHandle first, ParmHandle last);
// Removes the criteria of the given rows (from 0, any order), then the
// groups left empty or with a single member.
void DeleteParmRows(ParmHandle& filter, const std::vector<int32_t>& rows);
// The record whose connector a criterion's row shows: the criterion, or its
// nearest ancestor with a next sibling, or its top-most ancestor.
ParmHandle ConnectorOwner(ParmHandle parm);

// ---- The filter editing dialog ----

constexpr int16_t kFilterEditDialogID = 146;
enum : int16_t {
    kFEList = 4,
    kFEPrompt = 5,
    kFEConnectorPopup = 6,
    kFEEdit = 7,
    kFENew = 8,
    kFEDelete = 9,
    kFEGroup = 10,
    kFEUngroup = 11,
};

// The list's selection as rows counted from 1 (0 when none), and clearing it.
int32_t FirstListSelectionNum(tb::DialogRef dialog, int16_t list);
int32_t LastListSelectionNum(tb::DialogRef dialog, int16_t list);
void ClearListSelection(tb::DialogRef dialog, int16_t list);
// The criteria of the first and last selected rows; none when none is selected.
ParmHandle FirstListSelection(tb::DialogRef dialog, ParmHandle filter);
ParmHandle LastListSelection(tb::DialogRef dialog, ParmHandle filter);
// Fills the list with a row per criterion, in row order.
void SetupCurrentFilter(tb::DialogRef dialog, ParmHandle filter);
// Enables the commands the selection allows and shows its connector.
void EnableCorrectButtons(tb::DialogRef dialog, ParmHandle filter);
// Edits the tree in place, each criterion in the one-criterion Find dialog
// `criterionDialogID`. True for OK; Cancel keeps the edits (a caller that
// undoes them keeps its own copy).
bool DoEditFilterDialog(WindowInfoHeader* record, tb::WindowRef window, ParmHandle& filter,
                        int16_t criterionDialogID, const char* promptKey);
