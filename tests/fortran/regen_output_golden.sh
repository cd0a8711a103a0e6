#!/usr/bin/env bash
# Regenerates tests/data/output/writers.*: gfortran's own records of the
# writers of the output schedule for the position-coded domain of
# output_writers.f90, which output_writers_test compares byte for byte
# with the model's.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
data="$here/../data/output"
mkdir -p "$data"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
gfortran -O0 -ffp-contract=off -o "$work/writers" "$here/output_writers.f90"
(cd "$work" && ./writers > "$data/writers.out")
for u in 123 124 21 92 91 122 127 121; do
  mv "$work/fort.$u" "$data/writers.$u"
done
echo "wrote $data/writers.*"
