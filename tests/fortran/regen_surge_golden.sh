#!/usr/bin/env bash
# Regenerates tests/data/surge/*.out, *.249 and *.101: gfortran's own surge
# records (surge_lines.f90) for the hand-worked values of *.in, which
# surge_test compares byte for byte with the model's console lines and
# channels 249 and 101.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
data="$here/../data/surge"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
gfortran -O0 -o "$work/lines" "$here/surge_lines.f90"
for s in "$data"/*.in; do
  base="${s%.in}"
  (cd "$work" && rm -f fort.249 fort.101 && touch fort.249 fort.101 && ./lines < "$s" > "$base.out" \
    && mv fort.249 "$base.249" && mv fort.101 "$base.101")
  echo "wrote $base.out $base.249 $base.101"
done
