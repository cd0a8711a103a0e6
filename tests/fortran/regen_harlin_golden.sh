#!/usr/bin/env bash
# Regenerates tests/data/harlin/lines_*.out and lines_*.2: gfortran's own
# time lines of every pass and run header (harlin_lines.f90) for the inputs
# lines_*.in, which harlin_test compares byte for byte with the model's.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
data="$here/../data/harlin"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$here/ensure_gfortran"
gfortran -O0 -o "$work/lines" "$here/harlin_lines.f90"
for s in "$data"/lines_*.in; do
  base="${s%.in}"
  (cd "$work" && rm -f fort.2 && ./lines < "$s" > "$base.out" && mv fort.2 "$base.2")
  echo "wrote $base.out $base.2"
done
