#!/usr/bin/env bash
# Regenerates tests/data/gridded_readers/*.out: what gfortran's reads leave in
# the variables (gridded_readers.f90) for each fixture there, which
# readers_test and till_test compare the model's readers with. times.out
# holds the (15X,F14.1) read of each line of times.txt.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
data="$here/../data/gridded_readers"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$here/ensure_gfortran"
gfortran -O0 -o "$work/prog" "$here/gridded_readers.f90"
run() {  # fixture, mode, ni, nj
  "$work/prog" "$2" "$data/$1.txt" "$3" "$4" > "$data/$1.out"
}
run awkward one 4 4
run pairs pair 3 2
run slash_pairs pair 3 2
run mask mask 3 2
run digit digit 5 4
: > "$data/times.out"
while IFS= read -r line; do
  printf '%s\n' "$line" > "$work/t.txt"
  "$work/prog" time "$work/t.txt" >> "$data/times.out"
done < "$data/times.txt"
echo "wrote $data"
