// Setters that change one attribute of the real item behind a catalog entry
// (the catalog's own record is the caller's to change once the setter has
// succeeded). Each answers 0 when done; 1 when nothing was done and there is
// nothing more to report (the real item was not found, or the entry lies
// inside an archive, whose items cannot be changed here: alert 42 has been
// shown); any other value is the system's error, for the caller to report.
#pragma once

#include <cstdint>
#include <string>

#include "Sources/Palvek/dataMem.h"
#include "Sources/Windows/windows.h"

enum : int16_t { kSetterNothingDone = 1 };
// No archive format can be written here.
constexpr tb::OSErr kArchiveNotWritableErr = 17510;

// Renames the entry's real item to `utf8Name`, the name as the catalog shows
// it (':' for a '/' in the real name, and the other way round), never over
// another item of its folder: then `outClash` is set and dupFNErr answered.
// `outName` receives the name as the catalog's record keeps it (Mac Roman,
// at most 31 characters). A name the file system cannot take ("", ".",
// "..", one holding a NUL or longer than 255 bytes) answers bdNamErr.
// A volume root renames the disk: its file system's label, through the
// system's disk service; a volume with no label of its own (a listed
// folder, a network share) answers wrgVolTypErr.
int16_t DoSetItemName(CatalogWindowInfo* info, WindowRef window, const DataPtr& spec, const FileDirInfo& entry,
                      const std::string& utf8Name, tb::Str31 outName, uint8_t& outClash, bool update);

// Sets the colour label of the real item: label index 0 none, else 1..7 in
// the label menu's order (colour index 8 - label index), kept in the colour
// bits of its Finder flags; the other flags stay. A label it already has is
// not written again.
int16_t DoSetItemLabelIndex(CatalogWindowInfo* info, WindowRef window, const DataPtr& spec, const FileDirInfo& entry,
                            int16_t labelIndex, bool update);

// A creation date cannot be set on this system (no file system call sets a
// birth time): answers unimpErr for anything outside an archive.
int16_t DoSetItemCrDate(CatalogWindowInfo* info, WindowRef window, const DataPtr& spec, const FileDirInfo& entry,
                        uint32_t seconds, bool update);
// The modification date, local seconds since 1904; the access date stays.
int16_t DoSetItemMdDate(CatalogWindowInfo* info, WindowRef window, const DataPtr& spec, const FileDirInfo& entry,
                        uint32_t seconds, bool update);
// Locked: no write bits; unlocked: the write bits the umask allows.
int16_t DoSetItemLock(CatalogWindowInfo* info, WindowRef window, const DataPtr& spec, const FileDirInfo& entry,
                      bool locked, bool update);
// The invisible bit of the Finder flags; the other flags stay.
int16_t DoSetItemVisible(CatalogWindowInfo* info, WindowRef window, const DataPtr& spec, const FileDirInfo& entry,
                         bool invisible, bool update);
// The comment the file manager shows (UTF-8). Inside an archive: alert 37.
int16_t DoSetItemComment(CatalogWindowInfo* info, WindowRef window, const DataPtr& spec, const FileDirInfo& entry,
                         const std::string& utf8Comment, bool update);
// The type and creator of the Finder info; a null one stays as it is.
int16_t DoSetItemTypeAndCreator(CatalogWindowInfo* info, WindowRef window, const DataPtr& spec,
                                const FileDirInfo& entry, const tb::OSType* type, const tb::OSType* creator,
                                bool update);

// The catalog side of a rename: the record's 31 characters, the long name
// and the whole UTF-8 name (kept only when Mac Roman loses characters) all
// follow `utf8Name`; the record is written back.
void SetCatalogItemName(CatalogWindowInfo* info, const DataPtr& spec, FileDirInfo& record,
                        const std::string& utf8Name);

// The colour index (0..7, the catalog's label bits) of a label index, and back.
constexpr int16_t ColourIndexOfLabel(int16_t labelIndex) { return labelIndex == 0 ? 0 : int16_t(8 - labelIndex); }
