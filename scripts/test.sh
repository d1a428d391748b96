#!/usr/bin/env bash
# Sets up the machine, builds the release and the sanitizer trees and runs every test in both.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
jobs=$(nproc)

scripts/build.sh build -DCMAKE_BUILD_TYPE=Release -DRIGSMITH_TESTS=ON -DRIGSMITH_WERROR=ON
(cd build && ctest --output-on-failure -j "$jobs")

scripts/build.sh build-asan -DCMAKE_BUILD_TYPE=Debug -DRIGSMITH_SANITIZE=ON -DRIGSMITH_TESTS=ON \
  -DRIGSMITH_WERROR=ON
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
   ctest --output-on-failure -j "$jobs")

# Every fuzz target briefly under libFuzzer, when clang and its fuzzer runtime are there:
# a fixed seed and number of inputs, so that a run finds the same on every machine (longer,
# exploring runs are scripts/fuzz.sh on its own). The time only caps a target's run, far
# above what its inputs take, so that a slower machine still makes every one of them.
fuzz_probe=$(mktemp -d)
if command -v clang++ >/dev/null 2>&1 &&
   echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' |
     clang++ -x c++ -fsanitize=fuzzer,address,undefined - -o "$fuzz_probe/probe" >/dev/null 2>&1; then
  rm -rf "$fuzz_probe"
  FUZZ_SEED=1 FUZZ_RUNS=${FUZZ_RUNS:-30000} scripts/fuzz.sh 600
else
  rm -rf "$fuzz_probe"
  echo "clang with the libFuzzer runtime not found: fuzz targets not run" >&2
fi
