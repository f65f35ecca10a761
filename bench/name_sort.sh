#!/usr/bin/env bash
# A million names sorted with the list comparison and with locale collation.
set -euo pipefail
"$1/name_sort" 1000000
