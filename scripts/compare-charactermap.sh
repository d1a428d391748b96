#!/usr/bin/env bash
# compare-charactermap.sh <old-rigsmith> <new-rigsmith> [<bodies>]
# Runs two builds of the tool on the same character-map inputs and compares standard
# output, standard error, exit status and every file the command leaves behind, byte for
# byte: every golden case of tests/tool/golden, generated maps of 1x, 2x and 4x <bodies>
# bodies (default 500) from both generator layouts, and every character-map and
# keyword-text (and nested-reading) fuzz corpus and regression input (as a map body with and without the file
# header) under removeemptypasses, removepass and addsourcesuffix. Prints the differences
# and exits 1 when there are any.
set -uo pipefail
cd "$(dirname "$0")/.."
old=$(realpath "$1")
new=$(realpath "$2")
bodies=${3:-500}
root=$PWD
work=$(mktemp -d)
trap 'chmod -R u+rwx "$work" 2>/dev/null; rm -rf "$work"' EXIT
cases=0
fails=0

. scripts/compare-common.sh

# compare <label> <input-dir or empty> <args...>
compare() {
  local label=$1 input=$2
  shift 2
  compareRuns "$label" "$old" "$new" "$input" "$@"
}

# The golden cases, each with its own command line and input files.
for case_dir in "$root"/tests/tool/golden/*/; do
  mapfile -t args <"$case_dir/args"
  input=""
  [ -d "$case_dir/input" ] && input=$case_dir/input
  compare "golden $(basename "$case_dir")" "$input" "${args[@]}"
done

# The three map operations on one input directory holding map.cm.
operations() {
  local label=$1 input=$2
  compare "$label" "$input" removeemptypasses map.cm out.cm
  compare "$label" "$input" removepass Lower map.cm out.cm
  compare "$label" "$input" removepass legs map.cm out.cm
  compare "$label" "$input" addsourcesuffix _src map.cm out.cm
}

gen=$root/bench/gen-charactermap.py
for layout in plain variables includes; do
  for scale in 1 2 4; do
    dir=$work/gen-$layout-$scale
    mkdir -p "$dir"
    case $layout in
      plain) python3 "$gen" $((bodies * scale)) "$dir/map.cm" ;;
      variables) python3 "$gen" $((bodies * scale)) "$dir/map.cm" 0 variables ;;
      includes) (cd "$dir" && python3 "$gen" $((bodies * scale)) map.cm 3) ;;
    esac
    operations "generated $layout ${scale}x" "$dir"
  done
done

# Fuzz inputs as map bodies, with and without the header.
for d in character_map tagged_block reader_levels; do
  for f in "$root"/fuzz/corpus/$d/* "$root"/fuzz/regressions/$d/*; do
    [ -f "$f" ] || continue
    for header in no yes; do
      dir=$work/fuzz-input
      rm -rf "$dir"
      mkdir -p "$dir"
      if [ $header = yes ]; then
        printf 'Zel Character Map File\nv1.00\n' >"$dir/map.cm"
        cat "$f" >>"$dir/map.cm"
      else
        cp "$f" "$dir/map.cm"
      fi
      operations "fuzz $d/$(basename "$f") header=$header" "$dir"
    done
  done
done

echo "$cases cases compared, $fails differ"
[ $fails -eq 0 ]
