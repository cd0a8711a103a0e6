#!/usr/bin/env bash
# Regenerates tests/data/unf_rewind/unit31.bin and unit32.bin (its fort.31, fort.32): gfortran's own files
# after a read, rewind and write and after a write that follows reads
# (unf_rewind.f90), which fio_channels_test compares byte for byte.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
data="$here/../data/unf_rewind"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$here/ensure_gfortran"
gfortran -O0 -o "$work/prog" "$here/unf_rewind.f90"
mkdir -p "$data"
(cd "$work" && ./prog && mv fort.31 "$data/unit31.bin" && mv fort.32 "$data/unit32.bin")
echo "wrote $data"
