#!/usr/bin/env bash
# Regenerates tests/data/dynamics_kernels/*.out: gfortran's own console lines
# of the dynamics kernels (dynamics_kernel_lines.f90), which the kernel tests
# compare byte for byte.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
data="$here/../data/dynamics_kernels"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$data"
gfortran -O0 -o "$work/lines" "$here/dynamics_kernel_lines.f90"
"$work/lines" "$data"
ls "$data"/*.out | sed 's/^/wrote /'
