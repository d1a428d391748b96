#!/usr/bin/env bash
# time-fuzz-inputs.sh [limit-ms] [targets...]: runs every input of fuzz/corpus/<target>/ and
# fuzz/regressions/<target>/ once through the target's libFuzzer build (the sanitizer tree
# scripts/fuzz.sh builds; build it first) with the target's options, prints the slowest
# inputs and fails when one takes more than the limit (1000 ms by default) or does not run
# cleanly. Each target's inputs run in one process, so start-up is paid once a target.
#
# Environment:
#   FUZZ_BUILD_DIR  the build tree (default build-fuzz)
#   FUZZ_SLOWEST    how many of the slowest inputs to print (default 10)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

limit=${1:-1000}
if [ $# -gt 0 ]; then shift; fi
dir=${FUZZ_BUILD_DIR:-build-fuzz}
case $dir in /*) ;; *) dir=$root/$dir ;; esac
slowest=${FUZZ_SLOWEST:-10}

if [ $# -gt 0 ]; then
  targets=("$@")
else
  targets=()
  for source in fuzz/*_fuzzer.cpp; do targets+=("$(basename "$source" _fuzzer.cpp)"); done
fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
: >"$work/times"
failed=()
for t in "${targets[@]}"; do
  exe=$dir/fuzz/${t}_fuzzer
  [ -x "$exe" ] || { echo "no $exe: build the fuzz tree first (scripts/fuzz.sh)" >&2; exit 1; }
  files=()
  for d in "fuzz/corpus/$t" "fuzz/regressions/$t"; do
    [ -d "$d" ] || continue
    while IFS= read -r -d '' f; do files+=("$root/$f"); done < <(find "$d" -type f -print0 | sort -z)
  done
  [ ${#files[@]} -gt 0 ] || continue
  # The options that decide how an input runs; the fuzzing ones (lengths, dictionaries) do not
  # apply to given files.
  flags=(-rss_limit_mb=2048 -timeout=25)
  if [ -f "fuzz/$t.options" ]; then
    while read -r line; do
      case $line in -malloc_limit_mb=*|-rss_limit_mb=*) flags+=("$line") ;; esac
    done < "fuzz/$t.options"
  fi
  status=0
  (cd "$work" && "$exe" "${flags[@]}" "${files[@]}" >"$work/$t.log" 2>&1) || status=$?
  ran=$( { grep -aoE '^Executed .* in [0-9]+ ms$' "$work/$t.log" || true; } | wc -l)
  { grep -aE '^Executed .* in [0-9]+ ms$' "$work/$t.log" || true; } |
    sed -E "s|^Executed (.*) in ([0-9]+) ms$|\2 \1|; s| $root/| |" >>"$work/times"
  if [ "$status" -ne 0 ] || [ "$ran" -ne ${#files[@]} ] ||
     grep -aqE 'ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error:' "$work/$t.log"; then
    failed+=("$t")
    echo "$t: $ran of ${#files[@]} inputs ran (status $status); the log:" >&2
    tail -40 "$work/$t.log" >&2
    last=$( { grep -a '^Running: ' "$work/$t.log" || true; } | tail -1)
    echo "$t: the last input started: ${last#Running: $root/}" >&2
  fi
done

echo "slowest inputs under the sanitizers (ms):"
# awk reads the whole list (a head would end the sort early: a broken pipe under pipefail).
sort -k1,1nr "$work/times" | awk -v n="$slowest" 'NR <= n { printf "  %6d %s\n", $1, $2 }'
over=$(awk -v l="$limit" '$1 > l' "$work/times" | sort -k1,1nr)
total=$(wc -l <"$work/times")
echo "$total inputs timed"
if [ -n "$over" ]; then
  echo "inputs over $limit ms:" >&2
  printf '%s\n' "$over" | awk '{ printf "  %6d %s\n", $1, $2 }' >&2
fi
if [ ${#failed[@]} -gt 0 ]; then echo "inputs did not run cleanly: ${failed[*]}" >&2; fi
if [ -n "$over" ] || [ ${#failed[@]} -gt 0 ]; then exit 1; fi
