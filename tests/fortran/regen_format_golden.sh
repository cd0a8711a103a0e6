#!/usr/bin/env bash
# Regenerates tests/data/format_golden.txt: gfortran's own formatted and
# list-directed records for every case of format_golden.f90 (writes, and
# reads of fixture lines), for the C++ test to compare against.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out="$here/../data/format_golden.txt"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$here/ensure_gfortran"
gfortran -O0 -o "$work/golden" "$here/format_golden.f90"
(cd "$work" && ./golden "$work/golden.txt")
mv "$work/golden.txt" "$out"
echo "wrote $out"
