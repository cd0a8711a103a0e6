#!/usr/bin/env bash
# Regenerates tests/data/thermo_init_lines/out, unit2.txt and unit165.txt: gfortran's
# own console, channel-2 and channel-165 lines of the thermodynamics
# initialisation and the bed set-up (thermo_init_lines.f90), which
# initthrm_test and bedtherm_test compare byte for byte.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
data="$here/../data/thermo_init_lines"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$here/ensure_gfortran"
gfortran -O0 -o "$work/prog" "$here/thermo_init_lines.f90"
mkdir -p "$data"
(cd "$work" && ./prog > "$data/out" && mv fort.2 "$data/unit2.txt" && mv fort.165 "$data/unit165.txt")
echo "wrote $data"
