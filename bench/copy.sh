#!/usr/bin/env bash
# Copying catalog entries to another disk: 500,000 and 1,000,000 entries.
# Goals: the 1,000,000 copy at most twice document.sh's read of 1,000,000
# items, and the half-size copy in at most 0.6 of its time (linear growth).
set -euo pipefail
build=$1
half=$("$build/copy_bench" 500000 | tail -1)
full=$("$build/copy_bench" 1000000 | tail -1)
echo "half: $half"
echo "full: $full"
t() { sed -E 's/.* seconds=([0-9.]+).*/\1/' <<<"$1"; }
awk -v h="$(t "$half")" -v f="$(t "$full")" 'BEGIN { printf "half/full = %.2f (goal <= 0.60)\n", h / f }'
