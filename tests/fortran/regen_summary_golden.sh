#!/usr/bin/env bash
# Regenerates tests/data/output/summary_*.out, .2 and .101: gfortran's own
# lines of the end-of-run summary (summary_lines.f90) for the inputs
# summary_*.in, which the summary tests compare byte for byte.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
data="$here/../data/output"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
gfortran -O0 -o "$work/summary" "$here/summary_lines.f90"
for s in "$data"/summary_*.in; do
  base="${s%.in}"
  (cd "$work" && rm -f fort.2 fort.101 && ./summary < "$s" > "$base.out" && mv fort.2 "$base.2" && mv fort.101 "$base.101")
  echo "wrote $base.out $base.2 $base.101"
done
