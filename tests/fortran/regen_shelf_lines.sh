#!/usr/bin/env bash
# Regenerates tests/data/shelf_lines.txt: gfortran's own console lines of the
# shelf-flow solves (shelf_lines.f90), which shelf_test compares byte for byte.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$here/ensure_gfortran"
gfortran -O0 -o "$work/lines" "$here/shelf_lines.f90"
"$work/lines" > "$here/../data/shelf_lines.txt"
echo "wrote $here/../data/shelf_lines.txt"
