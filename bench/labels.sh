#!/usr/bin/env bash
# Printing 20,000 labels of one disk on a 10 x 3 layout to PDF: sheet 600
# alone against sheet 1 alone (goal: ratio <= 1.5), and the whole job
# (goal: >= 50 sheets/s).
set -euo pipefail
build=$1
# The program's folders are private to the run, so that no preferences or label files are touched.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export XDG_CONFIG_HOME=$scratch/config XDG_DATA_HOME=$scratch/data XDG_CACHE_HOME=$scratch/cache
if [ -n "${DISPLAY:-}" ]; then "$build/labels_bench"; else xvfb-run -a "$build/labels_bench"; fi
