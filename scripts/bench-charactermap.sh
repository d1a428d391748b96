#!/usr/bin/env bash
# bench-charactermap.sh [<build-dir>] [<bodies>] [<includes>] [variables]
# Benchmark of the character-map road (not a test): generates maps of 1x, 2x and 4x
# <bodies> bodies (default 4000, split over <includes> included files when given; with
# "variables" each body also gets a small global variable of its own) and
# runs removeemptypasses, removepass and addsourcesuffix on each, reporting the input
# size, wall time, throughput (input MB per second of load + edit + save), peak memory and
# its ratio to the input size, with the time of `cat` of the same input and the time as a
# multiple of the 1x time scaled to the size (1.00: linear). Each run is repeated
# (BENCH_REPEAT, default 3) and the best time is reported, with the load average. Needs /usr/bin/time (package "time", see scripts/setup.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/bench-common.sh
build=${1:-build}
bodies=${2:-4000}
includes=${3:-0}
layout=${4:-}
benchSetup "$build/tool/rigsmith" "scripts/build.sh $build" 3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
gen=$(realpath bench/gen-charactermap.py)
# Included files are opened as written, relative to the working directory.
cd "$work"

benchLoadavg start
printf "%-18s %5s %9s %8s %8s %9s %7s %7s %6s\n" operation size input_MB time_s MB/s peak_MB peak/in cat_s t/lin
declare -A first
for scale in 1 2 4; do
  map=map$scale.cm
  python3 "$gen" $((bodies * scale)) "$map" "$includes" $layout
  # The input is the map and every file it includes.
  bytes=$(cat map$scale*.cm | wc -c)
  for ((run = 0; run < repeat; run++)); do
    start=$(date +%s%N)
    cat map$scale*.cm >/dev/null
    t=$(awk -v a="$start" -v b="$(date +%s%N)" 'BEGIN { printf "%.4f", (b - a) / 1e9 }')
    keepLeast "cat $scale" "$t"
  done
  cat_s=${least["cat $scale"]}
  for op in removeemptypasses removepass addsourcesuffix; do
    case $op in
      removeemptypasses) args=(removeemptypasses "$map" out.cm) ;;
      removepass) args=(removepass Lower "$map" out.cm) ;;
      addsourcesuffix) args=(addsourcesuffix _src "$map" out.cm) ;;
    esac
    for ((run = 0; run < repeat; run++)); do
      measure "$prog" "${args[@]}" 2>"$work/err" >/dev/null ||
        { echo "$op failed:" >&2; cat "$work/err" >&2; exit 1; }
      keepLeast "$op $scale" "$elapsed"
      keepMost "$op $scale" "$kbytes"
    done
    seconds=${least["$op $scale"]} kbytes=${most["$op $scale"]}
    [ "$scale" = 1 ] && first[$op]=$seconds
    awk -v op="$op" -v s="$scale" -v b="$bytes" -v t="$seconds" -v k="$kbytes" -v c="$cat_s" \
        -v t1="${first[$op]}" 'BEGIN {
      mb = b / 1e6; if (t <= 0) t = 0.01; if (t1 <= 0) t1 = 0.01;
      printf "%-18s %4dx %9.1f %8.2f %8.1f %9.1f %7.1f %7.4f %6.2f\n", op, s, mb, t, mb / t, k / 1024,
             k * 1024 / b, c, t / (t1 * s) }'
    rm -f out.cm
  done
  rm -f map$scale*.cm
done
benchLoadavg end
