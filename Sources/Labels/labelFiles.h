// Label template files ('LTM2', version 1 'LTMP') and label sheet layout
// files ('LPAG'), creator 'qVoR', one per template or layout in its folder,
// named after it: the byte layouts, reading and writing, the current sheet
// layout and its menu, and the check that listed disks name templates.
// Both formats are big-endian except the template's dimension flags.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Sources/Labels/labelTypes.h"
#include "Toolbox/Files.h"
#include "Toolbox/MacTypes.h"
#include "Toolbox/Menus.h"

struct CatalogWindowInfo;

constexpr tb::OSType kLabelTemplateFileType = tb::FourCC("LTM2");
constexpr tb::OSType kLabelTemplateV1FileType = tb::FourCC("LTMP");
constexpr tb::OSType kLabelSheetFileType = tb::FourCC("LPAG");
constexpr size_t kLabelTemplateHeaderSize = 110;
constexpr size_t kLabelItemRecordSize = 54;
constexpr size_t kLabelSheetFileSize = 38;
// Version-1 files store item bounds this much larger.
constexpr int16_t kVersion1BoundsOffset = 118;

// The layout in use and its name (empty: the built-in 4 x 3 layout).
extern LabelSheetLayout currentLabelSheetLayout;

// The file name for a template's or layout's name: false for an empty
// name, ".", ".." and names of AppleDouble sidecars ("._..."), which name
// nothing of the folder's own. A "/" in a name stands as ":".
bool LabelFileName(const unsigned char* name, std::string& out);

// One item record: the host record from the file's 54 bytes (its data
// length apart), and the file's bytes from the record.
void ByteSwapLabelTemplateItemForRead(const uint8_t* record, LabelTemplateItem& item, uint32_t& dataLength);
void ByteSwapLabelTemplateItemForWrite(const LabelTemplateItem& item, uint32_t dataLength, uint8_t* record);

// A text item's or info field's data block: a length byte and that many
// characters within the block, the block at most 256 bytes.
bool LabelTextBlockIsSound(const uint8_t* data, uint32_t length);

// A whole template file's bytes: the header and the items from `first`
// through nextItem.
void EncodeLabelTemplate(const LabelTemplateItem& current, LabelItemHandle first, const LabelTemplateDimensions& dim,
                         const FileListPrefs& prefs, std::vector<uint8_t>& out);
// Reads a template file's bytes; version-1 bounds lose their offset. The
// items go to the end of the given (empty) list; on damage the answer is
// eofErr (the bytes end inside a record or its data) or paramErr (a length
// or size out of range), with the items before the damage kept. The header
// records are set only when the header is sound.
tb::OSErr DecodeLabelTemplate(const uint8_t* bytes, size_t length, bool version1, LabelTemplateItem* current,
                              LabelItemHandle* start, LabelItemHandle* end, LabelTemplateDimensions* dim,
                              FileListPrefs* prefs);
// A layout file's 38 bytes, and the layout for them (false, `layout`
// untouched, unless they are 38 with 1..100 rows and columns and lengths
// from 0 to below 1,000 whose points fit 16 bits). A template's lengths are
// held to the same.
void EncodeLabelSheetLayout(const LabelSheetLayout& layout, uint8_t* out);
bool DecodeLabelSheetLayout(const uint8_t* bytes, size_t length, LabelSheetLayout* layout);

// Writes the template into the user's templates folder. Without `replace`
// an existing file stays and the answer is false (dupFNErr). A new file is
// written beside the old one and renamed over it, so that a failed write
// leaves the old file as it was. `err` (when given) gets the failing step's error.
bool WriteLabelTemplateToDisk(const LabelTemplateItem& current, LabelItemHandle first,
                              const LabelTemplateDimensions& dim, const FileListPrefs& prefs,
                              const unsigned char* name, bool replace, bool version1, tb::OSErr* err = nullptr);
// Reads the named template (the user's file, else a shipped one) into an
// empty list; true when the whole file was read. On failure the items read
// before the damage stay in the list and `err` tells why.
bool ReadLabelTemplateFromDisk(LabelTemplateItem* current, LabelItemHandle* start, LabelItemHandle* end,
                               LabelTemplateDimensions* dim, FileListPrefs* prefs, const unsigned char* name,
                               bool* version1, tb::OSErr* err = nullptr);
// The same for a template file wherever it lies (its type tells version 1).
bool ReadLabelTemplateFromFile(const tb::FSRef& ref, LabelTemplateItem* current, LabelItemHandle* start,
                               LabelItemHandle* end, LabelTemplateDimensions* dim, FileListPrefs* prefs,
                               bool* version1, tb::OSErr* err = nullptr);
// The same for layouts. Without `replace` an existing file stays (dupFNErr).
bool WriteLabelSheetLayoutToDisk(const LabelSheetLayout& layout, const unsigned char* name, bool replace,
                                 tb::OSErr* err = nullptr);
// False, with `layout` untouched, when the file is missing, unreadable or
// damaged (`err`: paramErr for a damaged file, else the file system's error).
bool ReadLabelSheetLayoutFromDisk(LabelSheetLayout* layout, const unsigned char* name, tb::OSErr* err = nullptr);

// Makes a layout of the menu current: the preference's default when the
// menu lists it (case ignored), else the first item, which becomes the
// default. The item is ticked and its file read; a file that cannot be
// read leaves the layout that was current. An empty menu changes nothing.
void SetupDefaultLabelSheet(tb::MenuRef menu);
// The choice of item `item` of the layouts menu: on success the chosen item
// is ticked instead of the old one and its layout and name become current;
// else the file-read alert is shown and nothing changes.
void LDoChooseLabelSheetLayout(uint16_t item);

// True when every disk of the catalog's label list names a template that
// exists; otherwise caution alert 73 once, and false.
bool CheckExistanceOfDiskLabelTemplates(CatalogWindowInfo* cInfo);
