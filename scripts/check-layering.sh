#!/usr/bin/env bash
# check-layering.sh [source-dir]: fails when a folder includes a header of a folder above it
# or beside it. Order: toolkit (with toolkit/math) -> charactermap; toolkit -> anim/model ->
# anim/motion -> anim/formats -> anim/modelio -> anim/assembly; toolkit -> graphics;
# anim/*, graphics -> animgraphics; everything -> tool. Tests under tests/<folder> keep their
# folder's rule and may also use tests/*.h and their own folder's headers.
set -euo pipefail
root=$(cd "${1:-$(dirname "$0")/..}" && pwd)
cd "$root"

bottom="toolkit toolkit/math"
anim="anim/model anim/motion anim/formats anim/modelio anim/assembly"
layers="$bottom charactermap $anim graphics animgraphics tool"

# The folders whose headers a folder may include (itself among them).
allowed() {
    case $1 in
    toolkit | toolkit/math) echo "$bottom" ;;
    charactermap) echo "$bottom charactermap" ;;
    anim/model) echo "$bottom anim/model" ;;
    anim/motion) echo "$bottom anim/model anim/motion" ;;
    anim/formats) echo "$bottom anim/model anim/motion anim/formats" ;;
    anim/modelio) echo "$bottom anim/model anim/motion anim/formats anim/modelio" ;;
    anim/assembly) echo "$bottom $anim" ;;
    graphics) echo "$bottom graphics" ;;
    animgraphics) echo "$bottom $anim graphics animgraphics" ;;
    tool) echo "$layers" ;;
    *) return 1 ;;
    esac
}

# Where each header of a layer lives, by file name.
declare -A home
for layer in $layers; do
    [ -d "$layer" ] || continue
    for header in "$layer"/*.h; do
        [ -e "$header" ] || continue
        name=${header##*/}
        if [ -n "${home[$name]:-}" ]; then
            echo "layering: header $name exists in ${home[$name]} and in $layer" >&2
            exit 1
        fi
        home[$name]=$layer
    done
done

failures=0
check_file() {   # file, its folder's rule, the test folder (or empty)
    local file=$1 rule=$2 testdir=$3 line number include name target
    while IFS=: read -r number line; do
        include=${line#*\"}
        include=${include%%\"*}
        name=${include##*/}
        if [ -n "$testdir" ] && { [ -e "tests/$include" ] || [ -e "$testdir/$include" ]; }; then
            continue   # the tests' own support headers
        fi
        target=${home[$name]:-}
        [ -n "$target" ] || continue   # not a header of a layer (system, fuzz, generated)
        case " $(allowed "$rule") " in
        *" $target "*) ;;
        *)
            echo "$file:$number: includes $include of $target, which is not beneath $rule" >&2
            failures=$((failures + 1))
            ;;
        esac
    done < <(grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" || true)
}

while IFS= read -r file; do
    dir=${file%/*}
    testdir=""
    folder=$dir
    if [[ $dir == tests/* ]]; then
        testdir=$dir
        folder=${dir#tests/}
        folder=${folder%/fixtures*}
    elif [[ $dir == tests ]]; then
        continue   # the shared test support sits beneath every folder's tests
    fi
    if ! allowed "$folder" >/dev/null; then
        echo "layering: $file is in $folder, which has no place in the layer order" >&2
        failures=$((failures + 1))
        continue
    fi
    check_file "$file" "$folder" "$testdir"
done < <(find toolkit charactermap anim graphics animgraphics tool tests \
              \( -name '*.cpp' -o -name '*.h' \) -not -path '*/fixtures/*' 2>/dev/null | sort)

if [ "$failures" -ne 0 ]; then
    echo "layering: $failures include(s) point above or beside their folder" >&2
    exit 1
fi
