#!/usr/bin/env bash
# The volume walk against bfs over one tree of about 200,000 entries (folders
# of 50 to 200 files, some deep chains), best of 3 runs each, warm cache.
#   scan.sh BUILD
set -euo pipefail
build=$(readlink -f "${1:-build}")
here=$(dirname "$(readlink -f "$0")")
out=$here/out
tree=$out/tree
bench=$build/scan_bench
[ -x "$bench" ] || { echo "scan.sh: $bench is not built" >&2; exit 1; }
command -v bfs >/dev/null || { echo "scan.sh: bfs is not installed" >&2; exit 1; }

make_tree() {
  rm -rf "$tree" "$out/tree.done"
  mkdir -p "$tree"
  local n=0 a b count chain level
  # 40 x 40 folders of 50 to 200 files.
  for a in $(seq 1 40); do
    for b in $(seq 1 40); do
      local dir="$tree/group $a/folder $b"
      mkdir -p "$dir"
      count=$(( 50 + (a * 41 + b * 67) % 151 ))
      (cd "$dir" && eval "touch file{1..$count}.dat")
      # A few files with data, so sizes vary.
      head -c $(( (a * b) % 5000 )) /dev/zero > "$dir/data.bin"
      n=$(( n + count + 2 ))
    done
  done
  # 20 chains 40 folders deep, 5 files at each level.
  for chain in $(seq 1 20); do
    local dir="$tree/chains/chain $chain"
    for level in $(seq 1 40); do
      dir="$dir/level $level"
      mkdir -p "$dir"
      (cd "$dir" && touch a b c d e)
    done
  done
  touch "$out/tree.done"
}

[ -f "$out/tree.done" ] || make_tree
entries=$(bfs "$tree" -mindepth 1 | wc -l)
echo "tree: $entries entries under $tree"

# Warm the caches.
bfs "$tree" -printf '%s %T@ %p\n' >/dev/null
"$bench" "$tree" >/dev/null

now() { date +%s.%N; }
best() {  # best wall-clock seconds of 3 runs of "$@"
  local best="" t0 t1 t
  for _ in 1 2 3; do
    t0=$(now); "$@" >/dev/null; t1=$(now)
    t=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", b - a }')
    if [ -z "$best" ] || awk -v x="$t" -v y="$best" 'BEGIN { exit !(x < y) }'; then best=$t; fi
  done
  echo "$best"
}

scan=$(best "$bench" "$tree")
bfs_time=$(best bfs "$tree" -printf '%s %T@ %p\n')
walk_line=$("$bench" "$tree" | tail -1)
echo "scan_bench: ${scan}s (process; walk alone: $walk_line)"
echo "bfs:        ${bfs_time}s"
awk -v s="$scan" -v b="$bfs_time" 'BEGIN { printf "ratio scan/bfs: %.2f (goal <= 1.30)\n", s / b }'

# The whole Scan command: recognition, the walk and the volume joining a catalog.
"$bench" --drive "$tree" >/dev/null
drive=$(best "$bench" --drive "$tree")
drive_line=$("$bench" --drive "$tree" | tail -1)
echo "scan_bench --drive: ${drive}s (process; ScanDrive alone: $drive_line)"
awk -v s="$drive" -v b="$bfs_time" 'BEGIN { printf "ratio ScanDrive/bfs: %.2f\n", s / b }'
