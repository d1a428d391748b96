#!/usr/bin/env bash
# run_golden.sh <rigsmith> <case-dir>
# A case directory holds:
#   args      the command line after the program name, one argument per line
#   stderr    the expected standard error
#   stdout    the expected standard output (optional: empty when absent)
#   status    the expected exit status
#   input/    files copied into the scratch directory the command runs in (optional)
#   inputs    names of shared input sets, one per line: each directory of that name under
#             tests/tool/golden-inputs/ is copied in before input/ (optional)
#   expected/ files the scratch directory must hold afterwards, byte for byte (optional)
#   absent    names that must not exist afterwards, one per line (optional)
#   path      directories of the scratch directory put first on PATH, one per line (optional)
#   stderr-filter  sed expressions applied to the standard error before it is compared, for
#             names that differ from run to run such as a temporary file's (optional)
# Every case runs with HOME and ORVAN_PLUGINS set to empty directories of the scratch
# directory (.home and .plugins), so no user file or image-reader plug-in of the machine
# takes part.
# Afterwards the scratch directory may hold only what input/ and expected/ name and the two
# empty directories: any other file (a leaked temporary, say) fails the case.
set -u
prog=$1
case_dir=$2
work=$(mktemp -d)
trap 'chmod -R u+rwx "$work" 2>/dev/null; rm -rf "$work"' EXIT
scratch=$work/scratch
mkdir "$scratch" "$scratch/.home" "$scratch/.plugins"

shared_dir=$(cd "$(dirname "$0")" && pwd)/golden-inputs
input_dirs=()
if [ -f "$case_dir/inputs" ]; then
  while IFS= read -r name; do
    [ -n "$name" ] && input_dirs+=("$shared_dir/$name")
  done < "$case_dir/inputs"
fi
[ -d "$case_dir/input" ] && input_dirs+=("$case_dir/input")
for dir in "${input_dirs[@]}"; do
  if [ ! -d "$dir" ]; then
    echo "missing input set $dir"
    exit 1
  fi
  cp -a "$dir/." "$scratch/"
done
mapfile -t args < "$case_dir/args"
search=$PATH
if [ -f "$case_dir/path" ]; then
  while IFS= read -r dir; do
    [ -n "$dir" ] && search=$scratch/$dir:$search
  done < "$case_dir/path"
fi

(cd "$scratch" && HOME=$scratch/.home ORVAN_PLUGINS=$scratch/.plugins PATH=$search "$prog" "${args[@]}" >"$work/stdout" 2>"$work/stderr")
status=$?
fail=0

expected_status=$(tr -d '[:space:]' < "$case_dir/status")
if [ "$status" != "$expected_status" ]; then
  echo "exit status $status, expected $expected_status"
  fail=1
fi
if [ -f "$case_dir/stderr-filter" ]; then
  sed -f "$case_dir/stderr-filter" "$work/stderr" > "$work/stderr.filtered"
  mv "$work/stderr.filtered" "$work/stderr"
fi
if ! cmp -s "$work/stderr" "$case_dir/stderr"; then
  echo "standard error differs:"
  diff -u "$case_dir/stderr" "$work/stderr" | head -40
  fail=1
fi
expected_stdout=/dev/null
[ -f "$case_dir/stdout" ] && expected_stdout=$case_dir/stdout
if ! cmp -s "$work/stdout" "$expected_stdout"; then
  echo "standard output differs:"
  diff -u "$expected_stdout" "$work/stdout" | head -40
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
    if [ -e "$scratch/$name" ] || [ -L "$scratch/$name" ]; then
      echo "file $name should not exist"
      fail=1
    fi
  done < "$case_dir/absent"
fi
# Stray files: everything left must be named by the inputs or expected/.
declare -A known=([.home]=1 [.plugins]=1)
for dir in "${input_dirs[@]}" "$case_dir/expected"; do
  [ -d "$dir" ] || continue
  while IFS= read -r -d '' f; do
    known[${f#"$dir/"}]=1
  done < <(find "$dir" -mindepth 1 -print0)
done
while IFS= read -r -d '' f; do
  rel=${f#"$scratch/"}
  if [ -z "${known[$rel]:-}" ]; then
    echo "stray file $rel left in the scratch directory"
    fail=1
  fi
done < <(find "$scratch" -mindepth 1 -print0)
exit $fail
