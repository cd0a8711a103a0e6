#!/usr/bin/env bash
# Regenerates tests/data/restart_golden_5x5.bin: gfortran's own unformatted
# records of one restart dump of a 5 x 5 domain (restart_golden.f90), which
# the C++ restart writer must reproduce byte for byte.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out="$here/../data/restart_golden_5x5.bin"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$here/ensure_gfortran"
gfortran -O0 -o "$work/golden" "$here/restart_golden.f90"
"$work/golden" "$work/restart.bin"
mv "$work/restart.bin" "$out"
echo "wrote $out ($(stat -c %s "$out") bytes)"
