#!/usr/bin/env bash
# Times whole coupled runs of the model: the example (150 x 100 cells) and a
# 160 x 160 variant of the same continent, each over the first 2000 model
# years of the example's run script, in the optimised build. Prints the
# elapsed time per model year (run alone on an idle core for figures). With
# --profile it also samples each run with perf and prints the shares of the
# hybrid dynamics step, the sparse shelf-flow solve inside it and the
# temperature step (off by default: the sampling slows the run a little).
#   bench/wholerun.sh [--profile] [--bin PROGRAM] [--grown DIR] [YEARS]
# --bin times that executable instead of the optimised build of this tree
# (to measure two builds side by side). --grown DIR times continuations of
# YEARS model years from the grown states that bench/compare_outputs.sh
# --spinup keeps in DIR (example.fort.31 and square160.fort.31 with their
# start times) instead of new runs.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
profile=0
program=""
grown=""
while [ $# -gt 0 ]; do
  case "$1" in
    --profile) profile=1; shift ;;
    --bin) program="$(realpath "$2")"; shift 2 ;;
    --grown) grown="$(realpath "$2")"; shift 2 ;;
    *) break ;;
  esac
done
years="${1:-2000}"

if [ -z "$program" ]; then
  build="$here/build/release"
  if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release -DICESHEET_TESTS=OFF >/dev/null
  fi
  cmake --build "$build" --target icesheet -j "${JOBS:-4}" >/dev/null
  program="$build/src/icesheet"
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# run NAME NI NJ: one run in its own folder; prints its line of figures.
run() {
  local name="$1" ni="$2" nj="$3"
  local dir="$work/$name"
  mkdir -p "$dir"
  if [ "$ni" = 150 ]; then
    python3 "$here/examples/make_inputs.py" "$dir"
  else
    python3 "$here/examples/make_inputs.py" "$dir" "$ni" "$nj"
  fi
  local tbeg=-120000.0 mode=1
  if [ -n "$grown" ]; then
    tbeg=$(cat "$grown/$name.time")
    mode=0
    cp "$grown/$name.fort.31" "$dir/fort.31"
  fi
  local tend
  tend=$(python3 -c "print(f'{$tbeg + $years:.1f}')")
  sed -e "s/^-120000.0 -115000.0 1 /$tbeg $tend $mode /" \
      -e "s/^0.0 300.0 0.0 200.0 /0.0 $((2 * ni)).0 0.0 $((2 * nj)).0 /" \
      -e "s/^4 1 1 0 /4 1 0 0 /" \
      "$here/examples/run.in" > "$dir/run.in"
  local cmd=("$program")
  if [ "$profile" = 1 ]; then
    cmd=(perf record -q -F 200 --call-graph dwarf,16384 -o "$dir/perf.data" -- "$program")
  fi
  local t0 t1
  t0=$(date +%s.%N)
  (cd "$dir" && "${cmd[@]}" < run.in > console.log 2> stderr.log) || {
    echo "$name: the run failed; the end of its console log:" >&2
    tail -n 5 "$dir/console.log" >&2
    return 1
  }
  t1=$(date +%s.%N)
  python3 - "$name" "$ni" "$nj" "$years" "$t0" "$t1" <<'PY'
import sys
name, ni, nj, years, t0, t1 = sys.argv[1], sys.argv[2], sys.argv[3], float(sys.argv[4]), float(sys.argv[5]), float(sys.argv[6])
s = t1 - t0
print(f"{name:10s} {ni:>3s} x {nj:<3s} {years:7.0f} yr {s:8.1f} s {1000.0 * s / years:8.2f} ms per model year")
PY
  if [ "$profile" = 1 ]; then
    # Inclusive shares (a function and everything it calls).
    perf report -i "$dir/perf.data" --children --stdio --no-demangle -g none --percent-limit 0.5 2>/dev/null \
      | python3 -c '
import re, sys
want = {"hybrid step": r"hybridicestep", "sparse solve": r"ice6solver5solve", "temperature step": r"^_ZN3ice6thermoERNS_10ModelState"}
share = {k: 0.0 for k in want}
for line in sys.stdin:
    m = re.match(r"\s*([\d.]+)%\s+([\d.]+)%\s+\S+\s+\S+\s+\[\.\]\s+(\S+)", line)
    if not m:
        continue
    for k, rx in want.items():
        if re.search(rx, m.group(3)) and share[k] == 0.0:
            share[k] = float(m.group(1))
print("           " + ", ".join(f"{k} {v:.1f}%" for k, v in share.items()))
if all(v == 0.0 for v in share.values()):
    print("           (perf resolved none of the three: the executable has no symbols or no build id it can match)")
'
  fi
}

if [ -n "$grown" ]; then
  echo "whole coupled runs, $years model years continuing from the grown states in $grown ($program):"
else
  echo "whole coupled runs, first $years model years of examples/run.in ($program):"
fi
run example 150 100
run square160 160 160
