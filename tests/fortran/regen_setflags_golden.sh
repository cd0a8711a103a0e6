#!/usr/bin/env bash
# Regenerates tests/data/setflags/*.out: gfortran's own console lines for the
# flag records and extra run settings of each run script there
# (setflags_lines.f90), which setflags_test compares byte for byte.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
data="$here/../data/setflags"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$here/ensure_gfortran"
gfortran -O0 -o "$work/lines" "$here/setflags_lines.f90"
for s in "$data"/*.script; do
  "$work/lines" < "$s" > "${s%.script}.out"
  echo "wrote ${s%.script}.out"
done
