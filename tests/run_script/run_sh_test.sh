#!/usr/bin/env bash
# scripts/run.sh as the README runs it, on the built executable
# (MENUFISCAL_BIN): a fresh directory gets the demo station and its verified
# registers file; an existing station is refused and left as it was, unless
# --replace.
#
#   run_sh_test.sh SOURCE_DIR BIN_DIR WORK_DIR
set -euo pipefail
src="$1"
export MENUFISCAL_BIN="$2/menufiscal" MENUFISCAL_NOW="2025-02-10 10:00:00"
work="$3"
rm -rf "$work"
mkdir -p "$work"
fail() { echo "FAIL: $*" >&2; exit 1; }
station="$work/loja"

out="$(bash "$src/scripts/run.sh" "$station")" || fail "run.sh on a fresh directory"
file="$station/Dados/MenuFiscal/$(basename "$(sed -n 2p <<<"$out")")"
[ -f "$file" ] || fail "no registers file: $out"
[[ "$(basename "$file")" == *01012025.txt ]] || fail "not January 2025: $file"
grep -q "valid EAD signature" <<<"$out" || fail "not verified: $out"

# An existing station: refused, nothing touched.
before="$(cd "$station" && find . -type f -print0 | sort -z | xargs -0 md5sum)"
if err="$(bash "$src/scripts/run.sh" "$station" 2>&1)"; then fail "run.sh replaced an existing station"; fi
grep -q -- "--replace" <<<"$err" || fail "the refusal does not say how to replace: $err"
after="$(cd "$station" && find . -type f -print0 | sort -z | xargs -0 md5sum)"
[ "$before" = "$after" ] || fail "the refused run changed the station"

# Any non-empty directory is refused the same way.
mkdir -p "$work/other" && echo keep >"$work/other/notes.txt"
if bash "$src/scripts/run.sh" "$work/other" 2>/dev/null; then fail "run.sh took a non-empty directory"; fi
[ "$(ls -A "$work/other")" = notes.txt ] || fail "the refused run wrote into $work/other"

# --replace: a new store, the same key pair, a verified file.
key="$(md5sum <"$station/ead_private.pem")"
rm "$file"
out="$(bash "$src/scripts/run.sh" --replace "$station")" || fail "run.sh --replace"
grep -q "valid EAD signature" <<<"$out" || fail "not verified after --replace: $out"
[ -f "$file" ] || fail "no registers file after --replace"
[ "$key" = "$(md5sum <"$station/ead_private.pem")" ] || fail "--replace changed the station's key pair"
rm -rf "$work"
echo ok
