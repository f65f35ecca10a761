// Label templates on screen and paper: the template's and a sheet label's
// rectangles, an item's outline, the drawing of one item in template mode
// (info fields as placeholders) or for one catalogued disk, the names of
// the info fields, and new items from the current attributes.
#pragma once

#include <cstdint>
#include <string>

#include "Sources/Labels/labelTypes.h"
#include "Sources/Palvek/dataMem.h"
#include "Sources/Palvek/utilities_draw.h"
#include "Sources/Searching/searching.h"

struct CatalogWindowInfo;

// The first label position used on the first printed sheet (v row, h column, from 0).
extern tb::Point startLabel;

// A length in points kept to the signed 16-bit range (NaN gives 0), truncated toward zero.
int16_t LDSaturate16(float points);
// Points per unit: centimetres when `centimetres`, else inches.
float LDUnitPoints(bool centimetres);

// The rectangle of the template, and of one label of the sheet, in the
// template frame (origin at the centre).
tb::Rect LDCalculateTemplateRect(const LabelTemplateDimensions& dim);
tb::Rect LDCalculateLabelSheetLabelRect(const LabelSheetLayout& layout);

// A new path of the item's outline on the port; the caller releases it.
tb::CGMutablePathRef LDPathForItem(CGrafPtr port, const LabelTemplateItem& item);

// Draws one item. In template mode info fields show placeholders; else the
// values of the disk whose root is `root` (record `rootRecord`) in `cInfo`,
// file lists by `prefs` and `filter` (none: every item).
void LDDrawItemInContext(CGContextRef c, CGrafPtr port, const LabelTemplateItem& item, bool templateMode,
                         CatalogWindowInfo* cInfo, const DataPtr& root, const FileDirInfo& rootRecord,
                         const FileListPrefs& prefs, ParmHandle filter);
void LDDrawItemTemplateInContext(CGContextRef c, CGrafPtr port, const LabelTemplateItem& item);
// Draws a whole list from its end (back) to `end`'s start, so that the
// front-most item lies on top; arguments as LDDrawItemInContext's.
void LDDrawItemList(CGContextRef c, CGrafPtr port, LabelItemHandle end, bool templateMode, CatalogWindowInfo* cInfo,
                    const DataPtr& root, const FileDirInfo& rootRecord, const FileListPrefs& prefs,
                    ParmHandle filter);

// The text of a text item or the prefix of an info field (empty without data).
void LDGetItemText(const LabelTemplateItem& item, Str255 text);
// The value an info field shows for the disk, UTF-8 (the disk's whole name
// where the catalog keeps one); no text for separators, the locked field and
// the file list.
std::string LDGetInfoFieldValue(CatalogWindowInfo* cInfo, int16_t kind, const DataPtr& root,
                                const FileDirInfo& rootRecord);
// The box of line r (from 0) of column j (from 1) of K columns of a file
// list, indented by d, for the item's bounds, size and direction.
tb::Rect LDFileListLineBox(const LabelTemplateItem& item, int32_t columns, int32_t j, int32_t r, int32_t d);

// Appends the localized name of the item's info field kind (nothing for a
// kind without one); appends "<", the name and ">".
void LEGetFieldTypeString(const LabelTemplateItem& item, Str255 text);
void LEGetFieldTempString(const LabelTemplateItem& item, Str255 text);

// A new item with the current attributes and bounds `rect` (window
// coordinates, the template frame's origin at `templateOrigin`). Lines drawn
// upward are turned round so that they start at their upper end.
LabelTemplateItem* LEMakeItem(LabelTemplateItem* result, const LabelTemplateItem& current, tb::Rect rect,
                              tb::Point templateOrigin);
