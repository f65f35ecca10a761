#!/usr/bin/env bash
# Copy of all rows, Export Text of every item and Ctrl-Right after Select All
# over a 1,000,000-item catalog.
set -euo pipefail
build=$1
"$build/export_bench"
