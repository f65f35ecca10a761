// Filter trees: making, freeing, trimming and growing criterion records,
// linking them into sibling lists and groups, cleaning up after deletions,
// and the row numbering the filter editor shows. Calls only the blocks of
// the memory layer.
#pragma once

#include <cstdint>

#include "Sources/Searching/searching.h"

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
