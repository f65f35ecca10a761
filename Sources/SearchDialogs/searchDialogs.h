// The Find dialog: up to six criterion rows joined by connectors, each laid
// out for its criterion, a scope and a result popup; on OK a new criterion
// chain replaces the caller's. The one-criterion form edits a single record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Sources/Palvek/utilities.h"
#include "Sources/Searching/searching.h"
#include "Toolbox/Dialogs.h"
#include "Toolbox/Windows.h"

struct WindowInfoHeader;

// A label popup: "None", a line, then the seven label names (item k names
// colour index 10 - k) with their colours.
void SetupLabelsMenu(tb::DialogRef dialog, int16_t popup);
// The disk kinds a disk-type popup lists, disk type 1 first.
std::vector<std::string> SDDiskTypeEntries();

constexpr int16_t kFindDialogID = 143;
constexpr int16_t kCriterionDialogID = 144;
constexpr int16_t kFindRowFragmentID = 4001;
constexpr int16_t kFindLineFragmentID = 4000;
constexpr int16_t kSDMaxGroups = 6;
constexpr int16_t kSDRowItemCount = 21;
constexpr int16_t kiDialogBoxGrowSize = 52;

// Base items.
enum : int16_t {
    kSDAddRow = 4,
    kSDRemoveRow = 5,
    kSDResultPopup = 7,
    kSDScopePopup = 9,
    kSDPromptText = 10,
};
// Row items, numbered as in row 1.
enum : int16_t {
    kSDCriterionPopup = 11,
    kSDValueField,
    kSDDateOperatorPopup,
    kSDTextOperatorPopup,
    kSDNumberOperatorPopup,
    kSDMatchOperatorPopup,
    kSDMatchCaseBox,
    kSDArrows,
    kSDChooseFileButton,
    kSDLabelPopup,
    kSDAttributePopup,
    kSDDiskTypePopup,
    kSDDateDisplay,
    kSDArrowsPlace,
    kSDUnitText,
    kSDSizeFieldPlace,
    kSDWideFieldPlace,
    kSDCodeFieldPlace,
    kSDChooseFilePlace,
    kSDValuePopupPlace,
    kSDConnectorPopup,
};
constexpr uint16_t kSDNotLaidOut = 0xFFFF;

// Runs the dialog (143 Find, 144 one criterion) over `chain` (none: one
// row "name contains" with no text). The scope and result flags preset the
// popups; on OK all five are written and `chain` is a new, resolved chain
// (the old one freed). True for OK.
bool DoFindDialog(WindowInfoHeader* record, tb::WindowRef window, ParmHandle& chain, int16_t dialogID,
                  const unsigned char* prompt, uint8_t& allDisks, uint8_t& withinSelections, uint8_t& selectionsOnly,
                  uint8_t& findAll, uint8_t& list);

// Row r's item k (k numbered as in row 1).
constexpr int16_t SDItemToDialogItem(int16_t row, int16_t item) {
    return int16_t(item + kSDRowItemCount * (row - 1));
}
// The criterion a criterion popup entry names: the first number whose
// criterion text equals the entry's; 1 when none does.
int16_t SDMenuItemToCriteria(tb::DialogRef dialog, int16_t popupItem, int16_t entry);
// Lays the row out for the criterion its popup shows; answers the row's
// character limit (unchanged when the criterion is the one laid out).
int16_t SDChangeDialogMode(tb::DialogRef dialog, int16_t row, int16_t limit);
// Appends a row whose criterion popup shows `initialItem`; nothing at six rows.
int16_t SDAddSearchTermItems(tb::DialogRef dialog, int16_t initialItem);
// Removes the last row; nothing at one row.
void SDRemoveSearchTermItems(tb::DialogRef dialog);
// Shows operator popup `popupItem` (13..16) of the row at its first entry, hiding the others.
void SDShowCorrectMenu(tb::DialogRef dialog, int16_t row, int16_t popupItem);
// Fills one record from one row and resolves it. A value the criterion
// refuses: a beep, the row's text selected, `itemHit` 0 and false.
bool SDBuildParmFromDialogGroup(tb::DialogRef dialog, int16_t row, ParmHandle parm, int16_t& itemHit);
// Width of a Mac Roman string in the system font, rounded up.
int16_t SDPStringWidth(const unsigned char* s);

// ---- Dates ----

// The date components as the date order names them.
enum SDDateComponent : uint16_t { kSDMonth = 0, kSDDay = 1, kSDYear = 2 };
constexpr int32_t kSDFirstYear = 1904;
constexpr int32_t kSDLastYear = 2039;
int16_t SDMonthLength(int32_t year, int month);
// Steps one component up (delta 1) or down (-1), wrapping at its ends; a
// month or year step cuts the day to the new month's length. Answers the
// component's new value.
int32_t SDStepDate(CFGregorianDate& date, uint16_t component, int32_t delta);
// The calendar day the today (6) and yesterday (7) operators stand for,
// from local seconds `now`; any other operator leaves the date.
void SDDateForOperator(int16_t op, uint32_t now, CFGregorianDate& date);

// ---- Test seams: the state of the open dialog ----
int16_t SDCurrentGroupCount();
uint16_t SDDialogMode(int16_t row);
int16_t SDRowMaxChars(int16_t row);
int16_t SDCurrentOperatorPopup(int16_t row);
CFGregorianDate SDFindDate(int16_t row);
int16_t SDSelectedDateField(int16_t row);

// ---- Find with Filter ----

constexpr int16_t kFilterFindDialogID = 145;
constexpr int16_t kDuplicateFilterDialogID = 151;
constexpr int16_t kSavedFilterDialogID = 159;
enum : int16_t {
    kFFEdit = 5,
    kFFSaveAs = 6,
    kFFDelete = 7,
    kFFFilterPopup = 8,
    kFFNew = 9,
    kFFSummary = 10,
    kFFUseFilter = 11,
    kFFFrame = 12,
    kFFScopePopup = 13,
    kFFResultPopup = 14,
    kFFLine = 17,
};

// Chooses, edits, names and deletes the filter a search runs with: the
// untitled one (`untitled`) or a saved one read from its file into `saved`,
// named by `name` (a Str31; empty: the untitled one is chosen). Dialog 145
// (Find with Filter) or 151 (Find Duplicates) offer both; with `savedOnly`
// (dialog 159) only saved filters are offered. The slots, the name and the
// use-filter flag keep every change also on Cancel (trees replaced or read
// over are freed); the scope and result flags are written on OK and on
// Cancel. True for OK.
bool DoFilterFindDialog(WindowInfoHeader* record, tb::WindowRef window, ParmHandle& untitled, ParmHandle& saved,
                        unsigned char* name, int16_t dialogID, uint8_t& useFilter, uint8_t& allDisks,
                        uint8_t& withinSelections, uint8_t& selectionsOnly, uint8_t& findAll, uint8_t& list,
                        bool savedOnly);
// Enables or disables items 5 to 9 together.
void SDFilterFindEnableCorrectButtons(tb::DialogRef dialog, bool on);
// Test seam: the summary the open dialog shows.
std::string SDFilterFindSummary();
