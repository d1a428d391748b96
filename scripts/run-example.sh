#!/usr/bin/env bash
# Sets up the machine, builds the tool and runs it on the example shipped in examples/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh build -DCMAKE_BUILD_TYPE=Release -DRIGSMITH_TESTS=OFF
if [ ! -x build/tool/rigsmith ]; then
  echo "Libraries built; the rigsmith command itself is not built yet."
  exit 0
fi
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
build/tool/rigsmith -v
build/tool/rigsmith removeemptypasses examples/walk.cm "$out/walk.cm"
cat "$out/walk.cm"
