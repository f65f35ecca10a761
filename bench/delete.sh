#!/usr/bin/env bash
# Deleting at once against rm -rf: 100,000 files in 100 folders, scanned into
# a catalog; all 100 folders selected in the catalog window and deleted
# (Items > Delete), then all 100,000 files listed in a search report and
# deleted from it; each against rm -rf of an identical copy, best of 3 fresh
# copies. Prints wall-clock and processor seconds and the ratio (goal <= 2.00).
#   delete.sh BUILD
set -euo pipefail
build=$(readlink -f "${1:-build}")
here=$(dirname "$(readlink -f "$0")")
out=$here/out/delete
bench=$build/delete_bench
[ -x "$bench" ] || { echo "delete.sh: $bench is not built" >&2; exit 1; }

if [ ! -f "$out/source.done" ]; then
  rm -rf "$out"
  mkdir -p "$out/source"
  for f in $(seq 1 100); do
    mkdir -p "$out/source/folder $f"
    (cd "$out/source/folder $f" && eval "touch file{1..1000}.dat")
  done
  touch "$out/source.done"
fi

TIMEFORMAT='%R %U %S'
faster() { awk -v x="${1% *}" -v y="${2% *}" 'BEGIN { exit !(y == "" || x < y) }'; }

for mode in catalog report; do
  flag=""; [ $mode = report ] && flag=--report
  best_bench="" best_rm="" line=""
  for _ in 1 2 3; do
    rm -rf "$out/disk" "$out/copy"
    cp -a "$out/source" "$out/disk"
    cp -a "$out/source" "$out/copy"
    sync
    line=$(xvfb-run -a "$bench" $flag "$out/disk" | tail -1)
    t=$( { time rm -rf "$out/copy"; } 2>&1 )
    b=$(echo "$line" | sed -E 's/.*seconds=([0-9.]+) cpu=([0-9.]+).*/\1 \2/')
    r=$(awk -v t="$t" 'BEGIN { split(t, a, " "); printf "%.3f %.3f", a[1], a[2] + a[3] }')
    if faster "$b" "$best_bench"; then best_bench=$b; fi
    if faster "$r" "$best_rm"; then best_rm=$r; fi
    left=$(find "$out/disk" -type f | wc -l)
    [ "$left" -eq 0 ] || { echo "delete.sh: $left files were not deleted" >&2; exit 1; }
  done
  echo "-- from the $mode window"
  echo "delete_bench: ${best_bench% *}s wall, ${best_bench#* }s processor ($line)"
  echo "rm -rf:       ${best_rm% *}s wall, ${best_rm#* }s processor"
  awk -v d="${best_bench% *}" -v r="${best_rm% *}" 'BEGIN { printf "ratio delete/rm: %.2f (goal <= 2.00)\n", d / r }'
done
rm -rf "$out/disk" "$out/copy"
