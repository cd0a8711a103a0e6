#!/usr/bin/env bash
# Regenerates tests/data/timestep/*.out and *.71: gfortran's own console and
# time-step change log lines of the time-step cases (timestep_lines.f90),
# which newdelt_test and icetimestep_test compare byte for byte.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
data="$here/../data/timestep"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
gfortran -O0 -o "$work/lines" "$here/timestep_lines.f90"
(cd "$data" && "$work/lines")
echo "wrote $(ls "$data" | wc -l) files in $data"
