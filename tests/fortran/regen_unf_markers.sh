#!/usr/bin/env bash
# Regenerates tests/data/unf_markers/unit31.bin: gfortran's own unformatted
# records (unf_markers.f90), which fio_channels_test compares byte for byte.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
data="$here/../data/unf_markers"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$here/ensure_gfortran"
gfortran -O0 -o "$work/prog" "$here/unf_markers.f90"
mkdir -p "$data"
(cd "$work" && ./prog && mv fort.31 "$data/unit31.bin")
echo "wrote $data"
