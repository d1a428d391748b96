#!/usr/bin/env bash
# compare-readers.sh <old-build> <new-build>
# Runs two builds' file readers and writers (bench/rigsmith-readers check: the messages,
# every value read, then the save of what was read and its messages) and tools on the same
# inputs and compares standard output, standard error, exit status and every file left
# behind, byte for byte. Make the old build with scripts/build-reference.sh <revision> <dir>
# (it takes this tree's bench/ and tests/DocumentDump.h).
#
# Inputs, for each format (bvh, obj, mtl, asf, amc, htr): the fuzz corpora and regression
# inputs of its fuzz targets, the test fixtures and examples with its ending, every file of
# the package assimp-testmodels (/usr/share/assimp/models, through every reader), and the
# benchmark's inputs at 1x and 4x (an ASF with its AMC and an HTR exported from BVH/01_01.bvh,
# the package's BVH files and WusonOBJ.obj repeated). The tools: every golden case of
# tests/tool/golden, and makemirror on descriptions naming each package BVH file (alone and
# with each package OBJ file as its skin) and the exported ASF with AMC and HTR.
# Prints the differences and exits 1 when there are any.
set -uo pipefail
cd "$(dirname "$0")/.."
[ $# -eq 2 ] || { echo "usage: $0 <old-build> <new-build>" >&2; exit 2; }
old=$(realpath "$1")
new=$(realpath "$2")
root=$PWD
models=/usr/share/assimp/models
for b in "$old" "$new"; do
  for p in bench/rigsmith-readers tool/rigsmith; do
    [ -x "$b/$p" ] || { echo "no $b/$p" >&2; exit 2; }
  done
done
if [ -d /dev/shm ] && [ -w /dev/shm ]; then work=$(mktemp -d -p /dev/shm); else work=$(mktemp -d); fi
trap 'chmod -R u+rwx "$work" 2>/dev/null; rm -rf "$work"' EXIT
cases=0
fails=0

. scripts/compare-common.sh

readerOld=$old/bench/rigsmith-readers
readerNew=$new/bench/rigsmith-readers
check() {   # check <format> <file>
  compareRuns "$1 $2" "$readerOld" "$readerNew" "" check "$1" "$(realpath "$2")" "out.$1"
}

declare -A targets=(
  [bvh]="bvh_file bvh_convert bvh_paths"
  [obj]="wf_object wf_object_paths skin_import"
  [mtl]="wf_material_library"
  [asf]="asf_file asf_sections asf_model"
  [amc]="amc_file amc_samples amc_paths"
  [htr]="htr_file htr_convert"
)
formats="bvh obj mtl asf amc htr"

for format in $formats; do
  for t in ${targets[$format]}; do
    for f in fuzz/corpus/$t/* fuzz/regressions/$t/*; do
      [ -f "$f" ] && check "$format" "$f"
    done
  done
  while IFS= read -r -d '' f; do
    check "$format" "$f"
  done < <(find tests examples -type f -iname "*.$format" -print0 | sort -z)
done
echo "fuzz inputs and fixtures: $cases cases, $fails differ"

while IFS= read -r -d '' f; do
  for format in $formats; do
    check "$format" "$f"
  done
done < <(find "$models" -type f -print0 | sort -z)
echo "with the package files: $cases cases, $fails differ"

# The benchmark's inputs, made by the new build's export.
gen=$root/bench/gen-readers.py
inputs=$work/inputs
mkdir -p "$inputs"
(cd "$inputs" && "$readerNew" export "$models/BVH/01_01.bvh" 01_01.asf 01_01.amc 01_01.htr >/dev/null)
check asf "$inputs/01_01.asf"
for format in amc htr; do
  check "$format" "$inputs/01_01.$format"
  python3 "$gen" "$format" "$inputs/01_01.$format" "$inputs/01_01-4x.$format" 4
  check "$format" "$inputs/01_01-4x.$format"
done
for bvh in "$models"/BVH/*.bvh; do
  python3 "$gen" bvh "$bvh" "$inputs/$(basename "$bvh" .bvh)-4x.bvh" 4 2>/dev/null && \
    check bvh "$inputs/$(basename "$bvh" .bvh)-4x.bvh"
done
for n in 12 48; do
  python3 "$gen" obj "$models/OBJ/WusonOBJ.obj" "$inputs/Wuson-$n.obj" $n
  check obj "$inputs/Wuson-$n.obj"
done
echo "with the benchmark inputs: $cases cases, $fails differ"

# The tool: the golden cases, each with its own command line and input files.
for case_dir in "$root"/tests/tool/golden/*/; do
  mapfile -t args <"$case_dir/args"
  input=""
  [ -d "$case_dir/input" ] && input=$case_dir/input
  compareRuns "golden $(basename "$case_dir")" "$old/tool/rigsmith" "$new/tool/rigsmith" "$input" "${args[@]}"
done
# makemirror on the package's motion files and skins and on the exported ones.
desc=$work/desc
mkdir -p "$desc"
mirror() {   # mirror <label> <description lines...>
  local label=$1
  shift
  rm -rf "$desc"
  mkdir -p "$desc"
  { echo "Zel Animation File"; echo "v1.00"; printf '%s\n' "$@"; } >"$desc/motion.anm"
  compareRuns "makemirror $label" "$old/tool/rigsmith" "$new/tool/rigsmith" "$desc" makemirror motion.anm mirror.cm
}
for bvh in "$models"/BVH/*.bvh; do
  mirror "$(basename "$bvh")" "BVH: $bvh"
done
for obj in "$models"/OBJ/*.obj; do
  mirror "01_01.bvh with $(basename "$obj")" "BVH: $models/BVH/01_01.bvh" "SKIN: $obj" "SKIN_UNITS: Inches"
done
mirror "exported ASF and AMC" "ASF: $inputs/01_01.asf" "AMC: $inputs/01_01.amc"
mirror "exported HTR" "HTR: $inputs/01_01.htr"
echo "with the tool: $cases cases, $fails differ"

echo "$cases cases compared, $fails differ"
[ $fails -eq 0 ]
