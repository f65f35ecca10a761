// Type and creator of a file, or of a bundle (a folder holding
// Contents/Info.plist, an XML property list).
#pragma once

#include "Toolbox/Files.h"
#include "Toolbox/MacTypes.h"

// A bundle's type is its "CFBundlePackageType" and its creator its
// "CFBundleSignature" (a key that is missing leaves that output as it was);
// any other item gives its Finder type and creator. Either output may be null.
tb::OSErr UGetSigsFromFile(const tb::FSRef* ref, tb::OSType* type, tb::OSType* creator);
