#!/usr/bin/env bash
# bench-amc.sh [<build-dir>]
# Benchmark of the motion-capture road of makemirror (not a test): an animation description
# naming a three-node ASF skeleton and an AMC motion, for motions of these shapes:
#   sparse      two samples numbered 1 and 2147483647
#   line <n>    one sample whose root line holds n values by position (the root takes 6)
#   chan <n>    one sample whose root line holds n distinct channels by name
#   dense <n>   n samples of three short node lines
# Reports the AMC's size, wall time, peak memory and its ratio to the input size, and the
# time of each dense motion as a multiple of the smallest one's scaled to the size
# (1.00: linear). Each run is repeated (BENCH_REPEAT, default 3); the best time and the
# highest peak are reported. Needs /usr/bin/time (package "time", see scripts/setup.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/bench-common.sh
build=${1:-build}
benchSetup "$build/tool/rigsmith" "scripts/build.sh $build" 3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

cat > legs.asf <<'EOF'
:version 2.10
:name legs
:units
  mass kg
  length in
  angle deg
:root
  id 1
  name root
  axis XYZ
  order tx ty tz rx ry rz
  position 0 36 0
  orientation 0 0 0
:bonedata
  begin
    id 2
    name l_hip
    direction 0 -1 0
    length 16
    axis 0 0 0 XYZ
    dof rx ry rz
  end
  begin
    id 3
    name r_hip
    direction 0 -1 0
    length 16
    axis 0 0 0 XYZ
    dof rx ry rz
  end
:hierarchy
  begin
    root l_hip r_hip
  end
EOF

# gen <kind> <n> <output>
gen() {
  python3 - "$1" "$2" "$3" <<'EOF'
import sys
kind, n, path = sys.argv[1], int(sys.argv[2]), sys.argv[3]
by_channel = kind == "chan"
with open(path, "w") as f:
    f.write(":version 2.1\n:asf legs.asf\n:samples-per-second 30\n")
    f.write(":fully-specified-by-channel\n" if by_channel else ":fully-specified\n")
    f.write(":samples\n")
    legs = "l_hip 0 0 0\nr_hip 0 0 0\n"
    if kind == "sparse":
        for number in (1, 2147483647):
            f.write("%d\nroot 0 36 0 0 0 0\n%s" % (number, legs))
    elif kind == "line":
        f.write("1\nroot 0 36 0 0 0 0")
        chunk = " 0" * 10000
        for _ in range((n - 6) // 10000):
            f.write(chunk)
        f.write(" 0" * ((n - 6) % 10000) + "\n" + legs)
    elif kind == "chan":
        f.write("1\nroot tx=0 ty=36 tz=0 rx=0 ry=0 rz=0")
        for i in range(n - 6):
            f.write(" c%d=0" % i)
        f.write("\nl_hip rx=0 ry=0 rz=0\nr_hip rx=0 ry=0 rz=0\n")
    else:
        for number in range(1, n + 1):
            f.write("%d\nroot 0 36 0 0 0 0\n%s" % (number, legs))
EOF
}

benchLoadavg start
printf "%-14s %10s %8s %9s %8s %6s\n" motion amc_MB time_s peak_MB peak/in t/lin
dense_first=""
for shape in "sparse 2" "line 1000000" "line 10000000" "chan 100000" "chan 1000000" \
             "dense 50000" "dense 100000" "dense 200000"; do
  set -- $shape
  kind=$1 n=$2
  gen "$kind" "$n" motion.amc
  printf 'Zel Animation File\nv1.00\nASF: legs.asf\nAMC: motion.amc\n' > motion.anm
  bytes=$(wc -c < motion.amc)
  for ((run = 0; run < repeat; run++)); do
    measure "$prog" makemirror motion.anm out.cm 2>err >/dev/null ||
      { echo "$kind $n failed:" >&2; head -c 2000 err >&2; exit 1; }
    keepLeast "$shape" "$elapsed"
    keepMost "$shape" "$kbytes"
  done
  seconds=${least[$shape]} kbytes=${most[$shape]}
  linear=""
  if [ "$kind" = dense ]; then
    [ -z "$dense_first" ] && dense_first="$seconds $n"
    linear=$(awk -v t="$seconds" -v n="$n" -v f="$dense_first" 'BEGIN {
      split(f, a, " "); t1 = a[1] > 0 ? a[1] : 0.01; if (t <= 0) t = 0.01;
      printf "%.2f", (t / t1) / (n / a[2]) }')
  fi
  label="$kind"
  [ "$kind" != sparse ] && label="$kind $n"
  awk -v l="$label" -v b="$bytes" -v t="$seconds" -v k="$kbytes" -v lin="$linear" 'BEGIN {
    printf "%-14s %10.3f %8.2f %9.1f %8.1f %6s\n", l, b / 1e6, t, k / 1024, (k * 1024) / b, lin }'
done
