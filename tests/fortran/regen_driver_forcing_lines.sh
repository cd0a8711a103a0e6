#!/usr/bin/env bash
# Regenerates tests/data/driver_forcing_lines/out and unit2.txt: gfortran's own
# console and channel-2 lines of the greenhouse-gas histories, the scalar sea
# level, the forcing and climate reports and the bed-temperature file
# (driver_forcing_lines.f90), which ghg_test, sealevel_test, forcing_test,
# climsmb_test and bedtfile_test compare byte for byte.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
data="$here/../data/driver_forcing_lines"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$here/ensure_gfortran"
gfortran -O0 -o "$work/prog" "$here/driver_forcing_lines.f90"
mkdir -p "$data"
(cd "$work" && ./prog > "$data/out" && mv fort.2 "$data/unit2.txt")
echo "wrote $data"
