// Printing a catalog list or a report: the print job through the desktop's
// print dialog with the two print modes, the count of what is printed and
// its division into pages; and the page setup of a catalog.
#pragma once

#include <cstdint>

#include "Sources/Windows/windows.h"
#include "Toolbox/MacTypes.h"

struct ReportWindowInfo;

// Prints the front window's list: a catalog window's, or a report's through
// PrintReport. Failures show alert 50 with the error number.
void DoPrint(WindowInfoHeader* record, WindowRef window);
// The report job: 0 when done or with nothing to print, 128 when the dialog
// was cancelled, else the printing error.
tb::OSStatus PrintReport(ReportWindowInfo* r, WindowRef window);
// File > Page Setup over the catalog's page format; a change flags the
// catalog unsaved.
void DoPageSetup(CatalogWindowInfo* cInfo);

// Lines per page for a printable height and a line height: at least 1, so
// that a page too short for a row still prints one (clipped) row.
int32_t PrintLinesPerPage(double pageHeight, int32_t lineHeight);
// Pages for t rows at l lines a page.
inline int32_t PrintPageCount(int32_t t, int32_t l) { return t / l + (t % l ? 1 : 0); }
// The rows a catalog window prints in a mode (1 or 2).
int32_t CatalogPrintCount(CatalogWindowInfo* cInfo, uint16_t mode);
