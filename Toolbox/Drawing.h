// Drawing: Quartz-style contexts over Cairo. A context is Cairo's own, passed
// opaquely so the system's code never sees a Cairo header.
#pragma once

struct _cairo;

namespace tb {

// A drawing context: y grows downwards, one unit is one pixel at 72 dpi.
using CGContextRef = struct ::_cairo*;

}  // namespace tb
