#!/usr/bin/env bash
# Regenerates tests/data/core/*.out: gfortran's own console lines of the
# hybrid core and its result check for the cases of core_lines.f90, which
# the core's tests compare byte for byte.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
data="$here/../data/core"
mkdir -p "$data"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
gfortran -O0 -o "$work/lines" "$here/core_lines.f90"
for c in table table_small_step nan_h too_thick jump nan_u nan_v banner counters dd0 sparse1 sparse2; do
  "$work/lines" "$c" > "$data/$c.out"
  echo "wrote $data/$c.out"
done
