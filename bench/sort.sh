#!/usr/bin/env bash
# Sorting and display-order walk over a 1,000,000-item catalog.
set -euo pipefail
build=$1
"$build/sort_bench"
