#!/usr/bin/env bash
# Formats the C++ sources with the project's .clang-format. The layout
# depends on the formatter's version, so this is clang-format 14 (Debian's
# clang-format-14, which scripts/install-deps.sh installs).
#
#   bash scripts/format.sh           # formats every tracked source in place
#   bash scripts/format.sh --check   # changes nothing; fails naming each file that differs
#   bash scripts/format.sh [--check] FILE...   # only those files
#
# The test command runs the check. Tables laid out by hand (record layouts
# spelled field by field, a dataset's columns) sit between
# "// clang-format off" and "// clang-format on".
set -euo pipefail
cd "$(dirname "$0")/.."
mode=(-i)
if [ "${1:-}" = "--check" ]; then mode=(--dry-run --Werror); shift; fi
case "${1:-}" in -*) echo "usage: format.sh [--check] [FILE...]" >&2; exit 2 ;; esac
fmt=$(command -v clang-format-14 || true)
if [ -z "$fmt" ] && command -v clang-format >/dev/null && clang-format --version | grep -q 'version 14\.'; then
  fmt=$(command -v clang-format)
fi
[ -n "$fmt" ] || { echo "format.sh: clang-format 14 is missing (scripts/install-deps.sh installs it)" >&2; exit 1; }
files=("$@")
if [ $# -gt 0 ]; then
  list() { printf '%s\0' "${files[@]}"; }
elif git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  list() { git ls-files -z -- '*.cpp' '*.h'; }
else
  list() { find . \( -path ./build -o -path './build-*' -o -name node_modules \) -prune -o \( -name '*.cpp' -o -name '*.h' \) -print0; }
fi
if ! list | xargs -0 -r -n 25 -P "$(nproc)" "$fmt" "${mode[@]}"; then
  [ "${mode[0]}" = "-i" ] || echo "format.sh: the files above are not in the project's format: run bash scripts/format.sh" >&2
  exit 1
fi
