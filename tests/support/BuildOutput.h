// Where tests keep the pictures they render for a person to look at: the
// folder of the test program, inside the build folder, never the source tree,
// whatever folder the tests were started from.
#pragma once

#include <string>

namespace qvtest {

std::string BuildOutputPath(const std::string& name);

}  // namespace qvtest
