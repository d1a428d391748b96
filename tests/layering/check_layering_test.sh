#!/usr/bin/env bash
# The layering check on small scratch trees: one include per case, the expected verdict.
# All cases share one tree, each in a file of its own, so the check runs once for them: a
# case fails when the check names its file. A second run on the passing cases alone must
# succeed, so a pass is also a clean exit.
set -euo pipefail
check=$(cd "$(dirname "$0")/../.." && pwd)/scripts/check-layering.sh
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# One header in each layer folder, named after it.
headers="toolkit:ZtA toolkit/math:ZtM charactermap:ZaC anim/model:ZaMo anim/motion:ZaMt
anim/formats:ZaF anim/modelio:ZaI anim/assembly:ZaAs graphics:ZgG animgraphics:ZagA tool:Tool"

tree=$scratch/tree

# case: <folder of the including file> <included header> <pass|fail>
cases=()
folders=()
while read -r folder header verdict; do
    [ -n "$folder" ] || continue
    cases+=("$folder/Case$((${#cases[@]} + 1)).cpp $folder $header $verdict")
    folders+=("$tree/$folder")
done <<'CASES'
toolkit ZtM.h pass
toolkit/math ZtA.h pass
toolkit ZaC.h fail
toolkit/math ZaMo.h fail
charactermap ZtM.h pass
charactermap ZaMo.h fail
anim/model ZaC.h fail
anim/model ZaMt.h fail
anim/motion ZaMo.h pass
anim/motion ZaF.h fail
anim/formats ZaMt.h pass
anim/modelio ZaF.h pass
anim/modelio ZaAs.h fail
anim/assembly ZaI.h pass
graphics ZtA.h pass
graphics ZaMo.h fail
anim/assembly ZgG.h fail
animgraphics ZgG.h pass
animgraphics ZaAs.h pass
animgraphics ZaC.h fail
animgraphics Tool.h fail
tool ZagA.h pass
tool ZaC.h pass
tests/anim/motion ZaMo.h pass
tests/anim/motion ZaF.h fail
anim/other ZtA.h fail
CASES

for entry in $headers; do
    folders+=("$tree/${entry%%:*}")
done
mkdir -p "${folders[@]}"
for entry in $headers; do
    : > "$tree/${entry%%:*}/${entry##*:}.h"
done
for entry in "${cases[@]}"; do
    read -r file folder header verdict <<<"$entry"
    printf '#include <vector>\n#include "%s"\n' "$header" > "$tree/$file"
done

failed=0
if "$check" "$tree" 2>"$scratch/err"; then status=0; else status=$?; fi
errors=$(<"$scratch/err")
expected_failures=0
failing_files=()
for entry in "${cases[@]}"; do
    read -r file folder header verdict <<<"$entry"
    case $'\n'"$errors" in
    *$'\n'"$file:"* | *$'\n'"layering: $file "*) got=fail ;;
    *) got=pass ;;
    esac
    if [ "$verdict" = fail ]; then
        expected_failures=$((expected_failures + 1))
        failing_files+=("$tree/$file")
    fi
    if [ "$got" != "$verdict" ]; then
        echo "FAILED: $folder including $header: expected $verdict, got $got" >&2
        failed=1
    fi
done
summary="layering: $expected_failures include(s) point above or beside their folder"
if [ "$status" -ne 1 ] || [ "${errors##*$'\n'}" != "$summary" ]; then
    echo "FAILED: the failing cases together: expected status 1 and \"$summary\", got $status" >&2
    failed=1
fi
if [ "$failed" -ne 0 ]; then
    echo "$errors" >&2
fi

# The passing cases alone.
rm "${failing_files[@]}"
if ! "$check" "$tree" 2>"$scratch/err"; then
    echo "FAILED: the passing cases together were refused" >&2
    cat "$scratch/err" >&2
    failed=1
fi

# A header name in two layers is refused: includes by name would be ambiguous.
rm -rf "$tree"
mkdir -p "$tree/toolkit" "$tree/graphics"
: > "$tree/toolkit/Same.h"
: > "$tree/graphics/Same.h"
if "$check" "$tree" 2>/dev/null; then
    echo "FAILED: a header name in two layers was accepted" >&2
    failed=1
fi
exit $failed
