// Folders of the user and of the program: the preferences folder under the
// XDG configuration home, the folder the running program lies in, and the
// one-write append the list of documents to reopen is built with.
#pragma once

#include <cstddef>
#include <string>

#include "Toolbox/Files.h"
#include "Toolbox/MacTypes.h"

namespace tb {

// The user's preferences folder: "$XDG_CONFIG_HOME/quorvane", or
// "~/.config/quorvane" when that is unset or not absolute. Missing folders
// on the way are made with mode 0700 (stands in for FSFindFolder 'pref').
OSErr FSFindPreferencesFolder(FSRef& out);

// The folder that holds the running program (from /proc/self/exe).
OSErr FSFindApplicationFolder(FSRef& out);
// Tests stand a folder of their own in for the program's; "" goes back.
void SetApplicationFolderForTesting(const std::string& path);

// Appends `count` bytes to the end of an existing regular file in one write,
// never following a symbolic link: a crash leaves either nothing or a torn
// tail, never a change to the bytes before it.
OSErr FSAppendToFile(const FSRef& ref, const void* data, size_t count);

}  // namespace tb
