#!/usr/bin/env bash
# Scrolling the label editor's drawing area one arrow step at a time over a
# template of 1,000 items against one of 10 (goal: <= 20 ms per step at
# 1,000 items, one draw of the window per step).
set -euo pipefail
build=$1
# The program's folders are private to the run, so that no preferences or label files are touched.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export XDG_CONFIG_HOME=$scratch/config XDG_DATA_HOME=$scratch/data XDG_CACHE_HOME=$scratch/cache
if [ -n "${DISPLAY:-}" ]; then "$build/label_editor_bench"; else xvfb-run -a "$build/label_editor_bench"; fi
