#!/usr/bin/env bash
# build-reference.sh <revision> <dir>
# Builds the tool and rigsmith-readers of an earlier revision, for the identity check
# (scripts/compare-readers.sh) and the "before" figures of the reader benchmark
# (scripts/bench-readers.sh): the revision's sources (git archive) in <dir>/src with this
# tree's bench/ put in, and a Release tree in <dir>/build. BUILD_JOBS parallel jobs
# (default 4).
set -euo pipefail
cd "$(dirname "$0")/.."
[ $# -eq 2 ] || { echo "usage: $0 <revision> <dir>" >&2; exit 2; }
rev=$1
dir=$(realpath -m "$2")
jobs=${BUILD_JOBS:-4}
rm -rf "$dir/src"
mkdir -p "$dir/src"
git archive "$rev" | tar -x -C "$dir/src"
rm -rf "$dir/src/bench"
cp -a bench "$dir/src/bench"
grep -q '^add_subdirectory(bench)' "$dir/src/CMakeLists.txt" || echo 'add_subdirectory(bench)' >>"$dir/src/CMakeLists.txt"
cmake -S "$dir/src" -B "$dir/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DRIGSMITH_TESTS=OFF >/dev/null
cmake --build "$dir/build" -j "$jobs" --target rigsmith rigsmith-readers
echo "built $rev in $dir/build"
