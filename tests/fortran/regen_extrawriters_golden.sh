#!/usr/bin/env bash
# Regenerates tests/data/extrawriters/unit*.txt: gfortran's header blocks and
# first data lines of the writers outside the schedule for the fixture of
# extrawriters_test (extrawriters_lines.f90), compared byte for byte with the
# model's.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
data="$here/../data/extrawriters"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
gfortran -O0 -o "$work/lines" "$here/extrawriters_lines.f90"
(cd "$work" && ./lines)
mkdir -p "$data"
rm -f "$data"/unit*.txt
for f in "$work"/fort.*; do cp "$f" "$data/unit${f##*fort.}.txt"; done
echo "wrote $data"
