// The folders kept for the application's own files: label templates, label
// sheet layouts and saved filters, each in "$XDG_DATA_HOME/quorvane/<folder>",
// named alike in every language; the popups that list their files, and the
// popup of volumes for scratch files.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "Toolbox/Files.h"
#include "Toolbox/MacTypes.h"

// The folder of that name; fnfErr when it does not exist and `create` is
// clear (nothing is made), else it is made (0700).
tb::OSErr UFindAppFolder(const char* folderName, bool create, tb::FSRef& out);
tb::OSErr UFindLabelTemplateFolder(bool create, tb::FSRef& out);
tb::OSErr UFindLabelSheetFolder(bool create, tb::FSRef& out);
tb::OSErr UFindParmFolder(bool create, tb::FSRef& out);

// The folder menus: the names (UTF-8) of the folder's files whose creator
// is the application's and whose type is one of `types`, in the folder's
// listing order, into `items` (emptied first). Stops at the first entry that
// cannot be read; answers the error of opening the folder, else 0.
tb::OSErr ULoadFolderMenu(std::vector<std::string>& items, const tb::FSRef& folder, const tb::OSType* types,
                          size_t typeCount);
tb::OSErr ULoadLabelTemplateMenu(std::vector<std::string>& items, const tb::FSRef& folder);
tb::OSErr ULoadLabelSheetMenu(std::vector<std::string>& items, const tb::FSRef& folder);

// The volume that holds scratch files. LoadTempFileVolumeMenu gives one
// entry per mounted volume (its name, UTF-8) and answers their volumes, in
// the same order.
std::vector<tb::FSVolumeRefNum> LoadTempFileVolumeMenu(std::vector<std::string>& items);
// Creation date (local seconds since 1904) and Mac Roman name ('?' for
// characters it lacks) of the volume of entry `item` (from 1); nsvErr when
// there is no such entry or volume.
tb::OSErr GetTempFileVolumeInfo(const std::vector<tb::FSVolumeRefNum>& list, int16_t item, uint32_t& creationDate,
                                tb::Str255 name);
// The entry of the volume of that name (case ignored) and creation date, else
// the first of that name, else 1.
int16_t GetTempFileVolMenuItemNumber(const std::vector<tb::FSVolumeRefNum>& list, uint32_t creationDate,
                                     const unsigned char* name);
