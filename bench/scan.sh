#!/usr/bin/env bash
# The volume walk against bfs on the same warm trees, best of 3 runs each:
#   tree   about 200,000 entries: folders of 50 to 200 files, some deep chains
#   large  100,000 entries: ten folders of 10,000 files each
# For each tree: wall-clock seconds, entries per second and system time per
# entry of both, the ratio, and a check that the walk with its folders read
# ahead builds the very same records as the walk reading every folder itself.
# Each walk's processor time stands beside its wall time; the benchmark fails
# when a walk spent more than a tenth of its wall time waiting for events
# (its event checks must not sleep while a disk is being scanned).
#   scan.sh BUILD
set -euo pipefail
build=$(readlink -f "${1:-build}")
here=$(dirname "$(readlink -f "$0")")
out=$here/out
bench=$build/scan_bench
[ -x "$bench" ] || { echo "scan.sh: $bench is not built" >&2; exit 1; }
command -v bfs >/dev/null || { echo "scan.sh: bfs is not installed" >&2; exit 1; }

make_tree() {
  local tree=$out/tree
  rm -rf "$tree" "$out/tree.done"
  mkdir -p "$tree"
  local a b count chain level
  # 40 x 40 folders of 50 to 200 files.
  for a in $(seq 1 40); do
    for b in $(seq 1 40); do
      local dir="$tree/group $a/folder $b"
      mkdir -p "$dir"
      count=$(( 50 + (a * 41 + b * 67) % 151 ))
      (cd "$dir" && eval "touch file{1..$count}.dat")
      # A few files with data, so sizes vary.
      head -c $(( (a * b) % 5000 )) /dev/zero > "$dir/data.bin"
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

make_large() {
  local tree=$out/large
  rm -rf "$tree" "$out/large.done"
  mkdir -p "$tree"
  local f
  for f in $(seq 1 10); do
    mkdir -p "$tree/big $f"
    (cd "$tree/big $f" && eval "touch entry{1..10000}.txt")
  done
  touch "$out/large.done"
}

TIMEFORMAT='%R %S %U'
best() {  # "wall system user" seconds of the fastest of 3 runs of "$@"
  local best="" t
  for _ in 1 2 3; do
    t=$( { time "$@" >/dev/null 2>&1; } 2>&1 )
    if [ -z "$best" ] || awk -v x="${t%% *}" -v y="${best%% *}" 'BEGIN { exit !(x < y) }'; then best=$t; fi
  done
  echo "$best"
}
wall() { echo "${1%% *}"; }

report() {  # NAME ENTRIES "wall system user"
  awk -v name="$1" -v n="$2" -v t="$3" 'BEGIN {
    split(t, f, " ")
    printf "%-11s %6.3fs wall  %6.3fs processor  %9.0f entries/s  %5.2f us system/entry\n",
      name ":", f[1], f[2] + f[3], n / f[1], f[2] * 1e6 / n }'
}

status=0
# "items=N seconds=T processor=P system=S waited=W" of one walk: prints wall
# and processor time and fails the benchmark when the walk waited too long.
check_walk() {  # LABEL LINE
  local line=$2 wall cpu waited
  wall=$(sed 's/.*seconds=\([0-9.]*\).*/\1/' <<<"$line")
  cpu=$(sed 's/.*processor=\([0-9.]*\).*/\1/' <<<"$line")
  waited=$(sed 's/.*waited=\([0-9.]*\).*/\1/' <<<"$line")
  echo "$1: wall ${wall}s, processor ${cpu}s, waiting for events ${waited}s"
  if awk -v w="$waited" -v t="$wall" 'BEGIN { exit !(w > t / 10) }'; then
    echo "$1: the walk WAITED for events more than a tenth of its wall time" >&2
    status=1
  fi
}
for name in tree large; do
  tree=$out/$name
  [ -f "$out/$name.done" ] || "make_$name"
  entries=$(bfs "$tree" -mindepth 1 | wc -l)
  echo "-- $name: $entries entries under $tree"

  # Warm the caches.
  bfs "$tree" -printf '%s %T@ %p\n' >/dev/null
  "$bench" "$tree" >/dev/null

  scan=$(best "$bench" "$tree")
  bfs_time=$(best bfs "$tree" -printf '%s %T@ %p\n')
  report scan_bench "$entries" "$scan"
  report bfs "$entries" "$bfs_time"
  awk -v s="$(wall "$scan")" -v b="$(wall "$bfs_time")" 'BEGIN { printf "ratio scan/bfs: %.2f (goal <= 1.00)\n", s / b }'
  check_walk "walk alone" "$("$bench" "$tree" | tail -1)"
  check_walk "walk alone, sequential" "$(QUORVANE_WALK_THREADS=0 "$bench" "$tree" | tail -1)"

  # The folders read ahead change nothing in the catalog, whatever the
  # number of workers (the default follows the machine).
  QUORVANE_WALK_THREADS=0 "$bench" --dump "$out/$name.sequential" "$tree" >/dev/null
  for threads in default 1 8; do
    if [ "$threads" = default ]; then "$bench" --dump "$out/$name.ahead" "$tree" >/dev/null
    else QUORVANE_WALK_THREADS=$threads "$bench" --dump "$out/$name.ahead" "$tree" >/dev/null; fi
    if cmp -s "$out/$name.sequential" "$out/$name.ahead"; then
      echo "records, $threads workers: the same as the sequential walk's ($(stat -c %s "$out/$name.ahead") bytes)"
    else
      echo "records, $threads workers: DIFFER from the sequential walk's" >&2
      status=1
    fi
  done
  sequential=$(QUORVANE_WALK_THREADS=0 best "$bench" "$tree")
  report sequential "$entries" "$sequential"
done

# The whole Scan command: recognition, the walk and the volume joining a catalog.
tree=$out/tree
"$bench" --drive "$tree" >/dev/null
drive=$(best "$bench" --drive "$tree")
bfs_time=$(best bfs "$tree" -printf '%s %T@ %p\n')
echo "-- scan_bench --drive on tree: $(wall "$drive")s"
check_walk "ScanDrive alone" "$("$bench" --drive "$tree" | tail -1)"
awk -v s="$(wall "$drive")" -v b="$(wall "$bfs_time")" 'BEGIN { printf "ratio ScanDrive/bfs: %.2f\n", s / b }'
exit $status
