#!/usr/bin/env bash
# bench-makemirror-sizes.sh [<build-dir>] [<case>[:<n>,<n>...] ...]
# Benchmark of makemirror on large generated descriptions (not a test): ASF chains and flat
# skeletons, HTR chains, flat BVH skeletons, models of many bodies and descriptions of many
# user-data tags (bench/gen-hostile-sizes.py). For each case and size it reports the input
# size, the wall time, the peak memory and the time as a multiple of the smallest size's
# time scaled to the size (1.00: linear). A run is stopped after BENCH_TIMEOUT seconds
# (default 120) and reported as "timeout". Each run is repeated (BENCH_REPEAT, default 1)
# and the best time is kept. Without cases every case runs at its default sizes. Needs
# /usr/bin/time.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/bench-common.sh
build=${1:-build}
shift || true
limit=${BENCH_TIMEOUT:-120}
benchSetup "$build/tool/rigsmith" "scripts/build.sh $build" 1

declare -A sizes=(
  [asf-chain]="2500,5000,10000,15000"
  [asf-flat]="5000,10000,30000"
  [htr-chain]="2500,5000,10000,20000"
  [bvh-flat]="5000,10000,30000"
  [model]="10000,20000,60000"
  [userdata]="10000,20000,100000"
  [userdata-numbered]="10000,100000"
  [userdata-dotted]="10000,100000"
)
order=(asf-chain asf-flat htr-chain bvh-flat model userdata userdata-numbered userdata-dotted)
cases=("$@")
if [ ${#cases[@]} -eq 0 ]; then
  for c in "${order[@]}"; do cases+=("$c:${sizes[$c]}"); done
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
gen=$(realpath bench/gen-hostile-sizes.py)
cd "$work"

benchLoadavg start
printf "%-18s %7s %9s %8s %9s %6s %s\n" case n input_MB time_s peak_MB t/lin status
for item in "${cases[@]}"; do
  case=${item%%:*}
  list=${item#*:}
  [ "$list" = "$item" ] && list=${sizes[$case]:-}
  [ -n "$list" ] || { echo "unknown case $case" >&2; exit 1; }
  first_n=""; first_t=""
  for n in ${list//,/ }; do
    rm -rf in && mkdir in
    python3 "$gen" "$case" "$n" in
    bytes=$(cat in/* | wc -c)
    status=ok
    cd in
    for ((run = 0; run < repeat; run++)); do
      rc=0
      measure timeout "$limit" "$prog" makemirror "$case.anm" out.cm >/dev/null 2>"$work/err" || rc=$?
      if [ "$rc" = 124 ]; then
        # A run stopped by the limit reports its own figures.
        status=timeout; least["$case $n"]=$elapsed; most["$case $n"]=$kbytes; break
      elif [ "$rc" != 0 ]; then
        status="exit $rc"
        grep -m 3 "ERROR\|^ " "$work/err" >&2 || true
      fi
      keepLeast "$case $n" "$elapsed"
      keepMost "$case $n" "$kbytes"
    done
    cd "$work"
    seconds=${least["$case $n"]} kbytes=${most["$case $n"]}
    if [ -z "$first_n" ]; then first_n=$n; first_t=$seconds; fi
    awk -v c="$case" -v n="$n" -v b="$bytes" -v t="$seconds" -v k="$kbytes" -v n1="$first_n" \
        -v t1="$first_t" -v st="$status" 'BEGIN {
      tt = t; if (tt <= 0) tt = 0.01; if (t1 <= 0) t1 = 0.01;
      peak = (k > 0) ? sprintf("%9.1f", k / 1024) : sprintf("%9s", "-");
      printf "%-18s %7d %9.1f %8.2f %s %6.2f %s\n", c, n, b / 1e6, t, peak, tt / (t1 * n / n1), st }'
  done
done
benchLoadavg end
