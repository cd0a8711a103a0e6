#!/usr/bin/env bash
# Compares every file that two builds of the model write, byte for byte, on
# the example (150 x 100 cells) and on its 160 x 160 variant:
#   young: a new run over the first YEARS model years (default 1000);
#   grown: a continuation of GROWN model years (default 300) from a restart
#          file of a grown ice sheet (made once with --spinup and kept).
# Every output channel, the restart file, the bed-temperature file and the
# console log (without its processor-time lines) are compared.
#
#   bench/compare_outputs.sh [--years N] [--grown N] [--states DIR] OLD_BIN NEW_BIN
#   bench/compare_outputs.sh --spinup [--states DIR] [--spinup-years N] BIN
#
# --spinup runs BIN from -120000 over N model years (default 10000) on both
# grids and keeps the restart files in DIR (default build/states) as
# example.fort.31 and square160.fort.31; the comparison of grown states
# continues from those files (start time -120000 + N). Exits 1 when any file
# differs and prints which ones.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
years=1000
grown=300
spinup=0
spinyears=10000
states="$here/build/states"
while [ $# -gt 0 ]; do
  case "$1" in
    --years) years="$2"; shift 2 ;;
    --grown) grown="$2"; shift 2 ;;
    --states) states="$2"; shift 2 ;;
    --spinup) spinup=1; shift ;;
    --spinup-years) spinyears="$2"; shift 2 ;;
    *) break ;;
  esac
done

# script NI NJ T0 T1 MODE: the example's run script for the grid, the period
# and the start mode (1 new run, 0 continuation of fort.31).
script() {
  local ni="$1" nj="$2" t0="$3" t1="$4" mode="$5"
  sed -e "s/^-120000.0 -115000.0 1 /$t0 $t1 $mode /" \
      -e "s/^0.0 300.0 0.0 200.0 /0.0 $((2 * ni)).0 0.0 $((2 * nj)).0 /" \
      "$here/examples/run.in"
}

# inputs DIR NI NJ: the example's input files for the grid.
inputs() {
  if [ "$2" = 150 ]; then
    python3 "$here/examples/make_inputs.py" "$1" >/dev/null
  else
    python3 "$here/examples/make_inputs.py" "$1" "$2" "$3" >/dev/null
  fi
}

# onerun BIN DIR: runs the model in DIR with DIR/run.in; fails on a failed run.
onerun() {
  (cd "$2" && "$1" < run.in > console.log 2> stderr.log) || {
    echo "run in $2 failed; the end of its console log:" >&2
    tail -n 5 "$2/console.log" >&2
    return 1
  }
}

fmt() { python3 -c "print(f'{$1:.1f}')"; }

if [ "$spinup" = 1 ]; then
  bin="$(realpath "$1")"
  mkdir -p "$states"
  t1=$(fmt "-120000.0 + $spinyears")
  for grid in "example 150 100" "square160 160 160"; do
    set -- $grid
    dir="$(mktemp -d)"
    inputs "$dir" "$2" "$3"
    script "$2" "$3" -120000.0 "$t1" 1 > "$dir/run.in"
    echo "spin-up of $1 to $t1 ..."
    onerun "$bin" "$dir"
    cp "$dir/fort.31" "$states/$1.fort.31"
    echo "$t1" > "$states/$1.time"
    rm -rf "$dir"
  done
  exit 0
fi

old="$(realpath "$1")"
new="$(realpath "$2")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
status=0

# compare NAME NI NJ T0 T1 MODE [RESTART]: one case with both builds.
compare() {
  local name="$1" ni="$2" nj="$3" t0="$4" t1="$5" mode="$6" restart="${7:-}"
  local which
  for which in old new; do
    local dir="$work/$name/$which"
    mkdir -p "$dir"
    inputs "$dir" "$ni" "$nj"
    script "$ni" "$nj" "$t0" "$t1" "$mode" > "$dir/run.in"
    [ -n "$restart" ] && cp "$restart" "$dir/fort.31"
    if [ "$which" = old ]; then onerun "$old" "$dir"; else onerun "$new" "$dir"; fi
    # The processor-time lines around the first and last long steps differ
    # from run to run.
    grep -v '^ preicedyn \|^ posticedyn ' "$dir/console.log" > "$dir/console.cmp" || true
  done
  local a="$work/$name/old" b="$work/$name/new" f diff=0 n=0
  local files
  files=$( (cd "$a" && ls; cd "$b" && ls) | sort -u | grep -v '^console.log$\|^run.in$')
  for f in $files; do
    n=$((n + 1))
    if ! cmp -s "$a/$f" "$b/$f"; then
      echo "  $name: $f differs"
      diff=1
    fi
  done
  if [ "$diff" = 0 ]; then echo "$name: all $n files identical"; else status=1; fi
}

tyoung=$(fmt "-120000.0 + $years")
compare example-young 150 100 -120000.0 "$tyoung" 1
compare square160-young 160 160 -120000.0 "$tyoung" 1
for g in example:150:100 square160:160:160; do
  IFS=: read -r name ni nj <<< "$g"
  if [ -f "$states/$name.fort.31" ]; then
    t0=$(cat "$states/$name.time")
    t1=$(fmt "$t0 + $grown")
    compare "$name-grown" "$ni" "$nj" "$t0" "$t1" 0 "$states/$name.fort.31"
  else
    echo "$name-grown: no grown state in $states (make one with --spinup)"
  fi
done
exit "$status"
