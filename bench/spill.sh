#!/usr/bin/env bash
# Scanning the benchmark tree (about 200,000 entries, made by scan.sh) into a
# catalog twice in one run: with memory to spare, and with
# QUORVANE_MEMORY_BUDGET at a quarter of the tree's item area, so that the
# disk is kept in the scratch files while it is scanned. Best of 3 runs each;
# prints both times and their ratio (goal <= 1.3) and fails when the second
# scan did not spill.
#   spill.sh BUILD
set -euo pipefail
build=$(readlink -f "${1:-build}")
here=$(dirname "$(readlink -f "$0")")
out=$here/out
bench=$build/spill_bench
[ -x "$bench" ] || { echo "spill.sh: $bench is not built" >&2; exit 1; }
if [ ! -f "$out/tree.done" ]; then
  echo "spill.sh: making the benchmark tree (scan.sh)"
  bash "$here/scan.sh" "$build" >/dev/null
fi
tree=$out/tree
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export XDG_CACHE_HOME=$scratch/cache
# An alert (memory is low by design) is printed, never shown in a window.
unset DISPLAY WAYLAND_DISPLAY

field() { sed -n "s/.*$1=\([0-9.]*\).*/\1/p" <<<"$2" | tail -1; }
best() {  # the fastest of 3 runs: its last line
  local best="" line
  for _ in 1 2 3; do
    line=$("$@" 2>/dev/null | tail -1)
    if [ -z "$best" ] || awk -v x="$(field seconds "$line")" -v y="$(field seconds "$best")" 'BEGIN { exit !(x < y) }'; then
      best=$line
    fi
  done
  echo "$best"
}

"$bench" "$tree" >/dev/null  # warm the caches
roomy=$(env -u QUORVANE_MEMORY_BUDGET bash -c "$(declare -f best field); best '$bench' '$tree'")
area=$(field area "$roomy")
budget=$(( area / 4 ))
tight=$(QUORVANE_MEMORY_BUDGET=$budget bash -c "$(declare -f best field); best '$bench' '$tree'")
echo "-- $(field items "$roomy") items, item area $area bytes"
echo "unlimited:            $(field seconds "$roomy")s (spilled=$(field spilled "$roomy"))"
echo "budget $budget: $(field seconds "$tight")s (spilled=$(field spilled "$tight"))"
awk -v a="$(field seconds "$tight")" -v b="$(field seconds "$roomy")" 'BEGIN { printf "ratio spilled/unlimited: %.2f (goal <= 1.30)\n", a / b }'
if [ "$(field spilled "$tight")" != 1 ]; then
  echo "spill.sh: the disk did not go to the scratch files under the budget" >&2
  exit 1
fi
