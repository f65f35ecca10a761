#!/usr/bin/env bash
# Catalog documents: save and open of 1,000,000 items over 20 disks.
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/document_bench" "$work"
