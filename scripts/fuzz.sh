#!/usr/bin/env bash
# fuzz.sh [seconds] [targets...]: builds the libFuzzer tree (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each target (all when none is named) for the given
# time, 30 seconds by default. Fails when any target finds a crash, a hang, a leak, an
# out-of-memory input or a sanitizer report; the input is then in
# <build>/artifacts/<target>/: mend the fault and keep the input in fuzz/regressions/<target>/.
#
# Environment:
#   FUZZ_JOBS       parallel fuzzing processes per target (default 1)
#   FUZZ_BUILD_DIR  the build tree (default build-fuzz)
#   FUZZ_RUNS       a fixed number of inputs per target instead of a time (the time then
#                   only caps the run)
#   FUZZ_SEED       the fuzzer's random seed; with FUZZ_RUNS and one job a run is the same
#                   on every machine, which is what the tests script uses
#
# Each target reads fuzz/<target>.options (libFuzzer flags, one a line) and
# fuzz/<target>.dict; it starts from fuzz/corpus/<target>/ and keeps what it finds in
# <build>/corpus/<target>/. The tests replay fuzz/corpus and fuzz/regressions.
#
# What fails a run must not depend on the machine's speed: each target's options carry
# -malloc_limit_mb (a single allocation of that size is an out-of-memory input, found at
# once whatever the machine), and the per-input time limit (25 s) is far above what any
# input takes under the sanitizers, so only a real hang reaches it. A target whose options
# lack the malloc limit is an error. Before fuzzing, every corpus and regression input of
# the targets runs once (scripts/time-fuzz-inputs.sh): the slowest are listed, and an input
# that fails, or takes the per-input time limit, fails the run (the 1 s each should take at
# most is checked by running that script on its own, whose limit it is by default).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

seconds=${1:-30}
if [ $# -gt 0 ]; then shift; fi
jobs=${FUZZ_JOBS:-1}
dir=${FUZZ_BUILD_DIR:-build-fuzz}
case $dir in /*) ;; *) dir=$root/$dir ;; esac

if [ $# -gt 0 ]; then
  targets=("$@")
else
  targets=()
  for source in fuzz/*_fuzzer.cpp; do
    name=$(basename "$source" _fuzzer.cpp)
    targets+=("$name")
  done
fi

for t in "${targets[@]}"; do
  if ! grep -qE '^-malloc_limit_mb=[0-9]+$' "fuzz/$t.options" 2>/dev/null; then
    echo "fuzz/$t.options has no -malloc_limit_mb line" >&2
    exit 1
  fi
done

CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DRIGSMITH_FUZZ=ON -DRIGSMITH_SANITIZE=ON -DRIGSMITH_TESTS=OFF -DRIGSMITH_WERROR=ON >/dev/null
build_targets=()
for t in "${targets[@]}"; do build_targets+=("${t}_fuzzer"); done
cmake --build "$dir" -j "$(nproc)" --target "${build_targets[@]}"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

timeout=25
inputs_status=0
FUZZ_BUILD_DIR=$dir scripts/time-fuzz-inputs.sh $((timeout * 1000)) "${targets[@]}" >&2 || inputs_status=$?

failed=()
summary=()
for t in "${targets[@]}"; do
  exe=$dir/fuzz/${t}_fuzzer
  work=$dir/corpus/$t
  artifacts=$dir/artifacts/$t
  logs=$dir/logs/$t
  mkdir -p "$work" "$artifacts"
  rm -rf "$logs"
  mkdir -p "$logs"
  rm -f "$artifacts"/crash-* "$artifacts"/timeout-* "$artifacts"/leak-* "$artifacts"/oom-*

  flags=(-max_total_time="$seconds" -timeout="$timeout" -rss_limit_mb=2048 -print_final_stats=1
         -artifact_prefix="$artifacts/")
  if [ -f "fuzz/$t.options" ]; then
    while read -r line; do
      case $line in ''|'#'*) ;; *) flags+=("$line") ;; esac
    done < "fuzz/$t.options"
  fi
  if [ -f "fuzz/$t.dict" ]; then flags+=(-dict="$root/fuzz/$t.dict"); fi
  if [ -n "${FUZZ_RUNS:-}" ]; then flags+=(-runs="$FUZZ_RUNS"); fi
  if [ -n "${FUZZ_SEED:-}" ]; then flags+=(-seed="$FUZZ_SEED"); fi
  if [ "$jobs" -gt 1 ]; then flags+=(-jobs="$jobs" -workers="$jobs"); fi
  # The regression inputs are replayed by the tests; some are slow on purpose (the worst
  # inputs within a cap), so they do not seed the fuzzer.
  dirs=("$work")
  if [ -d "fuzz/corpus/$t" ]; then dirs+=("$root/fuzz/corpus/$t"); fi

  if [ -n "${FUZZ_RUNS:-}" ]; then
    echo "== $t: $FUZZ_RUNS inputs (at most $seconds s) x $jobs job(s)" >&2
  else
    echo "== $t: $seconds s x $jobs job(s)" >&2
  fi
  status=0
  started=$SECONDS
  # Jobs write fuzz-<n>.log into the working directory; one job writes run.log.
  (cd "$logs" && "$exe" "${flags[@]}" "${dirs[@]}" >run.log 2>&1) || status=$?

  elapsed=$((SECONDS - started))
  found=$(find "$artifacts" -maxdepth 1 -type f \
            \( -name 'crash-*' -o -name 'timeout-*' -o -name 'leak-*' -o -name 'oom-*' \) | sort)
  if grep -aqE 'ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error:|FUZZ CHECK FAILED' "$logs"/*.log; then
    if [ "$status" -eq 0 ]; then status=1; fi
  fi

  # Figures: executions summed over the jobs, the largest coverage and features seen.
  runs=0; cov=0; ft=0
  # A run that stopped at a crash prints no final statistics: its last status line counts.
  # With jobs, run.log repeats each job's log, so only the job logs count.
  counted=("$logs"/fuzz-*.log)
  if [ ! -f "${counted[0]}" ]; then counted=("$logs/run.log"); fi
  for log in "${counted[@]}"; do
    n=$( { grep -aoE 'stat::number_of_executed_units: [0-9]+' "$log" || true; } | awk '{s+=$2} END {print s+0}')
    if [ "$n" -eq 0 ]; then
      n=$( { grep -aoE '^#[0-9]+' "$log" || true; } | tr -d '#' | awk '{if ($1>m) m=$1} END {print m+0}')
    fi
    runs=$((runs + n))
    c=$( { grep -aoE 'cov: [0-9]+' "$log" || true; } | awk '{if ($2>m) m=$2} END {print m+0}')
    f=$( { grep -aoE 'ft: [0-9]+' "$log" || true; } | awk '{if ($2>m) m=$2} END {print m+0}')
    if [ "$c" -gt "$cov" ]; then cov=$c; fi
    if [ "$f" -gt "$ft" ]; then ft=$f; fi
  done
  corpus=$( { grep -ahoE 'corp: [0-9]+' "${counted[@]}" || true; } | awk '{if ($2>m) m=$2} END {print m+0}')
  line="$t: runs=$runs cov=$cov ft=$ft corpus=$corpus time=${elapsed}s jobs=$jobs cpu=$((elapsed * jobs))s"
  # A fixed number of runs is the same on every machine only when the time cap does not cut it.
  if [ -n "${FUZZ_RUNS:-}" ] && [ "$status" -eq 0 ] && [ "$runs" -lt "$((FUZZ_RUNS * jobs))" ]; then
    line="$line (the $seconds s cap stopped it before $FUZZ_RUNS runs)"
  fi
  if [ "$status" -ne 0 ] || [ -n "$found" ]; then
    line="$line FAILED (status $status)"
    failed+=("$t")
    for f in $found; do line="$line"$'\n'"  found: $f"; done
    line="$line"$'\n'"  logs: $logs"
  fi
  summary+=("$line")
done

printf '%s\n' "${summary[@]}" >&2
if [ "$inputs_status" -ne 0 ]; then
  echo "Corpus or regression inputs failed (see above)" >&2
fi
if [ ${#failed[@]} -gt 0 ]; then
  echo "Fuzzing failed: ${failed[*]}" >&2
fi
if [ "$inputs_status" -ne 0 ] || [ ${#failed[@]} -gt 0 ]; then exit 1; fi
