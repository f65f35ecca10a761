#!/usr/bin/env bash
# Deleting at once against rm -rf: 100,000 files in 100 folders, scanned into
# a catalog, all 100 folders selected and deleted (Items > Delete), and an
# identical copy removed with rm -rf; best of 3 fresh copies each. Prints
# wall-clock and processor seconds of both and the ratio (goal <= 2.00).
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
best_bench="" best_rm=""
for _ in 1 2 3; do
  rm -rf "$out/disk" "$out/copy"
  cp -a "$out/source" "$out/disk"
  cp -a "$out/source" "$out/copy"
  sync
  line=$(xvfb-run -a "$bench" "$out/disk" | tail -1)
  t=$( { time rm -rf "$out/copy"; } 2>&1 )
  b=$(echo "$line" | sed -E 's/.*seconds=([0-9.]+) cpu=([0-9.]+).*/\1 \2/')
  r=$(awk -v t="$t" 'BEGIN { split(t, a, " "); printf "%.3f %.3f", a[1], a[2] + a[3] }')
  if [ -z "$best_bench" ] || awk -v x="${b% *}" -v y="${best_bench% *}" 'BEGIN { exit !(x < y) }'; then best_bench=$b; fi
  if [ -z "$best_rm" ] || awk -v x="${r% *}" -v y="${best_rm% *}" 'BEGIN { exit !(x < y) }'; then best_rm=$r; fi
  [ -z "$(ls -A "$out/disk")" ] || { echo "delete.sh: the folders were not all deleted" >&2; exit 1; }
done
echo "delete_bench: ${best_bench% *}s wall, ${best_bench#* }s processor ($line)"
echo "rm -rf:       ${best_rm% *}s wall, ${best_rm#* }s processor"
awk -v d="${best_bench% *}" -v r="${best_rm% *}" 'BEGIN { printf "ratio delete/rm: %.2f (goal <= 2.00)\n", d / r }'
