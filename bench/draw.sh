#!/usr/bin/env bash
# List drawing at 200 scroll positions of a 1,000,000-item and a 10,000-item
# catalog, into a 1000 x 800 image; icons come from the display's theme.
set -euo pipefail
build=$1
if [ -n "${DISPLAY:-}" ]; then
  "$build/draw_bench"
else
  xvfb-run -a "$build/draw_bench"
fi
