#!/usr/bin/env bash
# build-reference.sh <revision> <dir>
# Builds the tool and rigsmith-readers of an earlier revision, for the identity check
# (scripts/compare-readers.sh) and the "before" figures of the reader benchmark
# (scripts/bench-readers.sh): the revision's sources (git archive) in <dir>/src with this
# tree's bench/ and tests/DocumentDump.h put in, and a Release tree in <dir>/build.
# BUILD_JOBS parallel jobs (default 4).
set -euo pipefail
cd "$(dirname "$0")/.."
[ $# -eq 2 ] || { echo "usage: $0 <revision> <dir>" >&2; exit 2; }
rev=$1
dir=$(realpath -m "$2")
jobs=${BUILD_JOBS:-4}
commit=$(git rev-parse "$rev^{commit}")
# The revision's sources once; a later run for the same revision rebuilds only what changed.
if [ "$(cat "$dir/src/.revision" 2>/dev/null)" != "$commit" ]; then
  rm -rf "$dir/src"
  mkdir -p "$dir/src"
  git archive "$commit" | tar -x -C "$dir/src"
  echo "$commit" >"$dir/src/.revision"
fi
# This tree's bench/ and the value dump it includes (tests/DocumentDump.h), file by file, so
# that unchanged files keep their times. A file of the revision's bench/ that this tree's
# lacks goes: an older bench/DocumentDump.h would be included before the one in tests/.
mkdir -p "$dir/src/bench" "$dir/src/tests"
for f in bench/* tests/DocumentDump.h; do
  cmp -s "$f" "$dir/src/$f" || cp "$f" "$dir/src/$f"
done
for f in "$dir"/src/bench/*; do
  [ -e "bench/${f##*/}" ] || rm -f "$f"
done
grep -q '^add_subdirectory(bench)' "$dir/src/CMakeLists.txt" || echo 'add_subdirectory(bench)' >>"$dir/src/CMakeLists.txt"
cmake -S "$dir/src" -B "$dir/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DRIGSMITH_TESTS=OFF >/dev/null
cmake --build "$dir/build" -j "$jobs" --target rigsmith rigsmith-readers
echo "built $rev in $dir/build"
