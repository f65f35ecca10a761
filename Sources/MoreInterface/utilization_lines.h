// Lines of text for the clipboard and text exports: a line of column titles
// and one line per item, the window's shown columns in display order, the
// fields joined by a tab (a comma with the export-with-commas preference).
// Lines are UTF-8 bytes without a line end; names come whole where the
// catalog keeps them as UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Sources/Drawing/display.h"
#include "Sources/Palvek/dataMem.h"

struct CatalogWindowInfo;
struct ReportWindowInfo;

// Room for the longest line: every column's 255 characters of up to 4 bytes,
// separators, a CR.
constexpr size_t kMaxTextLineBytes = size_t(kColumnCount) * (kMaxUnicodeNameBytes + 1) + 1;

// The shown columns' titles; `buffer` holds kMaxTextLineBytes.
void ConstructHeadersLine(CatalogWindowInfo* cInfo, uint8_t* buffer, int32_t& length);
// One item's line. `indent` puts the indentation characters once per level
// below the shown level before the name; `exact` gives sizes in bytes.
void ConstructScrapLine(CatalogWindowInfo* cInfo, const DataPtr& spec, const FileDirInfo& record, uint8_t* buffer,
                        int32_t& length, bool indent, bool exact);

// The report fields' titles (Name, Size, Kind, Created, Modified, Serial, Path),
// and one report row's line with them, dates short and without the time.
void ConstructRHeadersLine(uint8_t* buffer, int32_t& length);
void ConstructRScrapLine(ReportWindowInfo* rInfo, const DataPtr& spec, const FileDirInfo& record, uint8_t* buffer,
                         int32_t& length, bool exact);

// Appends a field and the separator. Tabs, CRs and LFs (and commas when
// commas separate) become blanks, so no text shifts columns or adds lines; a
// field of one blank is empty. Returns the new end.
uint8_t* AppendLineField(uint8_t* out, const uint8_t* text, size_t length, uint8_t separator);
// The separator the preferences ask for.
uint8_t TextLineSeparator();
