#!/usr/bin/env bash
# Regenerates tests/data/error_lines/out: gfortran's own console lines of the
# error reporters and file prompts (error_lines.f90), which errors_test
# compares byte for byte.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
data="$here/../data/error_lines"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$here/ensure_gfortran"
gfortran -O0 -o "$work/prog" "$here/error_lines.f90"
mkdir -p "$data"
(cd "$work" && ./prog > "$data/out")
echo "wrote $data"
