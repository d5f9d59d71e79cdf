#!/usr/bin/env bash
# Runs clang-tidy (the checks of .clang-tidy) over the project's sources, as
# the build compiles them: every file of build/compile_commands.json except
# what the build generates. Fails when any check has a finding, naming each.
#
#   bash scripts/lint.sh [-j N] [-p BUILD_DIR] [PATH...]
#
# PATH limits the run to the sources below those folders or those files
# (relative to the repository). The build directory must have been
# configured (cmake -S . -B build); its generated headers must exist, so
# build it first. Parallel jobs: 6 unless -j says otherwise.
set -euo pipefail

jobs=6
build=build
while [ $# -gt 0 ]; do
  case "$1" in
    -j) jobs=$2; shift 2 ;;
    -j*) jobs=${1#-j}; shift ;;
    -p) build=$2; shift 2 ;;
    -h|--help) sed -n 2,11p "$0"; exit 0 ;;
    --) shift; break ;;
    -*) echo "lint: unknown option $1" >&2; exit 2 ;;
    *) break ;;
  esac
done

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
tidy=$(command -v clang-tidy-14 || command -v clang-tidy || true)
[ -n "$tidy" ] || { echo "lint: clang-tidy is not installed (scripts/install-deps.sh)" >&2; exit 1; }
db="$build/compile_commands.json"
[ -f "$db" ] || { echo "lint: $db is missing: configure the build first (cmake -S . -B $build)" >&2; exit 1; }
buildabs=$(cd "$build" && pwd)

# The sources: the database's files inside the repository and outside the
# build directory, limited to the PATHs given.
mapfile -t files < <(python3 - "$db" "$root" "$buildabs" "$@" <<'PY'
import json, os, sys
db, root, build, *paths = sys.argv[1:]
want = [os.path.normpath(os.path.join(root, p)) for p in paths]
seen = set()
for e in json.load(open(db)):
    f = os.path.normpath(os.path.join(e.get("directory", ""), e["file"]))
    if f in seen or not f.startswith(root + os.sep) or f.startswith(build + os.sep):
        continue
    if want and not any(f == w or f.startswith(w + os.sep) for w in want):
        continue
    seen.add(f)
    print(f)
PY
)
[ ${#files[@]} -gt 0 ] || { echo "lint: no source matches $*" >&2; exit 1; }

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
start=$SECONDS
# One clang-tidy per file, N at a time, each writing its findings apart; a
# file clang-tidy cannot go through (a compile error, a crash) is listed.
printf '%s\n' "${files[@]}" |
  xargs -d '\n' -P "$jobs" -n 1 sh -c '
    o=$(mktemp "$2/XXXXXX")
    "$0" -p "$1" --quiet --extra-arg=-Wno-error "$3" >"$o.out" 2>"$o.err" || echo "$3 $o" >>"$2/failed"' \
    "$tidy" "$build" "$out"

# A finding in a header comes once per file that includes it, and under each
# include root the build links it from (build/layers/...): each is told once,
# under its own path.
findings=$(cat "$out"/*.out | python3 -c '
import os, re, sys
root = sys.argv[1]
seen = set()
for line in sys.stdin:
    m = re.match(r"^([^ :][^:]*):(\d+):(\d+): (warning|error): ", line)
    if not m:
        continue
    path = os.path.relpath(os.path.realpath(m.group(1)), root)
    out = path + line[len(m.group(1)):].rstrip("\n")
    if out not in seen:
        seen.add(out)
        print(out)
' "$root" | sort)
n=0
if [ -n "$findings" ]; then
  n=$(printf '%s\n' "$findings" | wc -l)
  printf '%s\n' "$findings"
fi
failed=0
if [ -f "$out/failed" ]; then
  failed=$(wc -l <"$out/failed")
  while read -r f o; do
    echo "lint: clang-tidy failed on ${f#"$root"/}:" >&2
    grep -hE 'error' "$o.out" "$o.err" | head -5 >&2 || true
  done <"$out/failed"
fi
echo "lint: ${#files[@]} files, $n findings, $failed files not checked, $((SECONDS - start)) s" >&2
[ "$n" -eq 0 ] && [ "$failed" -eq 0 ]
