#!/usr/bin/env bash
# Search against plocate over the same names: about 1,000,000 entries made of
# this machine's /usr repeated on numbered disks. Best of 5 for each side;
# plocate's time includes starting its process, as a user's search would.
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
command -v plocate >/dev/null || { echo "search: plocate is not installed (scripts/install-deps)"; exit 1; }
find /usr -mindepth 1 -printf '%y\t%s\t%T@\t%P\n' 2>/dev/null > "$work/usr.list"
"$build/search_bench" "$work/usr.list" "$work/paths" | tee "$work/ours"
plocate-build -p -l no "$work/paths" "$work/plocate.db"
best=0
for run in 1 2 3 4 5; do
  start=$(date +%s%N)
  count=$(plocate -d "$work/plocate.db" -i -b -c config)
  t=$(( $(date +%s%N) - start ))
  if [ "$best" -eq 0 ] || [ "$t" -lt "$best" ]; then best=$t; fi
done
awk -v best="$best" -v count="$count" '
  /^name_seconds/ { ours = $2 }
  /^size_date_seconds/ { both = $2 }
  END {
    p = best / 1e9
    printf "plocate -i -b -c config: %s items, best of 5 %.3f s\n", count, p
    printf "name search: %.3f s = %.2fx plocate (goal <= 1.0x, < 0.3 s)\n", ours, ours / p
    printf "size and date search: %.3f s (goal < 0.3 s)\n", both
  }' "$work/ours"

# Find from the dialog's OK to the drawn search report, every entry a hit,
# against plocate listing every entry of the same names.
xvfb-run -a -s "-screen 0 1280x1024x24" "$build/find_bench" "$work/usr.list" | tee "$work/find"
best=0
for run in 1 2 3 4 5; do
  start=$(date +%s%N)
  plocate -d "$work/plocate.db" -r . > "$work/all"
  t=$(( $(date +%s%N) - start ))
  if [ "$best" -eq 0 ] || [ "$t" -lt "$best" ]; then best=$t; fi
done
awk -v best="$best" -v count="$(wc -l < "$work/all")" '
  /^find_seconds/ { ours = $2 }
  /^find_hits/ { hits = $2 }
  END {
    p = best / 1e9
    printf "plocate -r . (every entry listed): %s items, best of 5 %.3f s\n", count, p
    printf "Find of %s hits to the drawn report: %.3f s = %.2fx plocate (goal < 2.5 s)\n", hits, ours, ours / p
  }' "$work/find"
