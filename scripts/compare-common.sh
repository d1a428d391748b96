# Shared by the compare-*.sh scripts (sourced): runs of two builds on the same inputs,
# compared byte for byte. The script sets work (a scratch directory), cases and fails.

# run <prog> <dir> <input-dir or empty> <args...>: runs in a fresh copy of the input.
run() {
  local prog=$1 dir=$2 input=$3
  shift 3
  rm -rf "$dir"
  mkdir -p "$dir/scratch"
  [ -n "$input" ] && cp -a "$input/." "$dir/scratch/"
  (cd "$dir/scratch" && "$prog" "$@" >"$dir/stdout" 2>"$dir/stderr")
  echo $? >"$dir/status"
  # Temporary names differ from run to run; nothing else may.
  sed -i -E 's/\.tmp[A-Za-z0-9_.-]*/.tmpXXXX/g' "$dir/stdout" "$dir/stderr"
}

# compareRuns <label> <old-prog> <new-prog> <input-dir or empty> <args...>: standard output,
# standard error, exit status and every file left behind.
compareRuns() {
  local label=$1 a=$2 b=$3 input=$4
  shift 4
  cases=$((cases + 1))
  run "$a" "$work/a" "$input" "$@"
  run "$b" "$work/b" "$input" "$@"
  if ! diff -r -q "$work/a" "$work/b" >/dev/null 2>&1; then
    fails=$((fails + 1))
    echo "DIFFERS: $label: $*"
    diff -r "$work/a" "$work/b" 2>&1 | head -20
  fi
}
