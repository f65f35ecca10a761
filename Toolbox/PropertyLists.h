// XML property lists, as bundles keep their information in
// Contents/Info.plist: the string values of the top dictionary.
#pragma once

#include <map>
#include <string>

namespace tb {

// The keys of the top dictionary of the XML property list at `path` whose
// values are strings, with those values (UTF-8). False when the file is not
// a regular file of at most 1 MB or not well-formed XML.
bool ReadPropertyListStrings(const std::string& path, std::map<std::string, std::string>& out);

}  // namespace tb
