#!/usr/bin/env bash
# Regenerates tests/data/restart_lines/out: gfortran's own console lines of
# the domain initialisation and the restart read (restart_lines.f90), which
# initice_test and restart_test compare byte for byte.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
data="$here/../data/restart_lines"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$here/ensure_gfortran"
gfortran -O0 -o "$work/prog" "$here/restart_lines.f90"
mkdir -p "$data"
(cd "$work" && ./prog > "$data/out")
echo "wrote $data"
