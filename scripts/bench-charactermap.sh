#!/usr/bin/env bash
# bench-charactermap.sh [<build-dir>] [<bodies>] [<includes>]
# Benchmark of the character-map road (not a test): generates maps of 1x, 2x and 4x
# <bodies> bodies (default 4000, split over <includes> included files when given) and
# runs removeemptypasses, removepass and addsourcesuffix on each, reporting the input
# size, wall time, throughput (input MB per second of load + edit + save), peak memory and
# its ratio to the input size. Each run is repeated (BENCH_REPEAT, default 3) and the best
# time is reported. Needs /usr/bin/time (package "time", see scripts/setup.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
bodies=${2:-4000}
includes=${3:-0}
repeat=${BENCH_REPEAT:-3}
prog=$(realpath -m "$build/tool/rigsmith")
[ -x "$prog" ] || { echo "no $prog: build first (scripts/build.sh $build)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time is missing: run scripts/setup.sh" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
gen=$(realpath bench/gen-charactermap.py)
# Included files are opened as written, relative to the working directory.
cd "$work"

printf "%-18s %5s %9s %8s %8s %9s %7s\n" operation size input_MB time_s MB/s peak_MB peak/in
for scale in 1 2 4; do
  map=map$scale.cm
  python3 "$gen" $((bodies * scale)) "$map" "$includes"
  # The input is the map and every file it includes.
  bytes=$(cat map$scale*.cm | wc -c)
  for op in removeemptypasses removepass addsourcesuffix; do
    case $op in
      removeemptypasses) args=(removeemptypasses "$map" out.cm) ;;
      removepass) args=(removepass Lower "$map" out.cm) ;;
      addsourcesuffix) args=(addsourcesuffix _src "$map" out.cm) ;;
    esac
    seconds=""; kbytes=0
    for ((run = 0; run < repeat; run++)); do
      /usr/bin/time -f "%e %M" -o "$work/time" "$prog" "${args[@]}" 2>"$work/err" >/dev/null ||
        { echo "$op failed:" >&2; cat "$work/err" >&2; exit 1; }
      read -r t k < "$work/time"
      if [ -z "$seconds" ] || awk -v a="$t" -v b="$seconds" 'BEGIN { exit !(a < b) }'; then seconds=$t; fi
      if [ "$k" -gt "$kbytes" ]; then kbytes=$k; fi
    done
    awk -v op="$op" -v s="$scale" -v b="$bytes" -v t="$seconds" -v k="$kbytes" 'BEGIN {
      mb = b / 1e6; if (t <= 0) t = 0.01;
      printf "%-18s %4dx %9.1f %8.2f %8.1f %9.1f %7.1f\n", op, s, mb, t, mb / t, k / 1024, k * 1024 / b }'
    rm -f out.cm
  done
  rm -f map$scale*.cm
done
