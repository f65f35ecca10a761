#!/usr/bin/env bash
# Rescanning a volume of 2,000 Zip archives of 20 entries each, with archives
# scanned (unchanged ones are replayed from the first scan) against the same
# rescan with the StuffIt and Zip option clear; best of 3 runs each.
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
