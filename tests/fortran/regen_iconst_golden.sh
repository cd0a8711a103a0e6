#!/usr/bin/env bash
# Regenerates tests/data/iconst/echo0.out and echo1.out: gfortran's own
# console lines of the run constants (iconst_lines.f90) for the records of
# script.txt with the echo switch 0 and 1 (tsteps.txt beside them is the
# time-step change file it reads), which runconst_test compares byte for byte.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
data="$here/../data/iconst"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$here/ensure_gfortran"
gfortran -O0 -o "$work/lines" "$here/iconst_lines.f90"
cp "$data/tsteps.txt" "$work/"
for e in 0 1; do
  (cd "$work" && { echo "$e"; cat "$data/script.txt"; } | ./lines > "$data/echo$e.out")
  echo "wrote $data/echo$e.out"
done
