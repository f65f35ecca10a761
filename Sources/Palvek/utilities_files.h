// The folders kept for the application's own files: label templates, label
// sheet layouts and saved filters, each in "$XDG_DATA_HOME/quorvane/<folder>",
// named alike in every language. Files shipped with the program lie in
// "<dir>/quorvane/<folder>" under each $XDG_DATA_DIRS entry, read only; a
// user's file of the same name stands in their place. Also the lists of
// their files the popups show, and the volume that holds scratch files.
#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include "Toolbox/Files.h"
#include "Toolbox/MacTypes.h"

constexpr const char* kLabelTemplatesFolderName = "label-templates";
constexpr const char* kLabelSheetsFolderName = "label-sheets";
constexpr const char* kFiltersFolderName = "filters";

// The folder of that name; fnfErr when it does not exist and `create` is
// clear (nothing is made), else it is made (0700).
tb::OSErr UFindAppFolder(const char* folderName, bool create, tb::FSRef& out);
tb::OSErr UFindLabelTemplateFolder(bool create, tb::FSRef& out);
tb::OSErr UFindLabelSheetFolder(bool create, tb::FSRef& out);
tb::OSErr UFindParmFolder(bool create, tb::FSRef& out);

// The shipped folders of that name that exist, in $XDG_DATA_DIRS order
// ("/usr/local/share:/usr/share" when it is unset or empty).
std::vector<tb::FSRef> UShippedAppFolders(const char* folderName);
// The file of that name for reading: the user's, else the first shipped one;
// fnfErr when there is none.
tb::OSErr UFindAppFile(const char* folderName, const std::string& fileName, tb::FSRef& out);

// The folder lists: the names (file-system bytes) of the folder's files
// whose creator is the application's and whose type is one of `types`, in
// the folder's listing order, into `items` (emptied first). Answers the
// error of opening the folder, else 0.
tb::OSErr ULoadFolderMenu(std::vector<std::string>& items, const tb::FSRef& folder, const tb::OSType* types,
                          size_t typeCount);
// The same appended to `items`, leaving out the names `taken` holds and those
// a file in `shadowing` (when given) has; each name listed joins `taken`.
tb::OSErr UAppendFolderFiles(std::vector<std::string>& items, const tb::FSRef& folder, const tb::OSType* types,
                             size_t typeCount, const tb::FSRef* shadowing, std::set<std::string>& taken);
// The files of `folder` of that kind, then the shipped ones whose names no
// file of `folder` has.
tb::OSErr ULoadLabelTemplateMenu(std::vector<std::string>& items, const tb::FSRef& folder);
tb::OSErr ULoadLabelSheetMenu(std::vector<std::string>& items, const tb::FSRef& folder);
tb::OSErr ULoadParmMenu(std::vector<std::string>& items, const tb::FSRef& folder);

// The volume that holds scratch files. LoadTempFileVolumeMenu gives one
// entry per mounted volume (its name, UTF-8) and answers their volumes, in
// the same order.
std::vector<tb::FSVolumeRefNum> LoadTempFileVolumeMenu(std::vector<std::string>& items);
// Creation date (local seconds since 1904) and Mac Roman name ('?' for
// characters it lacks) of the volume of entry `item` (from 1); nsvErr when
// there is no such entry or volume.
tb::OSErr GetTempFileVolumeInfo(const std::vector<tb::FSVolumeRefNum>& list, int16_t item, uint32_t& creationDate,
                                tb::Str255 name);
// The entry of the volume of that name (case ignored; the preferences keep
// 63 characters, so a name of that length matches a longer one's start) and
// creation date, else the first of that name, else 1.
int16_t GetTempFileVolMenuItemNumber(const std::vector<tb::FSVolumeRefNum>& list, uint32_t creationDate,
                                     const unsigned char* name);
// Stands for the volume of the user's cache folder ($XDG_CACHE_HOME).
constexpr int16_t kCacheVolumeRefNum = -32768;
// The same two passes over every mounted volume: its reference number, else
// kCacheVolumeRefNum.
int16_t GetTempFileVolVRefNum(uint32_t creationDate, const unsigned char* name);

// The folder that holds the running program.
tb::OSErr UGetCurrentAppFolderRef(tb::FSRef* out);
// The item's whole name as a catalog name (Mac Roman, at most 255
// characters); the empty string when it cannot be had.
tb::OSErr UGetLongItemName(const tb::FSRef* ref, tb::Str255 out);
