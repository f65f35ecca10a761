// Where labels sit on the label sheets: a label number's sheet, row and
// column from the start label, the first label of a sheet, the number of
// sheets a run fills, and a label's cell on the paper in points. Then the
// drawing of a catalog's labels sheet by sheet, each disk with its own
// template, and Labels > Print Labels.
#pragma once

#include <cstdint>
#include <vector>

#include "Sources/Labels/labelTypes.h"
#include "Sources/Palvek/dataMem.h"
#include "Sources/Palvek/filing_prefs.h"
#include "Sources/Searching/searching.h"
#include "Toolbox/Drawing.h"
#include "Toolbox/MacTypes.h"

struct CatalogWindowInfo;
struct WindowInfoHeader;

// The place of label `label` (from 0) on the current layout's sheets:
// column and row from 0, page from 1. The start label is brought inside
// the layout first, so a start chosen on a larger layout cannot push
// labels past the sheet.
void LPFindLabelLocation(int32_t label, int32_t& column, int32_t& row, int32_t& page);
// The first label drawn on sheet `page` (from 1), found without walking
// the sheets before it; `labelTotal` when the sheet holds none.
int32_t LPFirstLabelOfSheet(int32_t page, int32_t labelTotal);
// The sheets `labelTotal` labels fill (the sheet of the last one); 0 for none.
int32_t LPSheetCount(int32_t labelTotal);
// The cell of the label at `row` and `column` in points from the paper's
// top-left corner, moved by the printer position.
tb::Rect LPLabelCellRect(const LabelSheetLayout& layout, const PrintTweak& tweak, int32_t row, int32_t column);

// The template in hand while labels are drawn: kept while consecutive disks
// name it, so a template and its file-list filter are read from disk only
// when the name changes. `name` is the disk's template name it was taken
// for (empty: none in hand).
struct LPTemplateInHand {
    tb::Str31 name = {};
    LabelItemHandle start = nullptr, end = nullptr;
    LabelTemplateDimensions dim;
    FileListPrefs prefs;
    ParmHandle filter = nullptr;
    uint32_t reads = 0;  // template files read so far
};
// Releases the items and the filter; nothing is in hand afterwards.
void LPReleaseTemplate(LPTemplateInHand& t);
// Makes the disk's template the one in hand: kept when the disk names the
// one in hand (case-insensitive), else read by the disk's name, else the
// default template; when neither can be read, a beep and no items. An empty
// name never matches, so it reads the default template each time.
void LPTakeTemplateForDisk(LPTemplateInHand& t, VolumeHandle disk);

// Draws the label of the disk whose root is `root` into `cell` (points on the
// context): the template centred on the cell, cut to the smaller of the
// template and the sheet's label, on white, outlined when the template asks.
void LPDrawLabelInCell(tb::CGContextRef c, const LPTemplateInHand& t, CatalogWindowInfo* cInfo, const DataPtr& root,
                       const FileDirInfo& rootRecord, const LabelSheetLayout& layout, const tb::Rect& cell);

// One run over a catalog's label list: each disk's first label number, so
// that any sheet finds its disks without walking the sheets before it.
struct LPLabelRun {
    CatalogWindowInfo* cInfo = nullptr;
    std::vector<VolumeHandle> disks;     // the label list's disks, in list order
    std::vector<uint32_t> firstLabel;    // label number of each disk's first label
    int32_t labelTotal = 0;              // the catalog's label count
    LPTemplateInHand templ;
    bool stamped = false;                // some disk's label date was set
};
// The run over the catalog's label list as it stands; false for an empty list.
bool LPStartLabelRun(LPLabelRun& run, CatalogWindowInfo* cInfo);
// Ends the run: the template in hand is released.
void LPEndLabelRun(LPLabelRun& run);
// The list index of the disk label `label` belongs to (the last disk for a
// number past the list's labels).
size_t LPDiskOfLabel(const LPLabelRun& run, int32_t label);
// Draws sheet `page` (from 1) of the run onto a context whose origin is the
// paper's top-left corner, with the current layout and printer position.
// With `stamp` each disk drawn gets the current time as its label date.
// Answers the number of labels drawn.
int32_t LPDrawSheet(tb::CGContextRef c, LPLabelRun& run, int32_t page, bool stamp);

// Labels > Print Labels: the label list of the record's catalog (a label
// report stands for its catalog) through the desktop's print dialog.
void LDoPrintLabels(WindowInfoHeader* record, WindowRef window);
