#!/usr/bin/env bash
# A search report of about 1,000,000 rows (this machine's /usr repeated on
# numbered disks, as search.sh makes them): opened sorted by name against the
# same names through the system's sort (its process start included), then
# re-sorted by path and by kind, Select All and showing all rows in the catalog.
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
find /usr -mindepth 1 -printf '%y\t%s\t%T@\t%P\n' 2>/dev/null > "$work/usr.list"
"$build/report_bench" "$work/usr.list" "$work/names" | tee "$work/ours"
start=$(date +%s%N)
LC_ALL=C sort -f --parallel=1 "$work/names" > /dev/null
sorted=$(( $(date +%s%N) - start ))
awk -v sorted="$sorted" '
  /^name_seconds/ { name = $2 }
  /^path_seconds/ { path = $2 }
  /^kind_seconds/ { kind = $2 }
  /^select_all_seconds/ { all = $2 }
  /^reveal_seconds/ { reveal = $2 }
  END {
    s = sorted / 1e9
    printf "LC_ALL=C sort -f --parallel=1: %.3f s\n", s
    printf "by name: %.3f s = %.2fx the sort (goal <= 1.5x)\n", name, name / s
    printf "by path: %.3f s, by kind: %.3f s (goal < 2 s each)\n", path, kind
    printf "select all: %.3f s (goal < 0.2 s), shown in the catalog: %.3f s (goal < 2 s)\n", all, reveal
  }' "$work/ours"
