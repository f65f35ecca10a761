#!/usr/bin/env bash
# Rescanning a volume of 2,000 Zip archives of 20 entries each, with archives
# scanned (unchanged ones are replayed from the first scan) against the same
# rescan with the StuffIt and Zip option clear; best of 3 runs each. Then
# first scans of false archives against bfs and of archives only the lister
# reads against the lister alone (below).
#   archives.sh BUILD
set -euo pipefail
build=$(readlink -f "${1:-build}")
here=$(dirname "$(readlink -f "$0")")
out=$here/out
tree=$out/archives
bench=$build/archives_bench
[ -x "$bench" ] || { echo "archives.sh: $bench is not built" >&2; exit 1; }
command -v python3 >/dev/null || { echo "archives.sh: python3 is not installed" >&2; exit 1; }

if [ ! -f "$out/archives.done" ]; then
  rm -rf "$tree"
  mkdir -p "$tree"
  # 20 folders of 100 archives, each of 20 small files in two folders.
  python3 - "$tree" <<'PY'
import os, sys, zipfile
root = sys.argv[1]
for f in range(20):
    folder = os.path.join(root, 'folder %d' % f)
    os.makedirs(folder)
    for a in range(100):
        with zipfile.ZipFile(os.path.join(folder, 'archive %d.zip' % a), 'w', zipfile.ZIP_DEFLATED) as z:
            for e in range(20):
                z.writestr('part %d/entry %d.txt' % (e % 2, e), ('line %d\n' % e) * (e + 1))
PY
  touch "$out/archives.done"
fi

now() { date +%s.%N; }
best() {  # best walk seconds of 3 runs of "$@" (the benchmark's own timing of the rescan)
  local best="" t
  for _ in 1 2 3; do
    t=$("$@" | tail -1 | sed 's/.*seconds=//')
    if [ -z "$best" ] || awk -v x="$t" -v y="$best" 'BEGIN { exit !(x < y) }'; then best=$t; fi
  done
  echo "$best"
}

"$bench" "$tree" >/dev/null
with=$(best "$bench" "$tree")
without=$(best "$bench" --no-archives "$tree")
reread=$(best "$bench" --reread "$tree")
echo "rescan, archives replayed: ${with}s ($("$bench" "$tree" | tail -1))"
echo "rescan, archives as files: ${without}s ($("$bench" --no-archives "$tree" | tail -1))"
echo "rescan, archives reread:   ${reread}s ($("$bench" --reread "$tree" | tail -1))"
awk -v a="$with" -v b="$without" 'BEGIN { printf "ratio replayed/plain: %.2f (goal <= 1.20)\n", a / b }'
awk -v a="$reread" -v b="$with" 'BEGIN { printf "ratio reread/replayed: %.2f\n", a / b }'

# A scan of files named like archives that are none: 20,000 plain files and
# 5,000 false archives (.sit, .sitx, .sea, .zip of plain bytes) against bfs on
# the same tree (goal: at most 3 times); then 300 archives of a StuffIt format
# only the engine's lister reads against the lister alone listing each of
# them once (goal: at most 2 times). Wall and processor seconds, best of 3.
TIMEFORMAT='%R %U %S'
timed() {  # "wall processor" of the fastest of 3 runs of "$@"
  local best="" t
  for _ in 1 2 3; do
    t=$( { time "$@" >/dev/null 2>&1; } 2>&1 )
    t=$(awk '{ printf "%.3f %.3f", $1, $2 + $3 }' <<<"$t")
    if [ -z "$best" ] || awk -v x="${t% *}" -v y="${best% *}" 'BEGIN { exit !(x < y) }'; then best=$t; fi
  done
  echo "$best"
}
show() { echo "$1: ${2% *}s wall, ${2#* }s processor"; }

false_tree=$out/false-archives
if [ ! -f "$out/false-archives.done" ]; then
  rm -rf "$false_tree"
  python3 - "$false_tree" <<'PY'
import os, sys
root = sys.argv[1]
endings = ['.sit', '.sitx', '.sea', '.zip']
for f in range(20):
    folder = os.path.join(root, 'folder %d' % f)
    os.makedirs(folder)
    for i in range(1000):
        with open(os.path.join(folder, 'plain %d.txt' % i), 'w') as out:
            out.write('plain %d\n' % i)
    for i in range(250):
        with open(os.path.join(folder, 'false %d%s' % (i, endings[i % 4])), 'wb') as out:
            out.write(b'not an archive at all %d\n' % i * 8)
PY
  touch "$out/false-archives.done"
fi
command -v bfs >/dev/null || { echo "archives.sh: bfs is not installed" >&2; exit 1; }
"$bench" --scan "$false_tree" >/dev/null
scan=$(timed "$bench" --scan "$false_tree")
bfs_time=$(timed bfs "$false_tree" -printf '%s %T@ %p\n')
echo "-- 20,000 plain files and 5,000 false archives: $("$bench" --scan "$false_tree" | tail -1)"
show "scan" "$scan"
show "bfs" "$bfs_time"
status=0
awk -v a="${scan% *}" -v b="${bfs_time% *}" 'BEGIN { printf "ratio scan/bfs: %.2f (goal <= 3.00)\n", a / b; exit !(a <= 3 * b) }' || status=1

engine_tree=$out/engine-archives
if [ ! -f "$out/engine-archives.done" ]; then
  rm -rf "$engine_tree"
  mkdir -p "$engine_tree"
  "$bench" --write-stuffit "$engine_tree" 300
  touch "$out/engine-archives.done"
fi
if command -v lsar >/dev/null; then
  list_each() { local f; for f in "$engine_tree"/*.sit; do lsar -j -nr "$f" >/dev/null; done; }
  "$bench" --scan "$engine_tree" >/dev/null
  scan=$(timed "$bench" --scan "$engine_tree")
  lister=$(timed list_each)
  echo "-- 300 archives only the lister reads: $("$bench" --scan "$engine_tree" | tail -1)"
  show "scan" "$scan"
  show "lsar alone" "$lister"
  awk -v a="${scan% *}" -v b="${lister% *}" 'BEGIN { printf "ratio scan/lsar: %.2f (goal <= 2.00)\n", a / b; exit !(a <= 2 * b) }' || status=1
else
  echo "-- archives only the lister reads: skipped, unar's lsar is not installed"
fi
exit $status
