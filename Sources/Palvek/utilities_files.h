// The folders kept for the application's own files: label templates, label
// sheet layouts and saved filters, each in "$XDG_DATA_HOME/quorvane/<folder>",
// named alike in every language.
#pragma once

#include "Toolbox/Files.h"
#include "Toolbox/MacTypes.h"

// The folder of that name; fnfErr when it does not exist and `create` is
// clear (nothing is made), else it is made (0700).
tb::OSErr UFindAppFolder(const char* folderName, bool create, tb::FSRef& out);
tb::OSErr UFindLabelTemplateFolder(bool create, tb::FSRef& out);
tb::OSErr UFindLabelSheetFolder(bool create, tb::FSRef& out);
tb::OSErr UFindParmFolder(bool create, tb::FSRef& out);
