#!/usr/bin/env bash
# bench-readers.sh [<build-dir>]
# Benchmark of the file readers and writers (not a test), through the build's
# bench/rigsmith-readers: for each input at 1x, 4x and 16x it reports the size, the best
# read time, the best read + save time and the parse floor of the same file (the whole file
# read into memory, then every number in it converted with std::from_chars and summed:
# no stream, no tokens, no records), each time as a multiple of the floor, the read speed,
# and the peak memory of a read with the 3x file + 8 MB bound and whether it is within it;
# then, for each input, the read speed at 16x as a fraction of the speed at 4x (1.00:
# linear) and whether the 16x read takes at most 20 times the 1x read (times under a
# millisecond count as one, below that the clock's noise decides).
#
# Inputs: the BVH files of the package assimp-testmodels (those that read without error);
# an ASF with its AMC and an HTR made from the package's BVH/01_01.bvh by the system's own
# export (rigsmith-readers export); an OBJ of the package's WusonOBJ.obj repeated to about
# 3 MB; each made 4 and 16 times as long by bench/gen-readers.py. The AMC is read without
# its ASF (it names none); the ASF is reported at 1x only (start-up dominates).
# Then the shapes of bench/gen-readers.py that cost memory or time out of proportion to the
# file in a careless reader (claim.htr, groups.obj, tiny.obj, nochan.bvh, zeros.amc,
# dense.amc, chan.amc), at 1, 4 and 16 times BENCH_SHAPE_UNITS units (default 1). A unit is
# a sixteenth of the size each shape was first measured at, so the 16x is that size and the
# 1x smaller (tiny.obj: 4.8 MB at 1x, 77 MB at 16x); BENCH_SHAPE_UNITS=16 makes the 1x that
# size, at the cost of a run of many minutes. claim.htr is some 320 bytes whose header
# states 1.25 million frames a unit: a reader may refuse it, and a refusal is timed and
# measured as a read ("refused" in the table); a refusal of any other input fails the run.
# The shapes are read, not saved: they measure the readers (a save of groups.obj takes
# minutes at 16x).
#
# Each time is the best of BENCH_REPEAT runs (default 5), each in a process of its own (as a
# user's run: no heap warmed by an earlier read or save), the runs in rounds over all
# inputs; the peak memory is the highest of
# BENCH_MEMORY_REPEAT runs (default 2) of a read alone. Saves go
# to a scratch directory in /dev/shm when there is one, so that the time is the writer's
# and not the disk's. Last, each BVH read time against the import time the assimp command
# reports for the same file. Needs /usr/bin/time (package "time"), python3 and the assimp
# command (package assimp-utils; scripts/setup.sh installs them).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/bench-common.sh
build=${1:-build}
memoryRepeat=${BENCH_MEMORY_REPEAT:-2}
models=/usr/share/assimp/models
benchSetup "$build/bench/rigsmith-readers" "cmake --build $build --target rigsmith-readers" 5
[ -d "$models/BVH" ] || { echo "no $models: install assimp-testmodels (scripts/setup.sh)" >&2; exit 1; }
gen=$(realpath bench/gen-readers.py)

if [ -d /dev/shm ] && [ -w /dev/shm ]; then work=$(mktemp -d -p /dev/shm); else work=$(mktemp -d); fi
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/in" "$work/scratch"
cd "$work/in"

# The inputs, as "<format> <name> <scale> <file>" lines.
# The fifth field is "may-refuse" for an input a reader may refuse, the sixth "read-only" for
# an input that is not saved.
inputs=()
add() { inputs+=("$1 $2 $3 $4 ${5:-must-read} ${6:-save}"); }
for bvh in "$models"/BVH/*.bvh; do
  name=$(basename "$bvh" .bvh)
  if ! "$prog" load bvh "$bvh" >/dev/null; then
    echo "skipped $name.bvh: it does not read without error" >&2
    continue
  fi
  cp "$bvh" "$name-1x.bvh"
  add bvh "$name.bvh" 1 "$name-1x.bvh"
  for n in 4 16; do
    python3 "$gen" bvh "$bvh" "$name-${n}x.bvh" $n
    add bvh "$name.bvh" $n "$name-${n}x.bvh"
  done
done
"$prog" export "$models/BVH/01_01.bvh" 01_01.asf 01_01-1x.amc 01_01-1x.htr >/dev/null
add asf 01_01.asf 1 01_01.asf
add amc 01_01.amc 1 01_01-1x.amc
add htr 01_01.htr 1 01_01-1x.htr
for n in 4 16; do
  python3 "$gen" amc 01_01-1x.amc 01_01-${n}x.amc $n
  python3 "$gen" htr 01_01-1x.htr 01_01-${n}x.htr $n
  add amc 01_01.amc $n 01_01-${n}x.amc
  add htr 01_01.htr $n 01_01-${n}x.htr
done
python3 "$gen" obj "$models/OBJ/WusonOBJ.obj" Wuson-1x.obj 12
add obj WusonOBJ.obj-x12 1 Wuson-1x.obj
for n in 4 16; do
  python3 "$gen" obj "$models/OBJ/WusonOBJ.obj" Wuson-${n}x.obj $((12 * n))
  add obj WusonOBJ.obj-x12 $n Wuson-${n}x.obj
done
units=${BENCH_SHAPE_UNITS:-1}
for shape in claim.htr groups.obj tiny.obj nochan.bvh zeros.amc dense.amc chan.amc; do
  may=must-read
  if [ "$shape" = claim.htr ]; then may=may-refuse; fi
  for n in 1 4 16; do
    python3 "$gen" shape "$shape" "shape-${n}x-$shape" $((n * units))
    add "${shape##*.}" "$shape" $n "shape-${n}x-$shape" $may read-only
  done
done

# The inputs read with an error (may-refuse ones only), with the oldest message (the cause).
declare -A refused
benchLoadavg start
# Rounds over all inputs, so that a slower spell of a shared machine falls on every input
# alike rather than on a few.
for ((run = 0; run < repeat; run++)); do
  for line in "${inputs[@]}"; do
    set -- $line
    for what in read rw floor; do
      if [ "$6" = read-only ] && [ "$what" = rw ]; then continue; fi
      status=0
      t=$("$prog" time "$what" "$1" "$4" "$work/scratch" 2>"$work/err") || status=$?
      if [ "$status" -eq 1 ] && [ "$5" = may-refuse ] && [ "$what" = read ] && [ -n "$t" ]; then
        refused[$4]=$(head -1 "$work/err")
      elif [ "$status" -ne 0 ]; then
        cat "$work/err" >&2
        echo "$what of $4 failed" >&2
        exit 1
      fi
      keepLeast "$what $4" "$t"
    done
  done
done
printf "%-6s %-17s %5s %8s %8s %8s %7s %8s %6s %8s %8s %8s %6s %s\n" format input scale size_MB read_s floor_s read/fl \
  rw_s rw/fl read_MB/s peak_MB bound_MB within read
declare -A speed seconds
for line in "${inputs[@]}"; do
  set -- $line
  format=$1 name=$2 scale=$3 file=$4
  bytes=$(wc -c <"$file")
  read_s=${least["read $file"]}
  rw_s=${least["rw $file"]:--}
  floor_s=${least["floor $file"]}
  for ((run = 0; run < memoryRepeat; run++)); do
    measure "$prog" load "$format" "$file" >/dev/null || [ -n "${refused[$file]:-}" ]
    keepMost "$file" "$kbytes"
  done
  kbytes=${most[$file]}
  speed["$format $name $scale"]=$(awk -v b="$bytes" -v t="$read_s" 'BEGIN { printf "%.3f", b / 1e6 / t }')
  seconds["$format $name $scale"]=$read_s
  how=read
  if [ -n "${refused[$file]:-}" ]; then how="refused (${refused[$file]})"; fi
  awk -v f="$format" -v n="$name" -v s="$scale" -v b="$bytes" -v r="$read_s" -v w="$rw_s" -v fl="$floor_s" \
      -v k="$kbytes" -v how="$how" 'BEGIN {
    mb = b / 1e6; bound = 3 * b / 1048576 + 8; peak = k / 1024;
    rw = w == "-" ? sprintf("%8s %6s", "-", "-") : sprintf("%8.4f %6.2f", w, w / fl);
    printf "%-6s %-17s %4dx %8.2f %8.4f %8.4f %7.2f %s %8.1f %8.1f %8.1f %6s %s\n", f, n, s, mb, r, fl, r / fl,
           rw, mb / r, peak, bound, peak <= bound ? "yes" : "no", how }'
done
echo "linear: read MB/s at 16x / at 4x (1.00: linear); read time at 16x / at 1x, at most 20"
printf "  %-6s %-17s %8s %8s %6s\n" format input 16x/4x t16/t1 linear
for key in "${!speed[@]}"; do
  set -- $key
  [ "$3" = 16 ] || continue
  awk -v f="$1" -v n="$2" -v a="${speed["$1 $2 4"]}" -v b="${speed["$1 $2 16"]}" \
      -v t1="${seconds["$1 $2 1"]}" -v t16="${seconds["$1 $2 16"]}" 'BEGIN {
    if (t1 < 0.001) t1 = 0.001;
    if (t16 < 0.001) t16 = 0.001;
    printf "  %-6s %-17s %8.2f %8.2f %6s\n", f, n, b / a, t16 / t1, t16 <= 20 * t1 ? "yes" : "no" }'
done | sort
# The same BVH files imported by the assimp command (package assimp-utils), which reports
# its import time; best of the same number of runs.
if command -v assimp >/dev/null; then
  echo "bvh read against assimp info's import time"
  printf "  %-17s %5s %9s %8s %9s\n" input scale assimp_s read_s read/assimp
  for line in "${inputs[@]}"; do
    set -- $line
    [ "$1" = bvh ] || continue
    for ((run = 0; run < repeat; run++)); do
      t=$(assimp info "$4" 2>/dev/null | sed -n 's/.*import took approx\. \([0-9.e+-]*\) seconds.*/\1/p')
      [ -n "$t" ] || { echo "assimp info did not import $4" >&2; break; }
      keepLeast "assimp $4" "$t"
    done
    [ -n "${least["assimp $4"]:-}" ] || continue
    awk -v n="$2" -v s="$3" -v a="${least["assimp $4"]}" -v r="${least["read $4"]}" \
      'BEGIN { printf "  %-17s %4dx %9.4f %8.4f %9.2f\n", n, s, a, r, r / a }'
  done
else
  echo "no assimp command (package assimp-utils): no comparison with its import time"
fi
benchLoadavg end
