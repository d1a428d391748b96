#!/usr/bin/env bash
# The layering check on small scratch trees: one include per case, the expected verdict.
set -euo pipefail
check=$(cd "$(dirname "$0")/../.." && pwd)/scripts/check-layering.sh
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# One header in each layer folder, named after it.
headers="toolkit:ZtA toolkit/math:ZtM charactermap:ZaC anim/model:ZaMo anim/motion:ZaMt
anim/formats:ZaF anim/modelio:ZaI anim/assembly:ZaAs graphics:ZgG animgraphics:ZagA tool:Tool"

failed=0
# case: <folder of the including file> <included header> <pass|fail>
while read -r folder header verdict; do
    [ -n "$folder" ] || continue
    tree=$scratch/tree
    rm -rf "$tree"
    for entry in $headers; do
        mkdir -p "$tree/${entry%%:*}"
        : > "$tree/${entry%%:*}/${entry##*:}.h"
    done
    mkdir -p "$tree/$folder"
    printf '#include <vector>\n#include "%s"\n' "$header" > "$tree/$folder/Case.cpp"
    if "$check" "$tree" 2>"$scratch/err"; then got=pass; else got=fail; fi
    if [ "$got" != "$verdict" ]; then
        echo "FAILED: $folder including $header: expected $verdict, got $got" >&2
        cat "$scratch/err" >&2
        failed=1
    fi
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

# A header name in two layers is refused: includes by name would be ambiguous.
tree=$scratch/tree
rm -rf "$tree"
mkdir -p "$tree/toolkit" "$tree/graphics"
: > "$tree/toolkit/Same.h"
: > "$tree/graphics/Same.h"
if "$check" "$tree" 2>/dev/null; then
    echo "FAILED: a header name in two layers was accepted" >&2
    failed=1
fi
exit $failed
