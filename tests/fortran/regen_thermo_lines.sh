#!/usr/bin/env bash
# Regenerates tests/data/thermo_lines/out: gfortran's own console lines of
# the temperature step and the column solve (thermo_lines.f90), which
# thermo_test and column_test compare byte for byte.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
data="$here/../data/thermo_lines"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$here/ensure_gfortran"
gfortran -O0 -o "$work/prog" "$here/thermo_lines.f90"
mkdir -p "$data"
(cd "$work" && ./prog > "$data/out")
echo "wrote $data"
