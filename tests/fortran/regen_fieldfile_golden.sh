#!/usr/bin/env bash
# Regenerates tests/data/fieldfile/: gfortran's records of the gridded-field
# writers (fieldfile_writers.f90): every file fort.NN and the console lines
# (stdout.txt), which fieldfile_test compares byte for byte with the model's.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
data="$here/../data/fieldfile"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
gfortran -O0 -o "$work/writers" "$here/fieldfile_writers.f90"
(cd "$work" && ./writers > stdout.txt)
mkdir -p "$data"
rm -f "$data"/fort.* "$data"/stdout.txt
cp "$work"/fort.* "$work"/stdout.txt "$data"/
echo "wrote $data"
