#!/usr/bin/env bash
# Regenerates tests/data/fieldfile/: gfortran's records of the gridded-field
# writers (fieldfile_writers.f90): every file fort.NN as unitNN.txt and the
# console lines as console.txt, which fieldfile_test compares byte for byte
# with the model's.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
data="$here/../data/fieldfile"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
gfortran -O0 -o "$work/writers" "$here/fieldfile_writers.f90"
(cd "$work" && ./writers > console.txt)
mkdir -p "$data"
rm -f "$data"/unit*.txt "$data"/console.txt
for f in "$work"/fort.*; do cp "$f" "$data/unit${f##*fort.}.txt"; done
cp "$work"/console.txt "$data"/
echo "wrote $data"
