#!/usr/bin/env bash
# Label editor gestures (moving the selection, a selection box) over 10 and 1,000 items,
# one drag step at a time (goal: one draw of the window per step).
set -euo pipefail
build=$1
# The program's folders are private to the run, so that no preferences or label files are touched.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export XDG_CONFIG_HOME=$scratch/config XDG_DATA_HOME=$scratch/data XDG_CACHE_HOME=$scratch/cache
if [ -n "${DISPLAY:-}" ]; then "$build/label_gestures_bench"; else xvfb-run -a "$build/label_gestures_bench"; fi
