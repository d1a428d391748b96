#!/usr/bin/env bash
# run_golden.sh <rigsmith> <case-dir>
# A case directory holds:
#   args      the command line after the program name, one argument per line
#   stderr    the expected standard error
#   status    the expected exit status
#   input/    files copied into the scratch directory the command runs in (optional)
#   expected/ files the scratch directory must hold afterwards, byte for byte (optional)
#   absent    names that must not exist afterwards, one per line (optional)
set -u
prog=$1
case_dir=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

[ -d "$case_dir/input" ] && cp -a "$case_dir/input/." "$scratch/"
mapfile -t args < "$case_dir/args"

(cd "$scratch" && "$prog" "${args[@]}" >"$scratch/.stdout" 2>"$scratch/.stderr")
status=$?
fail=0

expected_status=$(tr -d '[:space:]' < "$case_dir/status")
if [ "$status" != "$expected_status" ]; then
  echo "exit status $status, expected $expected_status"
  fail=1
fi
if ! cmp -s "$scratch/.stderr" "$case_dir/stderr"; then
  echo "standard error differs:"
  diff -u "$case_dir/stderr" "$scratch/.stderr" | head -40
  fail=1
fi
if [ -d "$case_dir/expected" ]; then
  while IFS= read -r -d '' f; do
    rel=${f#"$case_dir/expected/"}
    if [ ! -f "$scratch/$rel" ]; then
      echo "missing output file $rel"
      fail=1
    elif ! cmp -s "$f" "$scratch/$rel"; then
      echo "output file $rel differs:"
      diff -u "$f" "$scratch/$rel" | head -40
      fail=1
    fi
  done < <(find "$case_dir/expected" -type f -print0)
fi
if [ -f "$case_dir/absent" ]; then
  while IFS= read -r name; do
    [ -z "$name" ] && continue
    if [ -e "$scratch/$name" ]; then
      echo "file $name should not exist"
      fail=1
    fi
  done < "$case_dir/absent"
fi
exit $fail
