// File > Export Text: the rows of a catalog window written to a text file in
// the form Copy uses, and, with Alt and Ctrl held, the list of the selected
// items' paths. Files are UTF-8 with LF line ends; a new file is written
// beside the chosen one and renamed over it, so a failed export leaves an
// old file as it was.
#pragma once

#include <cstdint>

#include "Toolbox/Files.h"

struct CatalogWindowInfo;
struct ReportWindowInfo;

// Scopes of a catalog export.
enum : uint16_t { kExportShownRows = 0, kExportAllBelowLevel = 1, kExportSelection = 2 };

// The command: the dialog, then the export or the path list.
void DoExportText(CatalogWindowInfo* cInfo, bool option, bool command);

// Writes the export to `target` (created or replaced); the error of the
// first step that failed. `exact` gives sizes in bytes.
tb::OSErr ExportTextToFile(CatalogWindowInfo* cInfo, const tb::FSRef& target, uint16_t scope, bool headerLine,
                           bool indentNames, bool exact);
tb::OSErr ExportPathListToFile(CatalogWindowInfo* cInfo, const tb::FSRef& target);

// The same for a report window: all rows (scopes 0 and 1) or the selected
// ones (scope 2), in row order, in the report's seven fields; the path list
// of its selected rows.
void DoExportReportText(ReportWindowInfo* r, bool option, bool command);
tb::OSErr ExportReportTextToFile(ReportWindowInfo* r, const tb::FSRef& target, uint16_t scope, bool headerLine,
                                 bool exact);
tb::OSErr ExportReportPathListToFile(ReportWindowInfo* r, const tb::FSRef& target);
