# Shared by the bench-*.sh scripts (sourced): the program measured, the repeat count, the
# load average, timed runs and the best of several. The script sets work (a scratch
# directory) before it measures.

# benchSetup <program> <how to build it> <default repeat>: sets prog (the program's full
# path) and repeat (BENCH_REPEAT, else the default); stops when the program or /usr/bin/time
# is missing.
benchSetup() {
  prog=$(realpath -m "$1")
  repeat=${BENCH_REPEAT:-$3}
  [ -x "$prog" ] || { echo "no $prog: build first ($2)" >&2; exit 1; }
  [ -x /usr/bin/time ] || { echo "/usr/bin/time is missing: run scripts/setup.sh" >&2; exit 1; }
}

# benchLoadavg <when>: the load average, as "loadavg at <when>: ...".
benchLoadavg() {
  echo "loadavg at $1: $(cut -d' ' -f1-3 /proc/loadavg)"
}

# measure <command> [<args>...]: runs the command under /usr/bin/time; sets elapsed (wall
# seconds) and kbytes (peak resident memory in KB) and returns the command's status.
measure() {
  local status=0
  /usr/bin/time -f "%e %M" -o "$work/time" "$@" || status=$?
  # A failed command's report starts with a line of its own; the figures are the last.
  read -r elapsed kbytes < <(tail -n 1 "$work/time")
  return "$status"
}

# keepLeast <key> <seconds>, keepMost <key> <number>: the least time and the highest number
# seen for the key, in least[<key>] and most[<key>].
declare -gA least most
keepLeast() {
  if [ -z "${least[$1]:-}" ] || awk -v a="$2" -v b="${least[$1]}" 'BEGIN { exit !(a < b) }'; then
    least[$1]=$2
  fi
}
keepMost() {
  if [ -z "${most[$1]:-}" ] || [ "$2" -gt "${most[$1]}" ]; then
    most[$1]=$2
  fi
}
