#!/usr/bin/env bash
# check-layering.sh [source-dir]: fails when a folder includes a header of a folder above it
# or beside it. Order: toolkit (with toolkit/math) -> charactermap; toolkit -> anim/model ->
# anim/motion -> anim/formats -> anim/modelio -> anim/assembly; toolkit -> graphics;
# anim/*, graphics -> animgraphics; everything -> tool. Tests under tests/<folder> keep their
# folder's rule and may also use tests/*.h and their own folder's headers.
#
# One pass: find lists the files, one grep their includes, one awk program judges them all;
# the shell then only tests whether an offending include of a test names a file of the tests.
set -euo pipefail
root=$(cd "${1:-$(dirname "$0")/..}" && pwd)
cd "$root"

layers="toolkit toolkit/math charactermap anim/model anim/motion anim/formats anim/modelio
        anim/assembly graphics animgraphics tool"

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

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sep=$'\037'
for name in "${!home[@]}"; do
    printf '%s\037%s\n' "$name" "${home[$name]}"
done >"$work/homes"
{ find toolkit charactermap anim graphics animgraphics tool tests \
       \( -name '*.cpp' -o -name '*.h' \) -not -path '*/fixtures/*' 2>/dev/null || true; } |
    sort >"$work/files"

# pass=read prints the files whose includes are checked; pass=check reads the headers, the
# files and grep's "<file>\n<line number>:<line>" pairs, and prints in file order a line per
# file outside the layer order ("place", file, folder) and per include that points above or
# beside its folder ("include", file, folder, test folder, line number, include).
program='
BEGIN {
    FS = "\037"
    bottom = " toolkit toolkit/math "
    allowed["toolkit"] = bottom
    allowed["toolkit/math"] = bottom
    allowed["charactermap"] = bottom "charactermap "
    allowed["anim/model"] = bottom "anim/model "
    allowed["anim/motion"] = allowed["anim/model"] "anim/motion "
    allowed["anim/formats"] = allowed["anim/motion"] "anim/formats "
    allowed["anim/modelio"] = allowed["anim/formats"] "anim/modelio "
    allowed["anim/assembly"] = allowed["anim/modelio"] "anim/assembly "
    allowed["graphics"] = bottom "graphics "
    allowed["animgraphics"] = allowed["anim/assembly"] "graphics animgraphics "
    allowed["tool"] = allowed["animgraphics"] "charactermap tool "
}

# The folder whose rule a file keeps ("" for the shared test support), and its test folder.
function folder_of(file,    dir, folder, cut, at) {
    dir = file
    sub(/\/[^\/]*$/, "", dir)
    testdir = ""
    if (dir == "tests")
        return ""
    if (substr(dir, 1, 6) != "tests/")
        return dir
    testdir = dir
    folder = substr(dir, 7)
    cut = 0
    for (at = index(folder, "/fixtures"); at > 0; at = index(substr(folder, cut + 1), "/fixtures"))
        cut += at
    return cut ? substr(folder, 1, cut - 1) : folder
}

pass == "read" {
    folder = folder_of($0)
    if (folder != "" && folder in allowed)
        print
    next
}

FILENAME == ARGV[1] { home[$1] = $2; next }
FILENAME == ARGV[2] { files[++file_count] = $0; next }
(FNR % 2) == 1 { grep_file = $0; next }
{ record_file[++record_count] = grep_file; record[record_count] = $0 }

END {
    if (pass != "check")
        exit
    r = 1
    for (i = 1; i <= file_count; i++) {
        file = files[i]
        folder = folder_of(file)
        if (folder == "")
            continue
        if (!(folder in allowed)) {
            print "place" FS file FS folder
            continue
        }
        for (; r <= record_count && record_file[r] == file; r++) {
            number = record[r]
            sub(/:.*/, "", number)
            line = substr(record[r], length(number) + 2)
            # As the shell read splits it: a lone colon that ends the line is dropped.
            colons = line
            if (line ~ /:$/ && gsub(/:/, "", colons) == 1)
                line = substr(line, 1, length(line) - 1)
            include = line
            if (at = index(include, "\""))
                include = substr(include, at + 1)
            if (at = index(include, "\""))
                include = substr(include, 1, at - 1)
            name = include
            sub(/.*\//, "", name)
            if (name == "" || (name in home && !index(allowed[folder], " " home[name] " ")))
                print "include" FS file FS folder FS testdir FS number FS include
        }
    }
}
'

awk -v pass=read "$program" "$work/files" |
    { xargs -r -d '\n' grep -n -H -Z '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' -- || true; } |
    tr '\0' '\n' >"$work/includes"

failures=0
while IFS=$sep read -r kind file folder testdir number include; do
    if [ "$kind" = place ]; then
        echo "layering: $file is in $folder, which has no place in the layer order" >&2
        failures=$((failures + 1))
        continue
    fi
    if [ -n "$testdir" ] && { [ -e "tests/$include" ] || [ -e "$testdir/$include" ]; }; then
        continue   # the tests' own support headers
    fi
    name=${include##*/}
    target=${home[$name]}
    echo "$file:$number: includes $include of $target, which is not beneath $folder" >&2
    failures=$((failures + 1))
done < <(awk -v pass=check "$program" "$work/homes" "$work/files" "$work/includes")

if [ "$failures" -ne 0 ]; then
    echo "layering: $failures include(s) point above or beside their folder" >&2
    exit 1
fi
