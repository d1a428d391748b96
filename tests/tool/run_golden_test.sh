#!/usr/bin/env bash
# The golden runner's own checks, with a stand-in program: a clean case passes, and a case
# whose program prints to standard output or leaves a file it does not expect fails; the
# program sees empty HOME and ORVAN_PLUGINS directories, and a case's shared input sets.
set -u
runner=$(cd "$(dirname "$0")" && pwd)/run_golden.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The stand-in: "out" writes out.txt, "stdout" prints, "stray" also leaves .tmp1234, "env"
# fails unless HOME and ORVAN_PLUGINS are empty directories of the scratch directory, "home"
# writes into HOME, "shared" fails without the skeleton input set's skel.anm.
cat > "$work/prog" <<'PROG'
#!/bin/sh
echo x > out.txt
case $1 in
stdout) echo hello ;;
stray) : > .tmp1234 ;;
env) [ "$HOME" = "$PWD/.home" ] && [ "$ORVAN_PLUGINS" = "$PWD/.plugins" ] || exit 3
     [ -z "$(ls -A "$HOME")" ] && [ -z "$(ls -A "$ORVAN_PLUGINS")" ] || exit 3 ;;
home) : > "$HOME/.rc" ;;
shared) [ -f skel.anm ] || exit 3 ;;
esac
exit 0
PROG
chmod +x "$work/prog"

make_case() {   # name, argument
  mkdir -p "$work/$1/expected"
  printf '%s\n' "$2" > "$work/$1/args"
  : > "$work/$1/stderr"
  echo 0 > "$work/$1/status"
  echo x > "$work/$1/expected/out.txt"
}

failed=0
expect() {   # verdict, case
  if "$runner" "$work/prog" "$work/$2" > "$work/log" 2>&1; then got=pass; else got=fail; fi
  if [ "$got" != "$1" ]; then
    echo "FAILED: case $2: expected $1, got $got"
    cat "$work/log"
    failed=1
  fi
}

make_case clean out
expect pass clean
make_case printing stdout
expect fail printing
echo hello > "$work/printing/stdout"
expect pass printing
make_case leaking stray
expect fail leaking
grep -q "stray file .tmp1234" "$work/log" || { echo "FAILED: no stray-file message"; failed=1; }
make_case environment env
expect pass environment
make_case writes-home home
expect fail writes-home
grep -q "stray file .home/.rc" "$work/log" || { echo "FAILED: no stray-file message for HOME"; failed=1; }
make_case without-set shared
expect fail without-set
make_case with-set shared
echo skeleton > "$work/with-set/inputs"
expect pass with-set
exit $failed
