#!/usr/bin/env bash
# Sets up the machine, builds the tool and runs it on the examples shipped in examples/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh build-example -DCMAKE_BUILD_TYPE=Release -DRIGSMITH_TESTS=OFF
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
build-example/tool/rigsmith -v
# The empty "Feet" pass goes; the "Arms" pass and the rules stay.
build-example/tool/rigsmith removeemptypasses examples/walk.cm "$out/walk.cm"
cat "$out/walk.cm"
# Source-body names get a suffix in every expression.
build-example/tool/rigsmith addsourcesuffix _mocap "$out/walk.cm" "$out/walk_mocap.cm"
grep -n "SOURCE_BODY" "$out/walk_mocap.cm"
# The mirror map of a small skeleton (legs.anm names its model and mapping files, found from
# the directory it runs in): the rest pose's mirror error, then the one "Motion Pass".
(cd examples && ../build-example/tool/rigsmith makemirror legs.anm "$out/legs_mirror.cm")
cat "$out/legs_mirror.cm"
