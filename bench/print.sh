#!/usr/bin/env bash
# Printing a 1,000,000-item catalog to PDF: a range at the start against one
# near the end (goal: ratio <= 1.5), and the whole list (goal: >= 300 pages/s).
set -euo pipefail
build=$1
# The program's folders are private to the run, so that no preferences are touched.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export XDG_CONFIG_HOME=$scratch/config XDG_DATA_HOME=$scratch/data XDG_CACHE_HOME=$scratch/cache
if [ -n "${DISPLAY:-}" ]; then "$build/print_bench"; else xvfb-run -a "$build/print_bench"; fi
