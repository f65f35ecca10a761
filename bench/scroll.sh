#!/usr/bin/env bash
# Scrolling the upper pane by lines, pages and thumb jumps on 10,000 and
# 1,000,000 lines; prints microseconds per step and the 1M / 10k ratios.
set -euo pipefail
build=$1
"$build/scroll_bench"
