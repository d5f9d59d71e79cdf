#!/usr/bin/env bash
# The module's main job on a demo station: creates the demo station in DIR
# (default /tmp/loja) with the last full month before today, generates its
# signed "Registros do PAF-ECF" file for that month as the point-of-sale host
# asks for it, and verifies the file's EAD record.
#
#   bash scripts/run.sh [--replace] [DIR]
#
# A DIR that exists and is not empty is refused: it may be a station whose
# store, station files and settings the demo would replace. --replace
# replaces them (the station's EAD key pair is kept).
#
# It installs what building and running need and builds first (scripts/build.sh). MENUFISCAL_NOW
# ("yyyy-mm-dd hh:nn:ss") pins today, as it does for the station; MENUFISCAL_BIN
# names another menufiscal executable (nothing is built then).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
replace=()
if [ "${1:-}" = --replace ]; then
  replace=(--force)
  shift
fi
dir="${1:-/tmp/loja}"
if [ ${#replace[@]} -eq 0 ] && [ -d "$dir" ] && [ -n "$(ls -A "$dir")" ]; then
  echo "run.sh: $dir already exists and is not empty; to replace its store, station files and settings" \
       "with the demo station, run: bash scripts/run.sh --replace $dir" >&2
  exit 1
fi
if [ -n "${MENUFISCAL_BIN:-}" ]; then
  bin="$MENUFISCAL_BIN"
else
  # Sets up first: installs what is missing and builds (incremental).
  bash "$here/scripts/build.sh" >&2
  bin="$here/build/bin/menufiscal"
fi

now="${MENUFISCAL_NOW:-$(date '+%Y-%m-%d %H:%M:%S')}"
first="$(date -d "${now:0:7}-01 -1 month" +%d/%m/%Y)"
last="$(date -d "${now:0:7}-01 -1 day" +%d/%m/%Y)"

"$bin" demo "$dir" --month "${first:3}" "${replace[@]}"
file="$("$bin" --station "$dir" paf-ecf "$first" "$last")"
echo "$file"
"$bin" --station "$dir" ead verify "$file"
