#!/usr/bin/env bash
# Select All, a re-sort that renumbers and reorders the selection, closing a
# folder holding half the selection and a Shift range over half the list, on
# 10,000, 100,000 and 1,000,000 items; prints seconds and the 1M / 10k (and
# 1M / 100k) ratios.
set -euo pipefail
build=$1
"$build/selection_bench"
