#!/usr/bin/env bash
# Regenerates tests/data/readparms/echo.out and echo.101: gfortran's own
# console lines and channel-101 records of the parameter-file echo
# (readparms_echo.f90) for the run script echo.script and the parameter file
# parms.txt, which inparm_test compares byte for byte.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
data="$here/../data/readparms"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$here/ensure_gfortran"
gfortran -O0 -o "$work/echo" "$here/readparms_echo.f90"
cp "$data/parms.txt" "$work/"
(cd "$work" && ./echo < "$data/echo.script" > "$data/echo.out" && mv fort.101 "$data/echo.101")
echo "wrote $data/echo.out $data/echo.101"
