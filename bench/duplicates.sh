#!/usr/bin/env bash
# Find Duplicates against sort and uniq over the same keys: about 1,000,000
# entries made of this machine's /usr repeated on numbered disks, default
# Duplicate Options. The keys go through `sort -f | uniq -D -i` as
# tab-separated lines (process start included). Best of 3 for each side.
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
find /usr -mindepth 1 -printf '%y\t%s\t%T@\t%P\n' 2>/dev/null > "$work/usr.list"
"$build/duplicates_bench" "$work/usr.list" "$work/keys" | tee "$work/ours"
best=0
for run in 1 2 3; do
  start=$(date +%s%N)
  LC_ALL=C sort -f --parallel=1 "$work/keys" | LC_ALL=C uniq -D -i > "$work/dups"
  t=$(( $(date +%s%N) - start ))
  if [ "$best" -eq 0 ] || [ "$t" -lt "$best" ]; then best=$t; fi
done
awk -v best="$best" -v count="$(wc -l < "$work/dups")" '
  /^dup_seconds/ { ours = $2 }
  /^dup_cpu_seconds/ { cpu = $2 }
  /^dup_rows/ { rows = $2 }
  END {
    p = best / 1e9
    printf "sort -f | uniq -D -i: %s rows, best of 3 %.3f s\n", count, p
    printf "Find Duplicates: %s rows, %.3f s wall (%.3f s processor) = %.2fx sort and uniq (goal <= 1.5x, < 2 s)\n", rows, ours, cpu, ours / p
  }' "$work/ours"
