#!/usr/bin/env bash
# Regenerates tests/data/regiondiag/unit*.txt: gfortran's records of the
# regional writers for the fixture of regiondiag_test (regiondiag_records.f90,
# values worked out by hand), compared byte for byte with the model's.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
data="$here/../data/regiondiag"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
gfortran -O0 -o "$work/records" "$here/regiondiag_records.f90"
(cd "$work" && ./records)
mkdir -p "$data"
rm -f "$data"/unit*.txt
for f in "$work"/fort.*; do cp "$f" "$data/unit${f##*fort.}.txt"; done
echo "wrote $data"
